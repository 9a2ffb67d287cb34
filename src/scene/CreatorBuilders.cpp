// The builders of the node object: a plain node, a sprite (plain or scale-9, from a file
// or an atlas frame), a label (TrueType file or system font), a button (one image for
// every state, or three of its own) and a skeletal-animation node. Asset names are paths
// inside the resource folder; a name that would leave it, or a file that is not there,
// gives one warning that says what is built instead: a plain node in place of the
// component, or, where the component can do without the file, the component without it.
#include <algorithm>
#include <cctype>

#include "bridge/NativeInterFace.h"
#include "engine/Button.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Scale9Sprite.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "scene/CreatorNode.h"

namespace playdock {

namespace {

// The sprite `_type` values: plain, and scale-9 with nine-slice scaling.
constexpr double kSimpleSprite = 0;
// Any type other than 0 builds a Scale9Sprite, but only this one turns scale-9 on: a type of 2,
// say, gives a Scale9Sprite with scale-9 disabled and no cap insets.
constexpr double kSlicedSprite = 1;
// The button `transition` of sprite swap: three images of its own.
constexpr double kSpriteSwap = 2;
// The skin name that sets no skin.
constexpr const char* kDefaultSkin = "default";
// The font and size a label gets when its record names none (the engine's defaults).
constexpr const char* kDefaultFontFamily = "Arial";
// Holds for both kinds of label, because the size is read before the choice between a font file
// and a system font.
constexpr double kDefaultFontSize = 12;
// What the warnings say is built when a component does without a file it names.
constexpr std::string_view kSystemFontInstead = "a system-font label instead";
constexpr std::string_view kNormalWhenPressed = "the button shows its normal image when pressed";
constexpr std::string_view kNormalWhenDisabled = "the button shows its normal image when disabled";

// True when an asset name stays inside the resource folder: relative, with no "." or ".."
// component.
bool staysInside(std::string_view name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    // Walks the name one "/"-separated component at a time. When no further slash is found, the
    // end of the name stands in for it, so the last component is checked too and the next start
    // passes the end. For "a/../b" the components are "a" and then "..", found at start 2, and the
    // name is refused.
    while (start <= name.size()) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, slash - start);
        // Whole components are compared, so dots inside a longer name, as in "a..b.png", are
        // accepted.
        if (component == "." || component == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// The stem and the extension of a path: split at its last "." that only letters or digits
// follow; no extension when there is none such.
std::pair<std::string, std::string> splitExtension(const std::string& path) {
    // "hero/boy.skel" gives "hero/boy" and "skel". A name that ends in a dot has no extension and
    // comes back whole.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) {
        return {path, ""};
    }
    // This also rejects a dot that belongs to a folder: in "v1.2/boy" the text after the last dot
    // is "2/boy", and the slash is no letter or digit. The lambda takes unsigned char because
    // isalnum is undefined for negative values.
    const bool alphanumeric =
        std::all_of(path.begin() + static_cast<std::ptrdiff_t>(dot) + 1, path.end(),
                    [](unsigned char c) { return std::isalnum(c) != 0; });
    if (!alphanumeric) {
        return {path, ""};
    }
    return {path.substr(0, dot), path.substr(dot + 1)};
}

}  // namespace

// The builders of sprite, label, button and skeleton dereference the result for their own tag
// without a test. They may do so because selectType records every component tag in _comIds,
// including the one it chooses as the type. A builder that asks for another component's tag has to
// test for nullopt, as createButton does for the sprite.
std::optional<RecordReader> CreatorNode::componentReader(std::string_view tag) const {
    const std::size_t* position = getComponentId(tag);
    if (position == nullptr) {
        return std::nullopt;
    }
    return RecordReader(*_nodeInfo, *position);
}

// Quotes _name, which initNode therefore sets before it runs a builder. The record number is the
// node's own, not that of the component.
void CreatorNode::warn(const std::string& why, std::string_view instead) const {
    cclogWarn("scene description '" + _nodeInfo->moduleName + "', record " + std::to_string(_key) +
              " (\"" + _name + "\"): " + why + "; " + std::string(instead));
}

// The caller gets a real node rather than null, so the common properties still apply and the
// children still have something to hang on.
std::shared_ptr<engine::Node> CreatorNode::placeholder(const std::string& why) const {
    warn(why, kPlainNodeInstead);
    return engine::Node::create();
}

// Each failure gives exactly one warning here, so a caller that gets nullopt builds its substitute
// without warning again.
std::optional<std::string> CreatorNode::assetFile(const RecordReader& component,
                                                  std::string_view key, std::string_view what,
                                                  std::string_view instead) const {
    const std::optional<std::string> name = component.assetName(key);
    std::string why;
    if (!name || name->empty()) {
        why =
            "no " + std::string(what) + " named in record " + std::to_string(component.position());
    } else if (!staysInside(*name)) {
        // The name is refused before it is joined to the folder, so no file outside is even looked
        // up.
        why = "refused " + std::string(what) + " path '" + *name + "' outside the resource folder";
    } else {
        const std::string file = _resDir + "/" + *name;
        if (engine::FileUtils::getInstance()->isFileExist(file)) {
            return file;
        }
        why = "missing " + std::string(what) + " file '" + file + "'";
    }
    warn(why, instead);
    return std::nullopt;
}

// Puts the atlas's frames into the shared frame cache, where sprites and buttons then find them by
// name. It has to run before a node is created from a frame name. On false the warning has already
// been given.
bool CreatorNode::loadAtlas(const RecordReader& component) const {
    const std::optional<std::string> atlas = assetFile(component, "_atlas", "atlas");
    if (!atlas) {
        return false;
    }
    if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(*atlas)) {
        // Called for its warning alone; the node it returns is dropped, and the caller makes its
        // own.
        placeholder("unreadable atlas file '" + *atlas + "'");
        return false;
    }
    return true;
}

std::shared_ptr<engine::Node> CreatorNode::createNode() {
    return engine::Node::create();
}

std::shared_ptr<engine::Node> CreatorNode::createSprite() {
    const RecordReader sprite = *componentReader(SPRITE);
    const double type = sprite.number("_type").value_or(kSimpleSprite);
    std::shared_ptr<engine::Sprite> node;
    // The atlas decides what `_spriteFrame` means: with one it is the name of a frame in the
    // atlas, without one the path of an image file.
    if (sprite.object("_atlas") != nullptr) {
        if (!loadAtlas(sprite)) {
            return engine::Node::create();
        }
        const std::string frame = sprite.assetName("_spriteFrame").value_or("");
        node = type == kSimpleSprite ? engine::Sprite::createWithSpriteFrameName(frame)
                                     : engine::ui::Scale9Sprite::createWithSpriteFrameName(frame);
        if (!node) {
            return placeholder("no frame \"" + frame + "\" in the atlas");
        }
    } else {
        const std::optional<std::string> file = assetFile(sprite, "_spriteFrame", "image");
        if (!file) {
            return engine::Node::create();
        }
        node = type == kSimpleSprite ? engine::Sprite::create(*file)
                                     : engine::ui::Scale9Sprite::create(*file);
        if (!node) {
            return placeholder("unreadable image file '" + *file + "'");
        }
    }
    // The node is held as a plain Sprite, and the cast picks out the scale-9 ones, whichever of
    // the two sources they came from.
    if (auto* sliced = dynamic_cast<engine::ui::Scale9Sprite*>(node.get())) {
        sliced->setScale9Enabled(type == kSlicedSprite);
        const Value* frame = sprite.object("_spriteFrame");
        const Value* config = frame != nullptr ? presentMember(*frame, "scale9Config") : nullptr;
        // The configuration is read for sliced sprites only, so a malformed one on another sprite
        // goes unnoticed. On a sliced sprite it is an error in the description, not a missing
        // asset, and so it fails instead of warning.
        if (type == kSlicedSprite && config != nullptr) {
            if (!config->is_object()) {
                sprite.fail("field _spriteFrame.scale9Config is no object");
            }
            const auto border = [&](const char* key) {
                return static_cast<float>(
                    sprite.numberIn(*config, "_spriteFrame.scale9Config", key).value_or(0));
            };
            // The rectangle is the stretchable centre, what the borders leave of the image. With a
            // width of 100, borders of 10 left and 20 right, a height of 50, and borders of 5 top
            // and 15 bottom, it starts at (10, 5) and is 70 by 30.
            sliced->setCapInsets(
                engine::Rect(border("borderLeft"), border("borderTop"),
                             border("width") - border("borderLeft") - border("borderRight"),
                             border("height") - border("borderTop") - border("borderBottom")));
        }
    }
    return node;
}

std::shared_ptr<engine::Node> CreatorNode::createLabel() {
    const RecordReader label = *componentReader(LABEL);
    const std::string text = label.text("_Nstring").value_or("");
    const std::string family = label.text("_NfontFamily").value_or(kDefaultFontFamily);
    const auto size = static_cast<float>(label.number("_fontSize").value_or(kDefaultFontSize));
    // Both failures of the font file fall through to the system font below: for a missing file
    // assetFile has warned, for an unreadable one the warning is given here. Text and size stay
    // the same.
    if (label.object("_Nfile") != nullptr) {
        if (const std::optional<std::string> file =
                assetFile(label, "_Nfile", "font", kSystemFontInstead)) {
            auto node = engine::Label::create();
            if (node->setTTFConfig(engine::TTFConfig(*file, size))) {
                node->setString(text);
                return node;
            }
            warn("unreadable font file '" + *file + "'", kSystemFontInstead);
        }
    }
    if (auto node = engine::Label::createWithSystemFont(text, family, size)) {
        return node;
    }
    return placeholder("no system font installed");
}

std::shared_ptr<engine::Node> CreatorNode::createButton() {
    const RecordReader button = *componentReader(BUTTON);
    std::shared_ptr<engine::ui::Button> node;
    // An absent transition counts as 0, so every button that does not ask for sprite swap takes
    // the one-image road.
    if (button.number("transition").value_or(0) != kSpriteSwap) {
        // The image of such a button comes from the sprite component of the same node. selectType
        // lets the button win over the sprite in either order, but keeps the positions of both.
        const std::optional<RecordReader> sprite = componentReader(SPRITE);
        if (!sprite) {
            return placeholder("a one-image button without a sprite component");
        }
        if (sprite->object("_atlas") != nullptr) {
            if (!loadAtlas(*sprite)) {
                return engine::Node::create();
            }
            const std::string frame = sprite->assetName("_spriteFrame").value_or("");
            // PLIST makes the button take the three names as frames of the cache that loadAtlas
            // filled, not as files.
            node =
                engine::ui::Button::create(frame, frame, frame, engine::ui::TextureResType::PLIST);
        } else {
            const std::optional<std::string> file = assetFile(*sprite, "_spriteFrame", "image");
            if (!file) {
                return engine::Node::create();
            }
            node = engine::ui::Button::create(*file, *file, *file);
        }
    } else {
        const std::optional<std::string> normal = assetFile(button, "_NnormalSprite", "image");
        if (!normal) {
            return engine::Node::create();
        }
        // Only the normal image is required. A missing pressed or disabled image gives its own
        // warning and is passed on as an empty name. C++ does not fix the order in which arguments
        // are evaluated, so the two warnings may come in either order.
        node = engine::ui::Button::create(
            *normal, assetFile(button, "_NpressedSprite", "image", kNormalWhenPressed).value_or(""),
            assetFile(button, "_NdisabledSprite", "image", kNormalWhenDisabled).value_or(""));
    }
    if (!node) {
        return placeholder("the button's image cannot be loaded");
    }
    // Only an explicit false disables the button; an absent field leaves it as created.
    if (button.boolean("_Ninteractable") == std::optional<bool>(false)) {
        node->setEnabled(false);
    }
    return node;
}

std::shared_ptr<engine::Node> CreatorNode::createSpine() {
    const RecordReader skeleton = *componentReader(SPINE);
    const std::optional<std::string> data = assetFile(skeleton, "_NskeletonData", "skeleton data");
    if (!data) {
        return engine::Node::create();
    }
    // The description names the skeleton data only. The atlas is expected beside it under the same
    // stem, so "res/boy.json" needs "res/boy.atlas"; as assetFile has not checked that path, it is
    // looked up here.
    const auto [stem, extension] = splitExtension(*data);
    const std::string atlas = stem + ".atlas";
    if (!engine::FileUtils::getInstance()->isFileExist(atlas)) {
        return placeholder("missing skeleton atlas file '" + atlas + "'");
    }
    // The comparison is exact: any extension other than "skel", or none, is read as JSON.
    const auto node = extension == "skel"
                          ? engine::SkeletonAnimation::createWithBinaryFile(*data, atlas, 1)
                          : engine::SkeletonAnimation::createWithJsonFile(*data, atlas, 1);
    if (!node) {
        return placeholder("unreadable skeleton data '" + *data + "'");
    }
    node->setToSetupPose();
    node->update(0);
    // An absent skin and the name "default" both leave the skin as the skeleton was created with
    // it.
    const std::string skin = skeleton.text("defaultSkin").value_or(kDefaultSkin);
    if (skin != kDefaultSkin) {
        node->setSkin(skin);
    }
    const std::string animation = skeleton.text("defaultAnimation").value_or("");
    // Without a named animation the skeleton stays in its setup pose; with one it plays once
    // unless the record asks for a loop.
    if (!animation.empty()) {
        node->setAnimation(0, animation, skeleton.boolean("loop").value_or(false));
    }
    return node;
}

}  // namespace playdock
