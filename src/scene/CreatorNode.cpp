// The node object: construction, type selection, the common properties, the children and
// the root's screen adaption.
#include "scene/CreatorNode.h"

#include <algorithm>
#include <cmath>

#include "base/Error.h"
#include "engine/Director.h"
#include "engine/Label.h"

namespace playdock {

namespace {

// The position of the root record.
constexpr std::size_t kRootKey = 1;

// A colour channel or opacity from a description number: rounded and held to 0..255.
std::uint8_t byteOf(double number) {
    // The clamp comes before the cast because converting a double outside the target's range is
    // undefined. 127.5 gives 128, 300 gives 255 and -4 gives 0.
    return static_cast<std::uint8_t>(std::clamp(std::round(number), 0.0, 255.0));
}

// One channel of a `_color` field; the fallback when the channel is absent.
std::uint8_t colorChannel(const RecordReader& reader, const Value& color, const char* key,
                          std::uint8_t fallback) {
    const std::optional<double> value = reader.numberIn(color, "_color", key);
    return value ? byteOf(*value) : fallback;
}

// A float from a checked description number (it fits a float).
float floatOf(double number) {
    return static_cast<float>(number);
}

}  // namespace

std::shared_ptr<CreatorNode> CreatorNode::create(const std::string& resDir, std::size_t key,
                                                 const SceneDescription& nodeInfo, bool isRoot,
                                                 const std::shared_ptr<engine::Node>& parent,
                                                 const std::string& moduleName) {
    auto info = std::make_shared<DescriptionInfo>();
    info->moduleName = moduleName;
    // A null description is treated as an empty list, so a root build fails below with "0 records"
    // instead of reading through a null pointer.
    info->records = nodeInfo ? nodeInfo : std::make_shared<const Value>(Value::array());
    if (!info->records->is_array()) {
        throw Error("scene description '" + moduleName + "': the description is no list");
    }
    // Positions count from 0 and the root record is at 1, so a list needs at least two records.
    if (isRoot && info->size() <= kRootKey) {
        failRecord(
            *info, kRootKey,
            "no root record: the description holds " + std::to_string(info->size()) + " records");
    }
    // The state lives on this stack frame and the nodes hold a bare pointer to it, so it is valid
    // only while the build below runs. The flags are sized before `info` is moved into the node.
    BuildState state;
    state.reached.assign(info->size(), false);
    std::shared_ptr<CreatorNode> node(
        new CreatorNode(resDir, key, std::move(info), isRoot, parent, state));
    // The node is already owned when the build starts, so an exception from any depth frees what
    // was built.
    node->build();
    return node;
}

CreatorNode::CreatorNode(std::string resDir, std::size_t key, std::shared_ptr<DescriptionInfo> info,
                         bool isRoot, const std::shared_ptr<engine::Node>& parent,
                         BuildState& state)
    : _parent(parent),
      _resDir(std::move(resDir)),
      _key(key),
      _nodeInfo(std::move(info)),
      _isRoot(isRoot),
      _state(&state) {
    // Reads through the member, because the parameter `info` has been moved from by now.
    const RecordReader reader(*_nodeInfo, _key);
    // One flag per record catches both a record listed by two parents and a cycle. If record 4
    // lists 7 and 7 lists 4, the second arrival at 4 fails here instead of recursing without end.
    if (state.reached[_key]) {
        reader.fail("the node record is reached a second time (a node has one parent only)");
    }
    state.reached[_key] = true;
    _myInfo = &reader.record();
}

// The order matters. The node must exist, with its size and anchor set, before its children are
// built, because they compute their positions from both. The root is moved last, which replaces
// the position that its record gave it.
void CreatorNode::build() {
    initDesignInfo();
    initNode();
    createChildren();
    if (_isRoot) {
        screenAdaption();
    }
    // Drops the pointer before create's stack frame ends; createChild takes null as the sign that
    // the tree is complete.
    _state = nullptr;
}

// The transparent comparator lets a string_view be looked up without building a string. selectType
// never picks the widget as a node's type; initNode runs that builder as an extra step.
const std::map<std::string, CreatorNode::Builder, std::less<>>& CreatorNode::builderTable() {
    static const std::map<std::string, Builder, std::less<>> table{
        {std::string(NODE), &CreatorNode::createNode},
        {std::string(SPRITE), &CreatorNode::createSprite},
        {std::string(LABEL), &CreatorNode::createLabel},
        {std::string(BUTTON), &CreatorNode::createButton},
        {std::string(SPINE), &CreatorNode::createSpine},
        {std::string(WIDGET), &CreatorNode::createWidget},
    };
    return table;
}

// Types that decide what a node is wherever they stand among its components.
const std::set<std::string, std::less<>>& CreatorNode::specialTypes() {
    static const std::set<std::string, std::less<>> special{std::string(BUTTON)};
    return special;
}

// Null for an unknown name, where operator[] throws. Of several children with the same name, both
// give the last one built.
std::shared_ptr<CreatorNode> CreatorNode::getChild(std::string_view name) const {
    const auto child = _children.find(name);
    return child != _children.end() ? child->second : nullptr;
}

CreatorNode& CreatorNode::operator[](std::string_view name) const {
    const auto child = _children.find(name);
    if (child == _children.end()) {
        throw Error("scene description '" + _nodeInfo->moduleName + "': node \"" + _name +
                    "\" has no child named \"" + std::string(name) + "\"");
    }
    return *child->second;
}

// Points into _comIds, so callers must not keep it longer than this node.
const std::size_t* CreatorNode::getComponentId(std::string_view tag) const {
    const auto component = _comIds.find(tag);
    return component != _comIds.end() ? &component->second : nullptr;
}

void CreatorNode::initDesignInfo() {
    findDesignRecords(*_nodeInfo);
}

void CreatorNode::findDesignRecords(DescriptionInfo& info) {
    // The info is shared by the whole tree and every node's build comes through here, so the flag
    // keeps the scan to one run. It is set before the scan, so a description without canvas or
    // camera is not searched again.
    if (info.designInfoFound) {
        return;
    }
    info.designInfoFound = true;
    for (std::size_t position = 0; position < info.size(); ++position) {
        const std::string_view tag = typeTagOf(info.at(position));
        if (tag == CANVAS) {
            info.canvasInfo = &info.at(position);
            info.canvasKey = position;
        } else if (tag == NODE) {
            // For the camera the node that carries the component is kept, whereas for the canvas
            // it is the component's own record.
            for (const std::size_t component :
                 RecordReader(info, position).references("_components")) {
                if (typeTagOf(info.at(component)) == CAMERA) {
                    info.cameraInfo = &info.at(position);
                }
            }
        }
        // Until both are found, a later canvas or camera replaces an earlier one; after that the
        // scan stops.
        if (info.canvasInfo != nullptr && info.cameraInfo != nullptr) {
            return;
        }
    }
}

void CreatorNode::selectType(const RecordReader& reader) {
    bool specialSeen = false;
    // The last component that is no widget gives the type, unless a special one was seen. Sprite
    // then label gives a label; sprite then button, or button then sprite, gives a button.
    for (const std::size_t position : reader.references("_components")) {
        const std::string_view tag = typeTagOf(_nodeInfo->at(position));
        if (specialTypes().contains(tag)) {
            _type = tag;
            specialSeen = true;
        } else if (!specialSeen && tag != WIDGET) {
            _type = tag;
        }
        // Recorded for every tag, the widget and unknown ones included. If a tag occurs twice, the
        // later position is kept.
        _comIds.insert_or_assign(std::string(tag), position);
    }
    // A tag without a builder, such as the camera's, ends as a plain node, so initNode can use its
    // table lookup without testing it.
    if (!builderTable().contains(_type)) {
        _type = NODE;
    }
}

void CreatorNode::initNode() {
    const RecordReader reader(*_nodeInfo, _key);
    _name = reader.text("_name").value_or("");
    selectType(reader);
    _node = (this->*builderTable().find(_type)->second)();
    // Runs after the builder, so values in the record override what the asset brought, such as the
    // size of an image. The widget follows, when size and position are set.
    applyCommonProperties(reader);
    if (_comIds.contains(WIDGET)) {
        createWidget();
    }
}

void CreatorNode::applyCommonProperties(const RecordReader& reader) {
    engine::Node& node = *_node;
    // A skeleton keeps the anchor it was built with. Here and below, a coordinate missing from the
    // record keeps the node's present value.
    if (const Value* anchor = reader.object("_anchorPoint"); anchor && _type != SPINE) {
        const engine::Vec2 current = node.getAnchorPoint();
        node.setAnchorPoint(engine::Vec2(
            floatOf(reader.numberIn(*anchor, "_anchorPoint", "x").value_or(current.x)),
            floatOf(reader.numberIn(*anchor, "_anchorPoint", "y").value_or(current.y))));
    }
    const Value* color = reader.object("_color");
    if (_type == LABEL) {
        // The builder may have returned a plain node in place of a label; the cast then gives null
        // and the colour is dropped. A label takes no `_contentSize`, and it is the only type
        // whose colour uses the alpha channel.
        const auto label = getNodeAs<engine::Label>();
        if (color != nullptr && label) {
            const engine::Color4B current = label->getTextColor();
            label->setTextColor(engine::Color4B(colorChannel(reader, *color, "r", current.r),
                                                colorChannel(reader, *color, "g", current.g),
                                                colorChannel(reader, *color, "b", current.b),
                                                colorChannel(reader, *color, "a", current.a)));
        }
    } else {
        if (const Value* size = reader.object("_contentSize")) {
            const engine::Size current = node.getContentSize();
            node.setContentSize(engine::Size(
                floatOf(reader.numberIn(*size, "_contentSize", "width").value_or(current.width)),
                floatOf(
                    reader.numberIn(*size, "_contentSize", "height").value_or(current.height))));
        }
        if (color != nullptr) {
            const engine::Color3B current = node.getColor();
            node.setColor(engine::Color3B{colorChannel(reader, *color, "r", current.r),
                                          colorChannel(reader, *color, "g", current.g),
                                          colorChannel(reader, *color, "b", current.b)});
        }
    }
    if (const std::optional<double> opacity = reader.number("_opacity")) {
        node.setOpacity(byteOf(*opacity));
    }
    if (const std::optional<bool> active = reader.boolean("_active")) {
        node.setVisible(*active);
    }
    const RecordTransform transform = reader.transform();
    if (const Value* euler = reader.object("_eulerAngles")) {
        // Subtracting from 360 reverses the direction of the turn: 30 becomes 330, the same as
        // -30. When `_eulerAngles` is present it wins over the transform's rotation, which is used
        // unreversed.
        node.setRotation(360 - floatOf(reader.numberIn(*euler, "_eulerAngles", "z").value_or(0)));
    } else if (transform.rotation) {
        node.setRotation(floatOf(*transform.rotation));
    }
    // Record positions are relative to the parent's anchor point, so the anchor's offset within
    // the parent is added. In a parent of 200 by 100 with anchor (0.5, 0.5), the position (10,
    // -20) becomes (110, 30). The size is read once, so resizing the parent later does not move
    // the child. Without a parent the position is left alone.
    if (const std::shared_ptr<engine::Node> parent = _parent.lock()) {
        const engine::Size size = parent->getContentSize();
        const engine::Vec2 anchor = parent->getAnchorPoint();
        node.setPosition(floatOf(transform.x.value_or(0)) + size.width * anchor.x,
                         floatOf(transform.y.value_or(0)) + size.height * anchor.y);
    }
    if (transform.scaleX) {
        node.setScaleX(floatOf(*transform.scaleX));
    }
    if (transform.scaleY) {
        node.setScaleY(floatOf(*transform.scaleY));
    }
}

void CreatorNode::createChildren() {
    const RecordReader reader(*_nodeInfo, _key);
    for (const std::size_t position : reader.references("_children")) {
        // Records of other kinds in the child list are passed over without an error and are not
        // marked as reached.
        if (typeTagOf(_nodeInfo->at(position)) != NODE) {
            continue;
        }
        // The child comes back with its whole subtree built, so a failure below it leaves nothing
        // half attached here.
        std::shared_ptr<CreatorNode> child = createChild(position);
        child->_node->setCascadeOpacityEnabled(true);
        child->_node->setCascadeColorEnabled(true);
        _node->addChild(child->_node);
        // A repeated name replaces the earlier child in the map, while the list keeps both in
        // order. The move into the list comes last because it empties `child`.
        _children.insert_or_assign(child->_name, child);
        _childList.push_back(std::move(child));
    }
}

std::shared_ptr<CreatorNode> CreatorNode::createChild(std::size_t key) {
    if (_state == nullptr) {
        failRecord(*_nodeInfo, key, "the tree is complete; no child is built afterwards");
    }
    BuildState& state = *_state;
    // Depth counts the createChild calls in progress, and the root adds one level. With a limit of
    // 3, root, child and grandchild are built, and the next level fails at 2 + 1.
    if (state.depth + 1 >= kMaxDescriptionDepth) {
        failRecord(*_nodeInfo, key,
                   "nodes nested deeper than " + std::to_string(kMaxDescriptionDepth));
    }
    ++state.depth;
    // Shares the description and the build state with its parent, so reached flags and depth cover
    // the whole tree.
    std::shared_ptr<CreatorNode> child(
        new CreatorNode(_resDir, key, _nodeInfo, false, _node, state));
    child->build();
    // An exception skips this step, which does no harm because it abandons the whole build and its
    // state.
    --state.depth;
    return child;
}

engine::Size CreatorNode::designResolution() const {
    // The window size stands in for a missing canvas, a missing resolution, or either dimension
    // missing from it.
    engine::Size size = engine::Director::getInstance()->getWinSize();
    if (_nodeInfo->canvasInfo == nullptr) {
        return size;
    }
    const RecordReader canvas(*_nodeInfo, _nodeInfo->canvasKey);
    if (const Value* resolution = canvas.object("_designResolution")) {
        size.width = floatOf(
            canvas.numberIn(*resolution, "_designResolution", "width").value_or(size.width));
        size.height = floatOf(
            canvas.numberIn(*resolution, "_designResolution", "height").value_or(size.height));
    }
    return size;
}

void CreatorNode::screenAdaption() {
    const engine::Size design = designResolution();
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // Centres the design area in the visible one: 1280 by 720 visible with a 960 by 640 design
    // gives (160, 40). A design larger than the screen gives negative offsets, so the overhang is
    // split evenly between both sides.
    _node->setPosition((visible.width - design.width) / 2, (visible.height - design.height) / 2);
}

}  // namespace playdock
