// The node object of a scene description: one per built node. It decides which kind of
// engine node its record stands for (type selection over the record's components), has
// it built by the matching builder, applies the properties common to all nodes, aligns it
// to the screen when it has a widget component, builds its children the same way, and
// keeps each child's node object under the child's name, so game code reaches any node
// by name: root["Canvas"]["start"].getNodeAs<engine::ui::Button>().
//
// A tree is built in one pass by create() and never updated afterwards. Building checks
// the description as it goes (see DescriptionReader.h): a record reached a second time (a
// cycle, or one record listed twice as a child), a tree nested deeper than
// kMaxDescriptionDepth or a malformed field raises Error, and nothing of the tree is kept.
// A file that a component names but that cannot be found or loaded gives one warning and
// a plain node in its place, so the tree keeps its shape and its names.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "scene/DescriptionReader.h"
#include "util/Value.h"

namespace playdock {

// The deepest nesting of nodes a description may have.
inline constexpr std::size_t kMaxDescriptionDepth = 256;

class PLAYDOCK_API CreatorNode {
public:
    // The type tags that have a builder.
    static constexpr std::string_view NODE = "cc.Node";
    static constexpr std::string_view BUTTON = "cc.Button";
    static constexpr std::string_view SPRITE = "cc.Sprite";
    static constexpr std::string_view LABEL = "cc.Label";
    static constexpr std::string_view SPINE = "sp.Skeleton";
    static constexpr std::string_view WIDGET = "cc.Widget";

    // The tags a loader tests besides those.
    static constexpr std::string_view CANVAS = "cc.Canvas";
    static constexpr std::string_view CAMERA = "cc.Camera";

    // A builder: makes the node object's engine node (createWidget aligns it instead and
    // returns the node it already has).
    using Builder = std::shared_ptr<engine::Node> (CreatorNode::*)();

    // The node object of the record at `key`, with its whole subtree built. `resDir` is
    // the resource folder without a trailing "/"; `moduleName` names the description in
    // error texts. Raises Error for a description that fails the checks.
    static std::shared_ptr<CreatorNode> create(const std::string& resDir, std::size_t key,
                                               const SceneDescription& nodeInfo, bool isRoot,
                                               const std::shared_ptr<engine::Node>& parent,
                                               const std::string& moduleName = "");

    CreatorNode(const CreatorNode&) = delete;
    CreatorNode& operator=(const CreatorNode&) = delete;

    // The engine node that was built.
    const std::shared_ptr<engine::Node>& getNode() const { return _node; }
    // The engine node as a T (engine::Sprite, engine::Label, ...); nullptr when it is of
    // another kind (a plain node put in place of a missing file, for instance).
    template <class T>
    std::shared_ptr<T> getNodeAs() const {
        return std::dynamic_pointer_cast<T>(_node);
    }
    // The node object of the child named `name`; nullptr when there is none.
    std::shared_ptr<CreatorNode> getChild(std::string_view name) const;
    // The same for chained access; raises Error naming this node and the missing child.
    CreatorNode& operator[](std::string_view name) const;
    // The node objects of the children, in the order their engine nodes were added (two
    // children of one name both appear here).
    const std::vector<std::shared_ptr<CreatorNode>>& getChildren() const { return _childList; }

    // The chosen type tag, one of the builder tags ("cc.Node" for every other).
    const std::string& getType() const { return _type; }
    // The record's `_name` ("" when it has none).
    const std::string& getName() const { return _name; }
    // The position of the node's own record, and the record.
    std::size_t getKey() const { return _key; }
    const Value& getInfo() const { return *_myInfo; }
    // The position of the node's component record of a tag; nullptr when it has none.
    const std::size_t* getComponentId(std::string_view tag) const;
    // The description's canvas record, and the node record that owns a camera; nullptr
    // when the description has none.
    const Value* getCanvasInfo() const { return _nodeInfo->canvasInfo; }
    const Value* getCameraInfo() const { return _nodeInfo->cameraInfo; }
    bool isRoot() const { return _isRoot; }

    // Finds a description's canvas record (the last one before the first node that owns a
    // camera) and that camera node, once per description.
    static void findDesignRecords(DescriptionInfo& info);

    // The construction steps, in order (create() runs them).
    void initDesignInfo();
    void initNode();
    void createChildren();
    std::shared_ptr<CreatorNode> createChild(std::size_t key);
    void screenAdaption();

    // The builders (CreatorBuilders.cpp) and the widget alignment (WidgetAlignment.cpp).
    std::shared_ptr<engine::Node> createNode();
    std::shared_ptr<engine::Node> createSprite();
    std::shared_ptr<engine::Node> createLabel();
    std::shared_ptr<engine::Node> createButton();
    std::shared_ptr<engine::Node> createSpine();
    std::shared_ptr<engine::Node> createWidget();

    // The builder table: type tag to builder.
    static const std::map<std::string, Builder, std::less<>>& builderTable();
    // The tags that win type selection over all others: "cc.Button" only.
    static const std::set<std::string, std::less<>>& specialTypes();

private:
    // What one pass over a description shares: the records reached so far and the depth.
    struct BuildState {
        std::vector<bool> reached;
        std::size_t depth = 0;
    };

    CreatorNode(std::string resDir, std::size_t key, std::shared_ptr<DescriptionInfo> info,
                bool isRoot, const std::shared_ptr<engine::Node>& parent, BuildState& state);

    // Runs the construction steps.
    void build();
    // Chooses _type from the components and fills _comIds.
    void selectType(const RecordReader& reader);
    // Applies anchor, size, colour, opacity, visibility, rotation, position and scale.
    void applyCommonProperties(const RecordReader& reader);
    // The design resolution: the canvas record's, else the view's.
    engine::Size designResolution() const;

    // The record of one of the node's components; nullopt when it has none of the tag.
    std::optional<RecordReader> componentReader(std::string_view tag) const;
    // The file of an asset reference: "<resDir>/<name>"; nullopt, with a warning saying
    // what is built instead, when the component names none, the name would leave the
    // resource folder, or no file is there.
    std::optional<std::string> assetFile(const RecordReader& component, std::string_view key,
                                         std::string_view what,
                                         std::string_view instead = kPlainNodeInstead) const;
    // Logs one warning on this node's record: what is wrong, then what is built instead.
    void warn(const std::string& why, std::string_view instead) const;
    // The plain node put in place of a component that could not be built, with a warning.
    std::shared_ptr<engine::Node> placeholder(const std::string& why) const;
    // What the warnings say when a plain node stands in for the component.
    static constexpr std::string_view kPlainNodeInstead = "a plain node instead";
    // Frames of an atlas file in the sprite-frame cache; false, with a warning, when none.
    bool loadAtlas(const RecordReader& component) const;

    std::weak_ptr<engine::Node> _parent;
    std::string _resDir;
    std::size_t _key;
    std::shared_ptr<DescriptionInfo> _nodeInfo;
    bool _isRoot;
    const Value* _myInfo = nullptr;
    std::shared_ptr<engine::Node> _node;
    std::string _type{NODE};
    std::string _name;
    std::map<std::string, std::size_t, std::less<>> _comIds;
    std::map<std::string, std::shared_ptr<CreatorNode>, std::less<>> _children;
    std::vector<std::shared_ptr<CreatorNode>> _childList;
    BuildState* _state;
};

}  // namespace playdock
