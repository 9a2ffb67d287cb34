// The scene renderer: a short-lived object made for one pass over a node tree. It either
// records the pass into a draw list (the view's frame, which a backend then draws) or
// draws each primitive at once into a frame buffer with the software backend (render
// textures). Nodes hand it their world transform (node content space to scene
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

#include "engine/DrawList.h"
#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"
#include "engine/Raster.h"
#include "engine/Texture2D.h"

namespace engine {

class Node;

class PLAYDOCK_API Renderer {
public:
    // A renderer drawing into the target; viewTransform maps scene coordinates to pixels.
    explicit Renderer(FrameBuffer& target,
                      const AffineTransform& viewTransform = AffineTransform::identity());
    // A renderer recording into the list (which it does not clear) for a buffer of the
    // given size in pixels.
    Renderer(DrawList& list, int width, int height,
             const AffineTransform& viewTransform = AffineTransform::identity());
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame buffer drawn into; nullptr for a recording renderer.
    FrameBuffer* getTarget() { return target_; }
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
    // The pixels drawing may touch now: the clip, or the whole buffer.
    PixelRect drawable() const { return clip_.value_or(bounds_); }
    // Records a command; a drawing renderer draws it at once.
    void submit(DrawCommand command);
    // Records a clip change to the current clip.
    void submitClip();

    FrameBuffer* target_ = nullptr;
    // The list recorded into: the caller's, or for a drawing renderer its own one-command
    // list.
    DrawList ownList_;
    DrawList& list_;
    AffineTransform viewTransform_;
    PixelRect bounds_;
    std::optional<PixelRect> initialScissor_;
    std::optional<PixelRect> clip_;
    std::vector<std::optional<PixelRect>> clipStack_;
    std::size_t drawCount_ = 0;
    // Triangle corners in buffer pixels, reused from one triangle draw to the next.
    std::vector<raster::TexturedVertex> bufferVertices_;
};

}  // namespace engine
