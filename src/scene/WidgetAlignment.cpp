// The widget alignment rule and the node object's step that applies it.
#include "scene/WidgetAlignment.h"

#include <cmath>

#include "engine/Director.h"
#include "scene/CreatorNode.h"

namespace playdock {

namespace {

// The flags of a description number: a whole number, higher bits than the six dropped.
unsigned flagsOf(double number) {
    constexpr unsigned kKnownBits = 63;
    // The reduction comes before the cast because converting a double outside the range of
    // unsigned is undefined. fmod keeps the sign, so a negative remainder gets 64 added and gives
    // the low six bits of its two's complement form: -1 becomes 63, and 109 becomes 45 (32 + 8 + 4
    // + 1).
    const double whole = std::fmod(std::trunc(number), 64.0);
    return static_cast<unsigned>(whole < 0 ? whole + 64 : whole) & kKnownBits;
}

}  // namespace

WidgetPlacement alignWidget(const WidgetLayout& layout) {
    const auto has = [&](WidgetAlignFlag flag) { return (layout.flags & flag) != 0; };
    // Both halves are negative when the visible area is the smaller one, which turns the shifts
    // below around. A design width of 1280 in a visible width of 1560 gives dw = 140.
    const float dh = (layout.visible.height - layout.design.height) / 2;
    const float dw = (layout.visible.width - layout.design.width) / 2;
    WidgetPlacement placement{layout.contentSize, layout.position};
    if (!has(ALIGN_VERTICAL_CENTER)) {
        if (has(ALIGN_TOP)) {
            placement.position.y += dh;
        }
        if (has(ALIGN_BOTTOM)) {
            placement.position.y -= dh;
        }
        // With both edges set, the two shifts above have cancelled out, so the stretch starts from
        // the original y.
        if (has(ALIGN_TOP) && has(ALIGN_BOTTOM) && layout.scale.y != 0) {
            const float h0 = layout.contentSize.height;
            placement.contentSize.height =
                (layout.visible.height - layout.top - layout.bottom) / layout.scale.y;
            // Growth spreads around the anchor, so the position takes up the part that would move
            // the centre. With anchor 0, scale 1 and a height going from 680 to 760, y changes by
            // -0.5 * 80 = -40 and the centre stays put; an anchor of 0.5 needs no change.
            placement.position.y +=
                (layout.anchor.y - 0.5f) * (placement.contentSize.height - h0) * layout.scale.y;
        }
    }
    if (!has(ALIGN_HORIZONTAL_CENTER)) {
        if (has(ALIGN_LEFT)) {
            placement.position.x -= dw;
        }
        if (has(ALIGN_RIGHT)) {
            placement.position.x += dw;
        }
        if (has(ALIGN_LEFT) && has(ALIGN_RIGHT) && layout.scale.x != 0) {
            const float w0 = layout.contentSize.width;
            // The margins are in the parent's units and the content size is unscaled, hence the
            // division: 1560 less two margins of 30 at scale 0.5 gives 3000.
            placement.contentSize.width =
                (layout.visible.width - layout.right - layout.left) / layout.scale.x;
            placement.position.x +=
                (layout.anchor.x - 0.5f) * (placement.contentSize.width - w0) * layout.scale.x;
        }
    }
    return placement;
}

// Needs a widget component on the record and an engine node already made and positioned, since
// both are used unchecked.
std::shared_ptr<engine::Node> CreatorNode::createWidget() {
    const RecordReader widget = *componentReader(WIDGET);
    const RecordReader own(*_nodeInfo, _key);
    engine::Node& node = *_node;
    WidgetLayout layout;
    layout.flags = flagsOf(widget.number("_alignFlags").value_or(0));
    layout.top = static_cast<float>(widget.number("_top").value_or(0));
    layout.bottom = static_cast<float>(widget.number("_bottom").value_or(0));
    layout.left = static_cast<float>(widget.number("_left").value_or(0));
    layout.right = static_cast<float>(widget.number("_right").value_or(0));
    layout.contentSize = node.getContentSize();
    // Each side missing from the record falls back on its own to the engine node's value; the
    // anchor below works the same way.
    if (const Value* size = own.object("_contentSize")) {
        layout.contentSize.width = static_cast<float>(
            own.numberIn(*size, "_contentSize", "width").value_or(layout.contentSize.width));
        layout.contentSize.height = static_cast<float>(
            own.numberIn(*size, "_contentSize", "height").value_or(layout.contentSize.height));
    }
    layout.anchor = node.getAnchorPoint();
    if (const Value* anchor = own.object("_anchorPoint")) {
        layout.anchor.x = static_cast<float>(
            own.numberIn(*anchor, "_anchorPoint", "x").value_or(layout.anchor.x));
        layout.anchor.y = static_cast<float>(
            own.numberIn(*anchor, "_anchorPoint", "y").value_or(layout.anchor.y));
    }
    const RecordTransform transform = own.transform();
    layout.scale = engine::Vec2(static_cast<float>(transform.scaleX.value_or(layout.scale.x)),
                                static_cast<float>(transform.scaleY.value_or(layout.scale.y)));
    // Taken from the engine node, not the record, so a second run would shift an edge-aligned node
    // again.
    layout.position = node.getPosition();
    layout.design = designResolution();
    layout.visible = engine::Director::getInstance()->getVisibleSize();
    const WidgetPlacement placement = alignWidget(layout);
    node.setContentSize(placement.contentSize);
    node.setPosition(placement.position);
    return _node;
}

}  // namespace playdock
