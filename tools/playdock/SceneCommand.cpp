// `playdock scene`: FILE.json is one description and its folder the resource folder. The
// view's visible size is --visible, else the canvas's design resolution. Warnings of the
// build (missing files) and console lines go to stderr, so stdout holds the tree alone.
#include "SceneCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "Inputs.h"
#include "Usage.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "launch/main.h"
#include "scene/CreatorManager.h"
#include "util/Value.h"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;
using playdock::Value;

// Exit statuses of the scene command (those of `run` where they mean the same).
enum SceneStatus {
    kSceneDone = 0,
    kSceneUsage = 2,
    kSceneFileMissing = 3,
    kSceneScreenshotFailed = 7,
    kSceneInvalid = 8,
};

// The visible size when neither --visible nor a canvas gives one.
constexpr float kFallbackWidth = 1334;
constexpr float kFallbackHeight = 750;
// The largest visible side accepted.
constexpr float kMaxSide = 16384;

struct SceneOptions {
    bool render = false;
    fs::path file;
    std::optional<engine::Size> visible;
    std::optional<fs::path> out;
};

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock scene: %s\n", message.c_str());
}

// "WxH" as a size; nullopt unless both are whole numbers from 1 to kMaxSide.
std::optional<engine::Size> sizeFrom(const std::string& text) {
    int width = 0;
    int height = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 ||
        height < 1 || width > kMaxSide || height > kMaxSide) {
        return std::nullopt;
    }
    return engine::Size(static_cast<float>(width), static_cast<float>(height));
}

// The options; nullopt, with the reason, when they make no sense.
std::optional<SceneOptions> parseSceneOptions(const std::vector<std::string>& args,
                                              std::string& error) {
    if (args.size() < 3 || (args[1] != "tree" && args[1] != "render")) {
        error = "expected 'scene tree FILE.json' or 'scene render FILE.json --out SHOT.png'";
        return std::nullopt;
    }
    SceneOptions options;
    options.render = args[1] == "render";
    options.file = fs::absolute(args[2]);
    for (std::size_t index = 3; index < args.size(); index += 2) {
        const std::string& option = args[index];
        const std::string value = index + 1 < args.size() ? args[index + 1] : "";
        if (option == "--visible" && sizeFrom(value)) {
            options.visible = sizeFrom(value);
        } else if (option == "--out" && options.render && !value.empty()) {
            options.out = fs::absolute(value);
        } else {
            error = "bad option '" + option + " " + value + "'";
            return std::nullopt;
        }
    }
    if (options.render && !options.out) {
        error = "render needs --out SHOT.png";
        return std::nullopt;
    }
    return options;
}

// The design resolution of the first canvas record that has one; nullopt otherwise.
std::optional<engine::Size> canvasResolution(const Value& records) {
    for (const Value& record : records) {
        const Value* resolution = playdock::member(record, "_designResolution");
        const Value* width = resolution ? playdock::member(*resolution, "width") : nullptr;
        const Value* height = resolution ? playdock::member(*resolution, "height") : nullptr;
        if (playdock::member(record, "__type__") != nullptr && record["__type__"] == "cc.Canvas" &&
            width != nullptr && height != nullptr && width->is_number() && height->is_number()) {
            const auto size = sizeFrom(std::to_string(std::lround(width->get<double>())) + "x" +
                                       std::to_string(std::lround(height->get<double>())));
            if (size) {
                return size;
            }
        }
    }
    return std::nullopt;
}

// Sets up the engine and the framework with a view of the visible size.
void startEngine(const engine::Size& visible) {
    engine::Console::setSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    auto view = engine::GLView::create(playdock::kWindowTitle, visible);
    view->setDesignResolutionSize(visible.width, visible.height,
                                  engine::ResolutionPolicy::FIXED_HEIGHT);
    engine::Director::getInstance()->setOpenGLView(view);
    playdock::runEntryScript();
    engine::Director::getInstance()->setDisplayStats(false);
}

// One engine node and its subtree as the tree's JSON; node objects give names and types.
Value nodeJson(const engine::Node& node, const playdock::CreatorNode* object) {
    Value json{
        {"name", object ? object->getName() : node.getName()},
        {"type", object ? object->getType() : std::string()},
        {"x", node.getPositionX()},
        {"y", node.getPositionY()},
        {"width", node.getContentSize().width},
        {"height", node.getContentSize().height},
        {"anchorX", node.getAnchorPoint().x},
        {"anchorY", node.getAnchorPoint().y},
        {"scaleX", node.getScaleX()},
        {"scaleY", node.getScaleY()},
        {"rotation", node.getRotation()},
        {"opacity", node.getOpacity()},
        {"visible", node.isVisible()},
        {"color", {{"r", node.getColor().r}, {"g", node.getColor().g}, {"b", node.getColor().b}}}};
    if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
        json["text"] = label->getString();
    }
    Value children = Value::array();
    for (const std::shared_ptr<engine::Node>& child : node.getChildren()) {
        const playdock::CreatorNode* childObject = nullptr;
        if (object != nullptr) {
            for (const auto& candidate : object->getChildren()) {
                if (candidate->getNode() == child) {
                    childObject = candidate.get();
                }
            }
        }
        children.push_back(nodeJson(*child, childObject));
    }
    json["children"] = std::move(children);
    return json;
}

// Draws the tree in a scene of its own and saves the frame; the exit status.
int renderTree(const playdock::CreatorNode& root, const fs::path& out) {
    engine::Director* director = engine::Director::getInstance();
    auto scene = engine::Scene::create();
    scene->addChild(root.getNode());
    director->runWithScene(scene);
    if (!director->drawScene() || !director->getOpenGLView()->saveFrameToPNG(out.string())) {
        complain("cannot save " + out.string());
        return kSceneScreenshotFailed;
    }
    return kSceneDone;
}

// The module name the description is registered under: the file's stem when it makes one.
std::string moduleNameOf(const fs::path& file) {
    const std::string stem = file.stem().string();
    return engine::ModuleRegistry::modulePathFromName(stem) == stem ? stem : "description";
}

// Builds the description and prints or draws it; the exit status.
int buildAndShow(const SceneOptions& options, const std::string& text) {
    const std::string name = moduleNameOf(options.file);
    try {
        const playdock::SceneDescription records = playdock::parseSceneDescription(name, text);
        startEngine(options.visible.value_or(
            canvasResolution(*records).value_or(engine::Size(kFallbackWidth, kFallbackHeight))));
        engine::ModuleRegistry::getInstance()->setPreload(
            name, [records](const std::string&) { return engine::ModuleValue(records); });
        const std::shared_ptr<playdock::CreatorNode> root =
            playdock::CreatorManager::createScene(options.file.parent_path().string(), name);
        if (options.render) {
            return renderTree(*root, *options.out);
        }
        const std::string tree = nodeJson(*root->getNode(), root.get())
                                     .dump(2, ' ', false, Value::error_handler_t::replace);
        std::printf("%s\n", tree.c_str());
        return kSceneDone;
    } catch (const std::exception& failure) {
        complain(failure.what());
        return kSceneInvalid;
    }
}

}  // namespace

int runSceneCommand(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<SceneOptions> options = parseSceneOptions(args, error);
    if (!options) {
        complain(error);
        std::fputs(kSceneUsageText, stderr);
        return kSceneUsage;
    }
    const std::optional<std::string> text = readTextFile(options->file);
    if (!text) {
        complain("cannot read " + options->file.string());
        return kSceneFileMissing;
    }
    const int status = buildAndShow(*options, *text);
    std::fflush(stdout);
    return status;
}

}  // namespace playdock_runner
