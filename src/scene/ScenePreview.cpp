// The scene-description preview: the loader's own canvas choice, the view set to the
// visible size, the tree built through CreatorManager and shown, and its JSON.
#include "scene/internal/ScenePreview.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Error.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Label.h"
#include "engine/ModuleRegistry.h"
#include "engine/Scene.h"
#include "scene/CreatorManager.h"
#include "scene/CreatorNode.h"

namespace playdock {

namespace {

// The largest visible side accepted.
constexpr double kMaxSide = 16384;

// The text of a file; raises Error when it cannot be read.
std::string fileText(const std::string& file) {
    std::error_code error;
    std::ifstream stream(file, std::ios::binary);
    if (std::filesystem::is_directory(file, error) || !stream) {
        throw Error("cannot read the scene description " + file);
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The module name the description is registered under: the file's stem when it makes one.
std::string moduleNameOf(const std::string& file) {
    const std::string stem = std::filesystem::path(file).stem().string();
    return engine::ModuleRegistry::modulePathFromName(stem) == stem ? stem : "description";
}

// The node object of the child whose engine node is `child`; nullptr when none is.
const CreatorNode* childObjectOf(const CreatorNode* object,
                                 const std::shared_ptr<engine::Node>& child) {
    if (object == nullptr) {
        return nullptr;
    }
    const CreatorNode* found = nullptr;
    for (const auto& candidate : object->getChildren()) {
        if (candidate->getNode() == child) {
            found = candidate.get();
        }
    }
    return found;
}

// One engine node and its subtree as the tree's JSON; node objects give names and types.
Value nodeJson(const engine::Node& node, const CreatorNode* object) {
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
        children.push_back(nodeJson(*child, childObjectOf(object, child)));
    }
    json["children"] = std::move(children);
    return json;
}

// Sets the view's frame and design size to the visible size.
void setVisibleSize(const engine::Size& visible) {
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = director->getOpenGLView();
    view->setFrameSize(visible.width, visible.height);
    view->setDesignResolutionSize(visible.width, visible.height,
                                  engine::ResolutionPolicy::FIXED_HEIGHT);
    director->setDisplayStats(false);
}

}  // namespace

std::optional<engine::Size> loaderDesignResolution(const SceneDescription& records,
                                                   const std::string& moduleName) {
    if (!records || !records->is_array()) {
        return std::nullopt;
    }
    DescriptionInfo info;
    info.moduleName = moduleName;
    info.records = records;
    CreatorNode::findDesignRecords(info);
    if (info.canvasInfo == nullptr) {
        return std::nullopt;
    }
    const RecordReader canvas(info, info.canvasKey);
    const Value* resolution = canvas.object("_designResolution");
    const std::optional<double> width =
        resolution ? canvas.numberIn(*resolution, "_designResolution", "width") : std::nullopt;
    const std::optional<double> height =
        resolution ? canvas.numberIn(*resolution, "_designResolution", "height") : std::nullopt;
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide) {
        return std::nullopt;
    }
    return engine::Size(static_cast<float>(std::lround(*width)),
                        static_cast<float>(std::lround(*height)));
}

Value previewSceneDescription(const std::string& file, std::optional<engine::Size> visible) {
    const std::string name = moduleNameOf(file);
    const SceneDescription records = parseSceneDescription(name, fileText(file));
    engine::Director* director = engine::Director::getInstance();
    setVisibleSize(visible.value_or(
        loaderDesignResolution(records, name).value_or(director->getOpenGLView()->getFrameSize())));
    engine::ModuleRegistry::getInstance()->setPreload(
        name, [records](const std::string&) { return engine::ModuleValue(records); });
    const std::shared_ptr<CreatorNode> root =
        CreatorManager::createScene(std::filesystem::path(file).parent_path().string(), name);
    auto scene = engine::Scene::create();
    scene->addChild(root->getNode());
    director->runWithScene(scene);
    return nodeJson(*root->getNode(), root.get());
}

}  // namespace playdock
