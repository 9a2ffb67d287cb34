// The software scene renderer: draws a node tree into an RGBA8 frame buffer. A renderer
// is a short-lived object made for one pass over one target (the view's frame buffer or a
// render texture's). Nodes hand it their world transform (node content space to scene
// coordinates); the renderer's view transform then maps scene coordinates to buffer
// pixels. The scene is drawn in design units: the view's buffer has the visible size, so
// one design unit is one pixel and the view transform only moves the visible origin to
// the buffer's corner. Clip rectangles nest; each one is the buffer-aligned bounding box
// of a node's rectangle, intersected with the enclosing clip.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"
#include "engine/Raster.h"
#include "engine/Texture2D.h"

namespace engine {

class Node;

namespace raster {
class BandedFrame;
}

class PLAYDOCK_API Renderer {
public:
    // A renderer drawing into the target; viewTransform maps scene coordinates to pixels.
    // Given a banded frame, it records its primitives there (with the clip of the moment)
    // instead of drawing them; the frame's draw() then draws them into the target.
    explicit Renderer(FrameBuffer& target,
                      const AffineTransform& viewTransform = AffineTransform::identity(),
                      raster::BandedFrame* frame = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    FrameBuffer& getTarget() { return target_; }
    const AffineTransform& getViewTransform() const { return viewTransform_; }

    // Draws a node and its subtree, the node placed by its own transform alone.
    void render(Node& root);

    // The renderer that a render texture's begin() made current, or nullptr: what a bare
    // node->visit() draws into.
    static Renderer* getCurrent();
    // Makes a renderer current until the matching popCurrent(); renderers nest.
    static void pushCurrent(Renderer& renderer);
    static void popCurrent();

    // Draws a texture region (top-left origin texel rectangle, possibly stored rotated)
    // stretched over a quad of the given size placed by a world transform.
    void drawTextureRegion(const Texture2D& texture, const Rect& region, bool rotated,
                           const Size& quadSize, const AffineTransform& world,
                           const raster::DrawOptions& options = {});
    // Draws a texture region as a nine-slice quad (cap insets as raster::drawNineSlice).
    void drawNineSlice(const Texture2D& texture, const Rect& region, bool rotated,
                       const Rect& capInsets, const Size& quadSize, const AffineTransform& world,
                       const raster::DrawOptions& options = {});
    // Fills a rectangle of the world space with a straight-alpha colour times an opacity.
    void drawSolidRect(const Rect& rect, const AffineTransform& world, Color4B color,
                       std::uint8_t opacity = 255);
    // Draws the outline of a rectangle, lineWidth units thick, inside the rectangle.
    void drawRectOutline(const Rect& rect, const AffineTransform& world, Color4B color,
                         float lineWidth = 1, std::uint8_t opacity = 255);

    // Limits drawing to the bounding box of a world-space rectangle (within the current
    // clip) until the matching popClip().
    void pushClip(const Rect& rect, const AffineTransform& world);
    void popClip();
    // True when the current clip leaves no pixel to draw.
    bool isClippedAway() const;

    // Draws textured triangles whose positions are in a world space; texel positions,
    // indices and options as raster::drawTexturedTriangles.
    void drawTexturedTriangles(const Texture2D& texture,
                               std::span<const raster::TexturedVertex> vertices,
                               std::span<const std::uint16_t> indices, const AffineTransform& world,
                               const raster::TriangleOptions& options = {});

    // The number of primitives drawn since the renderer was made.
    std::size_t getDrawCount() const { return drawCount_; }

private:
    // The transform from a world space to buffer pixels.
    AffineTransform toBuffer(const AffineTransform& world) const { return viewTransform_ * world; }

    FrameBuffer& target_;
    AffineTransform viewTransform_;
    raster::BandedFrame* frame_;
    std::optional<PixelRect> initialScissor_;
    std::vector<std::optional<PixelRect>> clipStack_;
    std::size_t drawCount_ = 0;
    // Triangle corners in buffer pixels, reused from one triangle draw to the next.
    std::vector<raster::TexturedVertex> bufferVertices_;
};

}  // namespace engine
