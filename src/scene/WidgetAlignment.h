// Widget alignment: how a node with a widget component follows the edges of the visible
// area when it is wider or taller than the design resolution. The root is centred on the
// visible area (it moves by half the difference, dw and dh), so a node aligned to an edge
// moves the other half towards that edge: left x − dw, right x + dw, top y + dh, bottom
// y − dh, keeping its gap to the edge. A centre bit switches its axis off; both edges of
// an axis stretch the node against the visible size less the two margins (a scale of 0
// skips the stretch), with the anchor correction that keeps its centre. The content size
// is always set: to the record's, or to the stretched one.
#pragma once

#include "engine/Export.h"

#include "engine/Geometry.h"

namespace playdock {

// The bits of `_alignFlags`; higher bits are ignored.
enum WidgetAlignFlag : unsigned {
    ALIGN_TOP = 1,
    ALIGN_VERTICAL_CENTER = 2,
    ALIGN_BOTTOM = 4,
    ALIGN_LEFT = 8,
    ALIGN_HORIZONTAL_CENTER = 16,
    ALIGN_RIGHT = 32,
};

// What the alignment starts from.
struct PLAYDOCK_API WidgetLayout {
    unsigned flags = 0;
    float top = 0, bottom = 0, left = 0, right = 0;  // margins, for stretching only
    engine::Size contentSize;                        // the record's `_contentSize`
    engine::Vec2 anchor;                             // the record's `_anchorPoint`
    engine::Vec2 scale{1, 1};                        // the record's x and y scale
    engine::Vec2 position;                           // the engine node's position now
    engine::Size design;                             // the canvas design resolution
    engine::Size visible;                            // the director's visible size
};

// Where the node goes and how large it becomes.
struct PLAYDOCK_API WidgetPlacement {
    engine::Size contentSize;
    engine::Vec2 position;
};

// The placement of an aligned node.
PLAYDOCK_API WidgetPlacement alignWidget(const WidgetLayout& layout);

}  // namespace playdock
