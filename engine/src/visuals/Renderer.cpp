// The scene renderer: primitives placed by world transforms and recorded as draw commands
// (drawn at once by a drawing renderer), the clip stack, and the stack of current
// renderers that bare node visits draw into.
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"

namespace engine {

namespace {

// The renderers made current by render textures, innermost last.
std::vector<Renderer*>& currentRenderers() {
    // The stack holds plain pointers. ~Renderer() removes its own entry, so none is left behind
    // when a renderer goes.
    static std::vector<Renderer*> renderers;
    return renderers;
}

// The pixels whose centres fall inside a buffer-space box, limited to another rectangle;
// none for a box that is not a number.
PixelRect pixelsInside(const Rect& box, const PixelRect& limit) {
    const auto edge = [](float value, int low, int high) {
        // Pixel i has its centre at i + 0.5, and a centre on the low edge counts while one on the
        // high edge does not. A box from 1.5 to 3.5 gives ceil(1.0) = 1 and ceil(3.0) = 3, so
        // pixels 1 and 2; boxes side by side share no pixel.
        const double rounded = std::ceil(double{value} - 0.5);
        // Clamped while still a double, because converting a value too large for an int is
        // undefined. A right or top edge of NaN becomes the low limit, which leaves an empty size.
        return std::isnan(rounded) ? low : static_cast<int>(std::clamp<double>(rounded, low, high));
    };
    const int left = edge(box.getMinX(), limit.x, limit.x + limit.width);
    const int right = edge(box.getMaxX(), limit.x, limit.x + limit.width);
    const int bottom = edge(box.getMinY(), limit.y, limit.y + limit.height);
    const int top = edge(box.getMaxY(), limit.y, limit.y + limit.height);
    return {left, bottom, std::max(0, right - left), std::max(0, top - bottom)};
}

// A shared pointer to the texture that keeps it alive when something owns it, and only
// points at it when nothing does (a texture that is not held by a shared pointer).
std::shared_ptr<const Texture2D> holdTexture(const Texture2D& texture) {
    if (std::shared_ptr<const Texture2D> held = texture.weak_from_this().lock()) {
        return held;
    }
    // The aliasing constructor with an empty owner gives a pointer that is not null but counts no
    // references, so such a texture has to outlive the commands that name it.
    return std::shared_ptr<const Texture2D>(std::shared_ptr<const Texture2D>(), &texture);
}

}  // namespace

// With a target, ownList_ holds one command at a time, and each is carried out as soon as it is
// added.
Renderer::Renderer(FrameBuffer& target, const AffineTransform& viewTransform)
    : target_(&target),
      list_(ownList_),
      viewTransform_(viewTransform),
      bounds_{0, 0, target.getWidth(), target.getHeight()} {
    const PixelRect drawable = target.getDrawableRect();
    // A target already limited to part of itself keeps that limit as the outermost clip: popClip()
    // comes back to it, and the destructor restores it.
    if (drawable != bounds_) {
        initialScissor_ = drawable;
        clip_ = drawable;
    }
}

// Without a target, commands collect in the caller's list. The list has to outlive the renderer,
// whose destructor may still add to it.
Renderer::Renderer(DrawList& list, int width, int height, const AffineTransform& viewTransform)
    : list_(list), viewTransform_(viewTransform), bounds_{0, 0, width, height} {}

Renderer::~Renderer() {
    if (target_ != nullptr) {
        target_->setScissor(initialScissor_);
    } else if (clip_) {
        // A clip still open is lifted, so commands added to the same list later do not inherit it.
        clip_.reset();
        submitClip();
    }
    auto& renderers = currentRenderers();
    // Erased wherever it stands in the stack, so renderers may end in any order, and one that was
    // never made current is simply not found.
    std::erase(renderers, this);
}

void Renderer::submit(DrawCommand command) {
    ++drawCount_;
    list_.add(std::move(command));
    // Clearing after each command means back() is the one just added and nothing is drawn twice. A
    // recording renderer skips this and keeps the list for its owner.
    if (target_ != nullptr) {
        drawCommand(*target_, list_, list_.getCommands().back());
        list_.clear();
    }
}

// Clip changes travel in the list among the drawing commands, so a recorded list clips the same
// commands when it is carried out. They are not counted as draws.
void Renderer::submitClip() {
    DrawCommand command;
    command.kind = DrawKind::Clip;
    command.clip = clip_;
    list_.add(std::move(command));
    if (target_ != nullptr) {
        drawCommand(*target_, list_, list_.getCommands().back());
        list_.clear();
    }
}

void Renderer::render(Node& root) {
    root.visit(*this, AffineTransform::identity());
}

Renderer* Renderer::getCurrent() {
    const auto& renderers = currentRenderers();
    return renderers.empty() ? nullptr : renderers.back();
}

void Renderer::pushCurrent(Renderer& renderer) {
    currentRenderers().push_back(&renderer);
}

void Renderer::popCurrent() {
    auto& renderers = currentRenderers();
    if (!renderers.empty()) {
        renderers.pop_back();
    }
}

void Renderer::drawTextureRegion(const Texture2D& texture, const Rect& region, bool rotated,
                                 const Size& quadSize, const AffineTransform& world,
                                 const raster::DrawOptions& options) {
    DrawCommand command;
    command.kind = DrawKind::TexturedQuad;
    // A recorded command can be drawn long after this call, so it holds the texture itself.
    command.texture = holdTexture(texture);
    command.region = region;
    command.rotated = rotated;
    command.quadSize = quadSize;
    // The placement is worked out now, so a node that moves later does not move what is already
    // recorded.
    command.toBuffer = toBuffer(world);
    command.options = options;
    submit(std::move(command));
}

void Renderer::drawNineSlice(const Texture2D& texture, const Rect& region, bool rotated,
                             const Rect& capInsets, const Size& quadSize,
                             const AffineTransform& world, const raster::DrawOptions& options) {
    DrawCommand command;
    command.kind = DrawKind::NineSlice;
    command.texture = holdTexture(texture);
    command.region = region;
    command.rotated = rotated;
    // The insets go along as given; cutting the region into slices is left to the code that
    // carries out the command.
    command.capInsets = capInsets;
    command.quadSize = quadSize;
    command.toBuffer = toBuffer(world);
    command.options = options;
    submit(std::move(command));
}

void Renderer::drawSolidRect(const Rect& rect, const AffineTransform& world, Color4B color,
                             std::uint8_t opacity) {
    DrawCommand command;
    command.kind = DrawKind::SolidQuad;
    command.quadSize = rect.size;
    // The quad has a size but no origin, so the origin becomes a translation applied before the
    // world transform, and it turns and scales with the node.
    command.toBuffer = toBuffer(world) * AffineTransform::translation(rect.origin.x, rect.origin.y);
    command.color = color;
    command.opacity = opacity;
    submit(std::move(command));
}

void Renderer::drawRectOutline(const Rect& rect, const AffineTransform& world, Color4B color,
                               float lineWidth, std::uint8_t opacity) {
    const float width = rect.size.width;
    const float height = rect.size.height;
    // The negated test also turns away NaN sizes and line widths.
    if (!(width > 0 && height > 0 && lineWidth > 0)) {
        return;
    }
    // Bars are at most half the rectangle, so opposite ones never overlap and a translucent colour
    // is not blended twice. For 10 x 8 with lines of 2, the sides are 4 high between the two bars;
    // for 10 x 4 with lines of 3, the bars shrink to 2 and leave no room for sides.
    const float horizontal = std::min(lineWidth, height / 2);
    const float vertical = std::min(lineWidth, width / 2);
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    drawSolidRect({x, y, width, horizontal}, world, color, opacity);
    drawSolidRect({x, y + height - horizontal, width, horizontal}, world, color, opacity);
    const float sideHeight = height - 2 * horizontal;
    if (sideHeight > 0) {
        drawSolidRect({x, y + horizontal, vertical, sideHeight}, world, color, opacity);
        drawSolidRect({x + width - vertical, y + horizontal, vertical, sideHeight}, world, color,
                      opacity);
    }
}

void Renderer::pushClip(const Rect& rect, const AffineTransform& world) {
    // The outer clip is saved, and drawable() is read, before clip_ changes, so the new clip stays
    // within the area drawable at this point.
    clipStack_.push_back(clip_);
    clip_ = pixelsInside(toBuffer(world).apply(rect), drawable());
    submitClip();
}

void Renderer::popClip() {
    // A popClip() without its push does nothing, so a clip taken over from the target is not lost.
    if (clipStack_.empty()) {
        return;
    }
    clip_ = clipStack_.back();
    clipStack_.pop_back();
    submitClip();
}

bool Renderer::isClippedAway() const {
    const PixelRect current = drawable();
    return current.width == 0 || current.height == 0;
}

void Renderer::drawTexturedTriangles(const Texture2D& texture,
                                     std::span<const raster::TexturedVertex> vertices,
                                     std::span<const std::uint16_t> indices,
                                     const AffineTransform& world,
                                     const raster::TriangleOptions& options) {
    // Counted here because triangles do not go through submit().
    ++drawCount_;
    const AffineTransform placement = toBuffer(world);
    // The vertices are moved to buffer space here, as this command is given no toBuffer. The
    // member vector is refilled by each call, which reuses its memory.
    bufferVertices_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec2 position = placement.apply(Vec2(vertices[i].x, vertices[i].y));
        bufferVertices_[i] = {position.x, position.y, vertices[i].u, vertices[i].v};
    }
    DrawCommand command;
    command.kind = DrawKind::Triangles;
    command.texture = holdTexture(texture);
    command.triangleOptions = options;
    list_.addTriangles(std::move(command), bufferVertices_, indices);
    if (target_ != nullptr) {
        drawCommand(*target_, list_, list_.getCommands().back());
        list_.clear();
    }
}

}  // namespace engine
