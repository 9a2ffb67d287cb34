// The cost of building a scene description of 500 nodes (200 sprites, 150 labels in a
// system font, 150 aligned widgets, under one canvas) into its node tree, per node,
// against the floor of parsing the description's JSON text with nlohmann alone. The
// sprites' texture is cached before timing, so no image is decoded while timed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "launch/main.h"
#include "scene/CreatorNode.h"
#include "util/Value.h"

namespace {

constexpr int kSprites = 200;
constexpr int kLabels = 150;
constexpr int kWidgets = 150;
// The canvas, which is built as well, is not in this sum. The loops in descriptionText and the
// divisor in reportPerNode share these constants, so a changed count keeps the per-node figure
// right.
constexpr int kNodes = kSprites + kLabels + kWidgets;

// A node record under the canvas, with its components appended after it.
void addNode(playdock::Value& records, const std::string& name, int index,
             const std::vector<playdock::Value>& components) {
    // A record's index in the array is its id, so the size before the push is the id this node
    // will get. The canvas must already stand at index 2.
    const std::size_t position = records.size();
    records[2]["_children"].push_back({{"__id__", position}});
    // The first two _trs numbers lay the nodes on a grid of 40 columns: index 85 gives x = 5 * 30
    // = 150 and y = 2 * 40 = 80. Each kind counts from 0, so a sprite and a label of the same
    // index share a place.
    playdock::Value node{
        {"__type__", "cc.Node"},
        {"_name", name + std::to_string(index)},
        {"_components", playdock::Value::array()},
        {"_contentSize", {{"width", 64}, {"height", 32}}},
        {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
        {"_color", {{"r", 255}, {"g", 200}, {"b", 100}, {"a", 255}}},
        {"_opacity", 255},
        {"_active", true},
        {"_eulerAngles", {{"x", 0}, {"y", 0}, {"z", 0}}},
        {"_trs", {{"array", {index % 40 * 30, index / 40 * 40, 0, 0, 0, 0, 1, 1, 1, 1}}}}};
    records.push_back(std::move(node));
    for (const playdock::Value& component : components) {
        // The id is taken before the component is pushed, so it names the slot filled by the next
        // line. The first sprite node is record 4 and its component record 5; the second node is
        // record 6. The node is reached by index because a push may move the records.
        records[position]["_components"].push_back({{"__id__", records.size()}});
        records.push_back(component);
    }
}

// The description text: scene asset, root, canvas and the 500 nodes.
std::string descriptionText() {
    playdock::Value records = playdock::Value::array();
    records.push_back({{"__type__", "cc.SceneAsset"}});
    records.push_back(
        {{"__type__", "cc.Scene"}, {"_name", "Scene"}, {"_children", {{{"__id__", 2}}}}});
    // This must stay the third record: the scene's _children and addNode both refer to it by the
    // number 2, and its own component is expected at 3.
    records.push_back({{"__type__", "cc.Node"},
                       {"_name", "Canvas"},
                       {"_components", {{{"__id__", 3}}}},
                       {"_children", playdock::Value::array()},
                       {"_contentSize", {{"width", 1334}, {"height", 750}}},
                       {"_anchorPoint", {{"x", 0.5}, {"y", 0.5}}},
                       {"_trs", {{"array", {667, 375, 0, 0, 0, 0, 1, 1, 1, 1}}}}});
    records.push_back(
        {{"__type__", "cc.Canvas"}, {"_designResolution", {{"width", 1334}, {"height", 750}}}});
    // The picture name matches the file that startScene writes into the res folder.
    const playdock::Value sprite{
        {"__type__", "cc.Sprite"}, {"_spriteFrame", {{"__uuid__", "tile.png"}}}, {"_type", 0}};
    const playdock::Value label{{"__type__", "cc.Label"},
                                {"_Nstring", "Score 100"},
                                {"_NfontFamily", "DejaVu Sans"},
                                {"_fontSize", 24}};
    const playdock::Value widget{{"__type__", "cc.Widget"}, {"_alignFlags", 9}};
    for (int index = 0; index < kSprites; ++index) {
        addNode(records, "sprite", index, {sprite});
    }
    for (int index = 0; index < kLabels; ++index) {
        addNode(records, "label", index, {label});
    }
    for (int index = 0; index < kWidgets; ++index) {
        addNode(records, "widget", index, {widget});
    }
    return records.dump();
}

// Starts the engine and the core with a 1600 × 750 view and a folder holding the tile.
void startScene() {
    engine::Console::setSink([](std::string_view) {});
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    auto view = engine::GLView::create("bench", engine::Size(1600, 750));
    view->setDesignResolutionSize(1334, 750, engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Director::getInstance()->setOpenGLView(view);
    playdock::startCore();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "playdock-scene-bench";
    // Folders left by an earlier call are accepted, so startScene can run again when the benchmark
    // library repeats the function with more iterations.
    std::filesystem::create_directories(folder / "res");
    engine::Image tile;
    tile.initWithSize(32, 32, engine::Color4B(90, 160, 220, 255));
    tile.saveToPNG((folder / "res/tile.png").string());
    engine::FileUtils::getInstance()->setSearchPaths({folder.string()});
}

// The time per node, from the iterations' total.
void reportPerNode(benchmark::State& state) {
    // The flags give time / (nodes * iterations), in seconds: 1000 iterations in 2 s make 2 /
    // 500000, or 4 microseconds a node.
    state.counters["per_node"] = benchmark::Counter(
        kNodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseDescriptionFloor(benchmark::State& state) {
    const std::string text = descriptionText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(playdock::readJson(text));
    }
    reportPerNode(state);
}
BENCHMARK(BM_ParseDescriptionFloor)->Unit(benchmark::kMicrosecond);

void BM_BuildDescription(benchmark::State& state) {
    startScene();
    // Parsed once before the loop, so the build time does not contain the floor's parsing.
    const playdock::SceneDescription records =
        std::make_shared<const playdock::Value>(playdock::readJson(descriptionText()));
    // This untimed build, with the same arguments as the timed ones, is what brings the tile into
    // the texture cache; without it the first iteration would pay for the decoding.
    playdock::CreatorNode::create("res", 1, records, true, nullptr, "Bench.res.Scene");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            playdock::CreatorNode::create("res", 1, records, true, nullptr, "Bench.res.Scene"));
    }
    reportPerNode(state);
}
BENCHMARK(BM_BuildDescription)->Unit(benchmark::kMicrosecond);

}  // namespace
