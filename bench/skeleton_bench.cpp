// Skeletal animation per frame: posing and drawing a skeleton of 30 bones and 20 slots
// (every bone animated with Bézier rotation keys, a third also translated, 20 region
// attachments of 48 x 48 texels) into a 750 x 1334 frame buffer, without constraints and
// with a two-bone IK constraint and a path constraint moving a chain of four bones along
// a two-curve path (one more slot, which shows the path), and with five physics
// constraints springing bones of the chains, next to the floor of drawing 20
// plain sprites of the same pictures where the skeleton's setup pose puts them. None
// clears the buffer, so the ratios compare posing and triangle drawing with the sprite
// path alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "FrameBench.h"
#include "engine/FrameBuffer.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "nlohmann/json.hpp"

namespace {

using namespace engine;
using nlohmann::json;

constexpr int kBones = 30;
constexpr int kSlots = 20;
constexpr int kRegion = 48;
constexpr int kColumns = 5;

// Adds the constraints: bones 1 and 6 bend towards bone 10 (60 from their root, in reach), bones 2,
// 7, 12 and 17 follow a path shown by a slot of the root.
void addConstraints(json& data) {
    data["ik"] = {{{"name", "reach"}, {"bones", {"b1", "b6"}}, {"target", "b10"}}};
    data["path"] = {{{"name", "track"},
                     {"bones", {"b2", "b7", "b12", "b17"}},
                     {"target", "track"},
                     {"position", 0.1},
                     {"rotateMode", "chain"}}};
    data["slots"].push_back({{"name", "track"}, {"bone", "b0"}, {"attachment", "track"}});
    data["skins"]["default"]["track"]["track"] = {
        {"type", "path"},
        {"vertexCount", 9},
        {"vertices",
         {-260, -100, -200, -200, -140, -300, -60, -80, 0, -100, 60, -120, 140, -300, 200, -200,
          260, -100}}};
}

// Adds the physics constraints: bones 16 to 20 (each with a slot and a bone below it)
// spring in x, y, rotation and x scale under gravity and wind, stepped at 60 Hz.
void addPhysics(json& data) {
    data["physics"] = json::array();
    for (int bone = 16; bone <= 20; ++bone) {
        data["physics"].push_back({{"name", "p" + std::to_string(bone)},
                                   {"bone", "b" + std::to_string(bone)},
                                   {"x", 0.5},
                                   {"y", 0.5},
                                   {"rotate", 1},
                                   {"scaleX", 0.5},
                                   {"damping", 0.9},
                                   {"gravity", 2},
                                   {"wind", 0.5}});
    }
}

// What the skeleton carries besides its bones, slots and animation.
enum class Extras { None, Constraints, Physics };

// The skeleton: a root, then chains of bones fanning out; slots on bones 1 to 20.
json skeletonJson(Extras extras) {
    json bones = json::array({{{"name", "b0"}, {"x", 375}, {"y", 500}}});
    json timelines = json::object();
    for (int i = 1; i < kBones; ++i) {
        const int parent = i <= 5 ? 0 : i - 5;
        bones.push_back({{"name", "b" + std::to_string(i)},
                         {"parent", "b" + std::to_string(parent)},
                         {"x", parent == 0 ? 0 : 60},
                         {"rotation", parent == 0 ? i * 72 : 8},
                         {"length", 60}});
        json keys = json::array();
        for (int key = 0; key <= 4; ++key) {
            keys.push_back({{"time", key * 0.5},
                            {"angle", (key % 2 == 0 ? -1 : 1) * (10 + i % 7)},
                            {"curve", json::array({0.25, 0, 0.75, 1})}});
        }
        timelines["b" + std::to_string(i)]["rotate"] = keys;
        if (i % 3 == 0) {
            timelines["b" + std::to_string(i)]["translate"] = json::array(
                {{{"time", 0}, {"x", 0}}, {{"time", 1}, {"x", 8}, {"y", 4}}, {{"time", 2}}});
        }
    }
    json slots = json::array();
    json attachments = json::object();
    for (int i = 0; i < kSlots; ++i) {
        const std::string name = "s" + std::to_string(i);
        slots.push_back(
            {{"name", name}, {"bone", "b" + std::to_string(i + 1)}, {"attachment", name}});
        attachments[name][name] = {{"x", 30}, {"width", kRegion}, {"height", kRegion}};
    }
    json data = {{"skeleton", {{"spine", "3.7.94"}}},
                 {"bones", bones},
                 {"slots", slots},
                 {"skins", {{"default", attachments}}},
                 {"animations", {{"move", {{"bones", timelines}}}}}};
    if (extras == Extras::Constraints) {
        addConstraints(data);
    } else if (extras == Extras::Physics) {
        addPhysics(data);
    }
    return data;
}

// The page image: the disc picture of the frame benchmarks in each region's place.
Image pageImage() {
    const std::shared_ptr<Texture2D> disc = framebench::discTexture({230, 120, 60});
    const Image picture = disc->toImage();
    Image page;
    page.initWithSize(kColumns * kRegion, (kSlots / kColumns) * kRegion);
    for (int slot = 0; slot < kSlots; ++slot) {
        for (int y = 0; y < kRegion; ++y) {
            for (int x = 0; x < kRegion; ++x) {
                page.setPixel((slot % kColumns) * kRegion + x, (slot / kColumns) * kRegion + y,
                              picture.getPixel(x + 8, y + 8));
            }
        }
    }
    return page;
}

// The atlas text of the page.
std::string atlasText() {
    std::string text = "\npage.png\nsize: " + std::to_string(kColumns * kRegion) + "," +
                       std::to_string((kSlots / kColumns) * kRegion) + "\n";
    for (int slot = 0; slot < kSlots; ++slot) {
        text += "s" + std::to_string(slot) +
                "\n  xy: " + std::to_string((slot % kColumns) * kRegion) + ", " +
                std::to_string((slot / kColumns) * kRegion) +
                "\n  size: " + std::to_string(kRegion) + ", " + std::to_string(kRegion) + "\n";
    }
    return text;
}

// The skeleton node, from files written to a temporary folder once.
std::shared_ptr<SkeletonAnimation> makeSkeleton(Extras extras = Extras::None) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "playdock-skeleton-bench";
    std::filesystem::create_directories(folder);
    pageImage().saveToPNG((folder / "page.png").string());
    const std::string atlas = (folder / "page.atlas").string();
    FILE* file = std::fopen(atlas.c_str(), "w");
    const std::string text = atlasText();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    auto data = SkeletonData::createWithJsonData(skeletonJson(extras).dump(), atlas);
    auto node = SkeletonAnimation::createWithData(data);
    node->setAnimation(0, "move", true);
    return node;
}

// Pose and draw of the skeleton, one frame of 1/60 s each.
void poseAndDraw(benchmark::State& state, Extras extras) {
    FrameBuffer frame(framebench::kWidth, framebench::kHeight);
    auto root = Node::create();
    auto skeleton = makeSkeleton(extras);
    root->addChild(skeleton);
    for (auto _ : state) {
        skeleton->update(1.0f / 60);
        Renderer renderer(frame);
        renderer.render(*root);
        benchmark::DoNotOptimize(frame.getPixels().data());
        benchmark::ClobberMemory();
    }
    TextureCache::destroyInstance();
}

void BM_SkeletonPoseAndDraw(benchmark::State& state) {
    poseAndDraw(state, Extras::None);
}
BENCHMARK(BM_SkeletonPoseAndDraw)->Unit(benchmark::kMicrosecond);

// The same with the IK and the path constraint applied every frame.
void BM_SkeletonWithConstraintsPoseAndDraw(benchmark::State& state) {
    poseAndDraw(state, Extras::Constraints);
}
BENCHMARK(BM_SkeletonWithConstraintsPoseAndDraw)->Unit(benchmark::kMicrosecond);

// The same with the five physics constraints simulated every frame.
void BM_SkeletonWithPhysicsPoseAndDraw(benchmark::State& state) {
    poseAndDraw(state, Extras::Physics);
}
BENCHMARK(BM_SkeletonWithPhysicsPoseAndDraw)->Unit(benchmark::kMicrosecond);

// The floor: 20 sprites of the same regions, placed as the setup pose places them.
void BM_SkeletonFloorOf20Sprites(benchmark::State& state) {
    FrameBuffer frame(framebench::kWidth, framebench::kHeight);
    auto skeleton = makeSkeleton();
    skeleton->setToSetupPose();
    const auto& data = *skeleton->getSkeletonData();
    auto root = Node::create();
    std::vector<float> corners;
    for (int slot = 0; slot < kSlots; ++slot) {
        skeleton->getSkeleton().computeWorldVertices(slot, corners);
        const int attachment =
            skeleton->getSkeleton().getSlots()[static_cast<std::size_t>(slot)].attachment;
        const skeleton::AtlasRegion& region = *data.getRegion(attachment);
        auto sprite = Sprite::createWithTexture(
            data.getAtlas().getPages()[0].texture,
            Rect(static_cast<float>(region.x), static_cast<float>(region.y), kRegion, kRegion));
        sprite->setPosition((corners[0] + corners[4]) / 2, (corners[1] + corners[5]) / 2);
        sprite->setRotation(-std::atan2(corners[7] - corners[1], corners[6] - corners[0]) * 180 /
                            3.14159265f);
        root->addChild(sprite);
    }
    for (auto _ : state) {
        Renderer renderer(frame);
        renderer.render(*root);
        benchmark::DoNotOptimize(frame.getPixels().data());
        benchmark::ClobberMemory();
    }
    TextureCache::destroyInstance();
}
BENCHMARK(BM_SkeletonFloorOf20Sprites)->Unit(benchmark::kMicrosecond);

}  // namespace
