// The scene renderer: primitives placed by world transforms, the clip stack, and the
// stack of current renderers that bare node visits draw into.
#include "engine/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/BandedFrame.h"
#include "engine/Node.h"

namespace engine {

namespace {

// The renderers made current by render textures, innermost last.
std::vector<Renderer*>& currentRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

// The pixels whose centres fall inside a buffer-space box, limited to another rectangle;
// none for a box that is not a number.
PixelRect pixelsInside(const Rect& box, const PixelRect& limit) {
    const auto edge = [](float value, int low, int high) {
        const double rounded = std::ceil(double{value} - 0.5);
        return std::isnan(rounded) ? low : static_cast<int>(std::clamp<double>(rounded, low, high));
    };
    const int left = edge(box.getMinX(), limit.x, limit.x + limit.width);
    const int right = edge(box.getMaxX(), limit.x, limit.x + limit.width);
    const int bottom = edge(box.getMinY(), limit.y, limit.y + limit.height);
    const int top = edge(box.getMaxY(), limit.y, limit.y + limit.height);
    return {left, bottom, std::max(0, right - left), std::max(0, top - bottom)};
}

}  // namespace

Renderer::Renderer(FrameBuffer& target, const AffineTransform& viewTransform,
                   raster::BandedFrame* frame)
    : target_(target), viewTransform_(viewTransform), frame_(frame) {
    const PixelRect drawable = target.getDrawableRect();
    if (drawable != PixelRect{0, 0, target.getWidth(), target.getHeight()}) {
        initialScissor_ = drawable;
    }
}

Renderer::~Renderer() {
    target_.setScissor(initialScissor_);
    auto& renderers = currentRenderers();
    std::erase(renderers, this);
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
    ++drawCount_;
    if (frame_ != nullptr) {
        frame_->addTexturedQuad(texture, region, rotated, quadSize, toBuffer(world), options,
                                target_.getDrawableRect());
        return;
    }
    raster::drawTexturedQuad(target_, texture, region, rotated, quadSize, toBuffer(world), options);
}

void Renderer::drawNineSlice(const Texture2D& texture, const Rect& region, bool rotated,
                             const Rect& capInsets, const Size& quadSize,
                             const AffineTransform& world, const raster::DrawOptions& options) {
    ++drawCount_;
    if (frame_ != nullptr) {
        frame_->addNineSlice(texture, region, rotated, capInsets, quadSize, toBuffer(world),
                             options, target_.getDrawableRect());
        return;
    }
    raster::drawNineSlice(target_, texture, region, rotated, capInsets, quadSize, toBuffer(world),
                          options);
}

void Renderer::drawSolidRect(const Rect& rect, const AffineTransform& world, Color4B color,
                             std::uint8_t opacity) {
    ++drawCount_;
    const AffineTransform placement =
        toBuffer(world) * AffineTransform::translation(rect.origin.x, rect.origin.y);
    if (frame_ != nullptr) {
        frame_->addSolidQuad(rect.size, placement, color, opacity, target_.getDrawableRect());
        return;
    }
    raster::drawSolidQuad(target_, rect.size, placement, color, opacity);
}

void Renderer::drawRectOutline(const Rect& rect, const AffineTransform& world, Color4B color,
                               float lineWidth, std::uint8_t opacity) {
    const float width = rect.size.width;
    const float height = rect.size.height;
    if (!(width > 0 && height > 0 && lineWidth > 0)) {
        return;
    }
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
    const PixelRect current = target_.getDrawableRect();
    clipStack_.push_back(current);
    target_.setScissor(pixelsInside(toBuffer(world).apply(rect), current));
}

void Renderer::popClip() {
    if (clipStack_.empty()) {
        return;
    }
    target_.setScissor(clipStack_.back());
    clipStack_.pop_back();
}

bool Renderer::isClippedAway() const {
    const PixelRect drawable = target_.getDrawableRect();
    return drawable.width == 0 || drawable.height == 0;
}

void Renderer::drawTexturedTriangles(const Texture2D& texture,
                                     std::span<const raster::TexturedVertex> vertices,
                                     std::span<const std::uint16_t> indices,
                                     const AffineTransform& world,
                                     const raster::TriangleOptions& options) {
    ++drawCount_;
    const AffineTransform placement = toBuffer(world);
    bufferVertices_.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vec2 position = placement.apply(Vec2(vertices[i].x, vertices[i].y));
        bufferVertices_[i] = {position.x, position.y, vertices[i].u, vertices[i].v};
    }
    if (frame_ != nullptr) {
        frame_->addTexturedTriangles(texture, bufferVertices_, indices, options,
                                     target_.getDrawableRect());
        return;
    }
    raster::drawTexturedTriangles(target_, texture, bufferVertices_, indices, options);
}

}  // namespace engine
