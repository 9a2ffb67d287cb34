// `playdock skeleton info|render`: the options, the pose (the skin, the animations played
// on track 0 one after another up to the time, in fixed steps of 1/60 s that also step
// physics), the JSON of the pose
// and the picture of it drawn by the engine's software renderer.
#include "SkeletonCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/SkeletonAnimation.h"
#include "engine/SkeletonData.h"
#include "nlohmann/json.hpp"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns option texts into a SkeletonOptions, poses one skeleton from it and emits the result as
// JSON or as a PNG. applySkeletonOption fills the options one at a time, and runSkeletonCommand
// then checks the files, loads the data, poses a node and hands that node to poseJson or
// renderPose. The node carries the pose between these steps, and the event list filled during
// posing is used by the JSON alone. Failures are explained on stderr, so stdout carries nothing
// but the JSON, and the exit status tells a missing file, unusable input and an unsaved picture
// apart.
enum SkeletonStatus {
    kSkeletonDone = 0,
    kSkeletonFileMissing = 3,
    kSkeletonScreenshotFailed = 7,
    kSkeletonInvalid = 8,
};

// The time step the animations advance by.
constexpr float kFrame = 1.0f / 60;
// The longest pose time accepted, and the largest picture side.
constexpr float kMaxTime = 3600;
// Limits each side by itself; applySkeletonOption also asks the engine whether the two sides
// together are acceptable.
constexpr int kMaxSide = 8192;

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock skeleton: %s\n", message.c_str());
}

// A finite number from a whole text; nullopt otherwise.
std::optional<float> numberFrom(const std::string& text) {
    std::istringstream in(text);
    float value = 0;
    // Reaching the end of the text is what proves that all of it was a number: "1.5" passes, while
    // "1.5x" and "1.5 " stop early and are refused. Leading blanks are skipped by the stream, and
    // empty text fails the read.
    if (!(in >> value) || !in.eof() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Two numbers separated by `separator`.
std::optional<std::pair<float, float>> pairFrom(const std::string& text, char separator) {
    // Splits at the first separator, so in "800x600x2" the second part is "600x2", which
    // numberFrom refuses.
    const std::size_t split = text.find(separator);
    if (split == std::string::npos) {
        return std::nullopt;
    }
    const auto first = numberFrom(text.substr(0, split));
    const auto second = numberFrom(text.substr(split + 1));
    if (!first || !second) {
        return std::nullopt;
    }
    return std::make_pair(*first, *second);
}

// Names separated by commas; empty names are refused.
std::optional<std::vector<std::string>> namesFrom(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The bound is inclusive so that a trailing comma is caught. "walk,run" gives names at 0 and
    // 5, then start becomes 9, past the size of 8, and the loop ends. "walk," leaves start at 5,
    // equal to the size, so an empty name is found and refused; empty text fails the same way at
    // 0.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end == start) {
            return std::nullopt;
        }
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

// options.render must be set before this is called, because --size, --at and --scale count as
// unknown options without it. After a false return the options may be partly changed, since --time
// and --size store their values before their last check, so they should not be used.
bool applySkeletonOption(SkeletonOptions& options, const std::string& name,
                         const std::string& value, std::string& error) {
    if (name == "--skin") {
        options.skin = value;
    } else if (name == "--animation") {
        const auto names = namesFrom(value);
        if (!names) {
            error = "--animation needs names separated by commas";
            return false;
        }
        options.animations = *names;
    } else if (name == "--time") {
        options.time = numberFrom(value);
        if (!options.time || *options.time < 0 || *options.time > kMaxTime) {
            error = "--time needs seconds from 0 to 3600";
            return false;
        }
    } else if (name == "--size" && options.render) {
        const auto size = pairFrom(value, 'x');
        // The range is checked before the casts below, which keeps the conversion to int defined.
        // Whole numbers up to 8192 are exact in a float, so the floor comparison refuses "800.5"
        // without rejecting a valid side.
        if (!size || size->first < 1 || size->second < 1 || size->first > kMaxSide ||
            size->second > kMaxSide || std::floor(size->first) != size->first ||
            std::floor(size->second) != size->second) {
            error = "--size needs WxH, whole numbers from 1 to 8192";
            return false;
        }
        options.width = static_cast<int>(size->first);
        options.height = static_cast<int>(size->second);
        if (!engine::Image::isAcceptedSize(options.width, options.height)) {
            error = "--size " + value + " is larger than a picture may be";
            return false;
        }
    } else if (name == "--at" && options.render) {
        const auto at = pairFrom(value, ',');
        if (!at) {
            error = "--at needs X,Y";
            return false;
        }
        options.at = *at;
    } else if (name == "--scale" && options.render) {
        const auto scale = numberFrom(value);
        if (!scale || !(*scale > 0)) {
            error = "--scale needs a number above 0";
            return false;
        }
        options.scale = *scale;
    } else {
        error = "unknown option " + name;
        return false;
    }
    return true;
}

namespace {

// The skeleton data of the files; nullptr with the reason on stderr.
std::shared_ptr<engine::SkeletonData> loadData(const SkeletonOptions& options) {
    std::string error;
    // Absolute paths keep the result independent of how the engine would look up a relative name.
    const std::string file = fs::absolute(options.file).string();
    const std::string atlas = fs::absolute(options.atlas).string();
    // The match is exact and case-sensitive: every other extension, ".SKEL" included, is read as
    // JSON.
    auto data = options.file.extension() == ".skel"
                    ? engine::SkeletonData::createWithBinaryFile(file, atlas, 1, &error)
                    : engine::SkeletonData::createWithJsonFile(file, atlas, 1, &error);
    if (data == nullptr) {
        complain(error);
    }
    return data;
}

// Sets the skin and plays the animations up to the time; false with the reason on stderr.
bool pose(engine::SkeletonAnimation& node, const SkeletonOptions& options,
          std::vector<std::pair<std::string, float>>& events) {
    if (options.skin && !node.setSkin(*options.skin)) {
        complain("no skin named \"" + *options.skin + "\"");
        return false;
    }
    // The first animation starts track 0 and the others are queued behind it, none looping. This
    // runs even when no time was given, so a misspelled name is reported in that case too.
    for (std::size_t i = 0; i < options.animations.size(); ++i) {
        const bool known = i == 0 ? node.setAnimation(0, options.animations[i], false)
                                  : node.addAnimation(0, options.animations[i], false);
        if (!known) {
            complain("no animation named \"" + options.animations[i] + "\"");
            return false;
        }
    }
    // The listener keeps a reference to `events`, so that list must outlive every later update of
    // the node. It is set before the first update so that events fired at time 0 are caught. The
    // time stored is the key's own, not the pose time.
    node.setEventListener([&events](int, const std::string&,
                                    const engine::skeleton::EventData& event,
                                    const engine::skeleton::EventKey& key) {
        events.emplace_back(event.name, key.time);
    });
    // Without a time the animations have only had their names checked; their tracks are dropped
    // and the setup pose is shown.
    if (!options.time) {
        node.clearTracks();
        node.setToSetupPose();
        return true;
    }
    // Whole frames counted rather than the time left worn down step by step, so long
    // times do not gather rounding into the frame count.
    const double frames = std::floor(double{*options.time} * 60);
    // Applies the animations at time 0. With --time 0 no other update runs, so this one alone
    // produces the pose.
    node.update(0);
    for (double frame = 0; frame < frames; ++frame) {
        node.update(kFrame);
    }
    // The part of a frame left over: 0.51 s is 30 whole frames and about 0.01 s more, while 0.5 s
    // is exactly 30 frames and needs no further step.
    const auto rest = static_cast<float>(double{*options.time} - frames / 60);
    if (rest > 0) {
        node.update(rest);
    }
    return true;
}

// The pose as JSON.
json poseJson(const engine::SkeletonAnimation& node,
              const std::vector<std::pair<std::string, float>>& events) {
    const engine::skeleton::Skeleton& skeleton = node.getSkeleton();
    const engine::skeleton::SkeletonModel& model = skeleton.getModel();
    // Starting from an explicit array makes an empty list print as [] instead of null; the lists
    // below do the same.
    json bones = json::array();
    // Model bones and posed bones share their index: names, parents and lengths come from the
    // model, the world transform from the skeleton. A negative parent index marks a root bone and
    // is written as null.
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
        const auto& data = model.bones[i];
        const auto& bone = skeleton.getBones()[i];
        bones.push_back(
            {{"name", data.name},
             {"parent", data.parent < 0
                            ? json()
                            : json(model.bones[static_cast<std::size_t>(data.parent)].name)},
             {"length", data.length},
             {"a", bone.a},
             {"b", bone.b},
             {"c", bone.c},
             {"d", bone.d},
             {"worldX", bone.worldX},
             {"worldY", bone.worldY}});
    }
    json slots = json::array();
    for (std::size_t i = 0; i < model.slots.size(); ++i) {
        // Slots are paired by index in the same way. A negative attachment index means the slot
        // shows nothing and is written as null.
        const auto& slot = skeleton.getSlots()[i];
        slots.push_back(
            {{"name", model.slots[i].name},
             {"bone", model.bones[static_cast<std::size_t>(model.slots[i].bone)].name},
             {"attachment",
              slot.attachment < 0
                  ? json()
                  : json(model.attachments[static_cast<std::size_t>(slot.attachment)].name)},
             {"color",
              {{"r", slot.color.r},
               {"g", slot.color.g},
               {"b", slot.color.b},
               {"a", slot.color.a}}}});
    }
    json fired = json::array();
    for (const auto& [name, time] : events) {
        fired.push_back({{"name", name}, {"time", time}});
    }
    json animations = json::array();
    for (const auto& animation : model.animations) {
        animations.push_back({{"name", animation.name}, {"duration", animation.duration}});
    }
    json skins = json::array();
    for (const auto& skin : model.skins) {
        skins.push_back(skin.name);
    }
    return {{"version", model.version}, {"bones", bones},           {"slots", slots},
            {"events", fired},          {"animations", animations}, {"skins", skins}};
}

// Draws the posed node into a frame of the options' size and saves it; the exit status.
int renderPose(const std::shared_ptr<engine::SkeletonAnimation>& node,
               const SkeletonOptions& options) {
    // options.out must hold a path by the time this runs, as it is read without a check. The view
    // is installed before the scene runs because the frame is drawn into it and saved from it.
    engine::Director* director = engine::Director::getInstance();
    const engine::Size size(static_cast<float>(options.width), static_cast<float>(options.height));
    director->setOpenGLView(engine::GLView::create("playdock skeleton", size));
    director->setDisplayStats(false);
    auto scene = engine::Scene::create();
    // Without --at the skeleton's origin goes to the middle of the picture, 400,300 for the
    // default 800x600.
    node->setPosition(options.at ? engine::Vec2(options.at->first, options.at->second)
                                 : engine::Vec2(size.width / 2, size.height / 2));
    node->setScale(options.scale);
    scene->addChild(node);
    director->runWithScene(scene);
    const bool saved =
        director->drawScene() && director->getOpenGLView()->saveFrameToPNG(options.out->string());
    // The frame has to be saved before this, since the view is reached through the director. It
    // runs on success and failure alike, and `director` must not be used afterwards.
    engine::Director::destroyInstance();
    if (!saved) {
        complain("cannot save " + options.out->string());
        return kSkeletonScreenshotFailed;
    }
    return kSkeletonDone;
}

}  // namespace

int runSkeletonCommand(const SkeletonOptions& options) {
    // Checked ahead of loading so that a missing file gets its own exit status, distinct from a
    // file that exists but cannot be used.
    for (const fs::path& file : {options.file, options.atlas}) {
        if (!fs::is_regular_file(file)) {
            complain("cannot read " + file.string());
            return kSkeletonFileMissing;
        }
    }
    const auto data = loadData(options);
    if (data == nullptr) {
        return kSkeletonInvalid;
    }
    auto node = engine::SkeletonAnimation::createWithData(data);
    // Declared here rather than inside pose because the node's listener still refers to it while
    // renderPose draws.
    std::vector<std::pair<std::string, float>> events;
    if (!pose(*node, options, events)) {
        return kSkeletonInvalid;
    }
    if (options.render) {
        return renderPose(node, options);
    }
    // Names come straight from the skeleton file and may not be valid UTF-8. The replace handler
    // substitutes the bad bytes, where the default handler would throw.
    std::printf(
        "%s\n",
        poseJson(*node, events).dump(2, ' ', false, json::error_handler_t::replace).c_str());
    std::fflush(stdout);
    return kSkeletonDone;
}

}  // namespace playdock_runner
