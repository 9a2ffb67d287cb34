// Band-parallel drawing of one frame. The frame's draws are recorded in order, each with
// the clip it was made under; draw() then cuts the buffer into horizontal bands that
// worker threads draw at the same time, every band replaying, in recorded order, the draws
// that reach its rows. Every pixel lies in exactly one band and sees the same draws in the
// same order, so the pixels are those of drawing the list on one thread, to the bit.
//
// The workers touch only the recorded draw data, the textures it names (read only) and the
// rows of their own band; they never call into the scene or the framework. The textures a
// recorded draw names must stay alive and unchanged until draw() returns. With one thread
// (the default) no worker exists and draw() runs on the caller alone.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"
#include "engine/Raster.h"
#include "engine/Texture2D.h"

namespace engine::raster {

class PLAYDOCK_API BandedFrame {
public:
    // The most threads a frame is drawn with; more are taken as this many.
    static constexpr int kMaxThreads = 16;

    // A frame drawn with `threads` threads (clamped to [1, kMaxThreads]).
    explicit BandedFrame(int threads = 1);
    // Stops and joins the workers.
    ~BandedFrame();
    BandedFrame(const BandedFrame&) = delete;
    BandedFrame& operator=(const BandedFrame&) = delete;

    // Changes the number of threads (clamped to [1, kMaxThreads]); workers start or stop
    // here, never during a draw.
    void setThreads(int threads);
    int getThreads() const { return threads_; }

    // Records a fill of the whole buffer with a straight-alpha colour (as FrameBuffer::clear:
    // no clip applies).
    void addClear(Color4B color);
    // Record the primitives of Raster.h, each limited to `clip` (a rectangle within the
    // buffer, as FrameBuffer::getDrawableRect gives it). Vertices and indices are copied.
    void addTexturedQuad(const Texture2D& texture, const Rect& textureRect, bool rotated,
                         const Size& quadSize, const AffineTransform& toBuffer,
                         const DrawOptions& options, const PixelRect& clip);
    void addNineSlice(const Texture2D& texture, const Rect& textureRect, bool rotated,
                      const Rect& capInsets, const Size& quadSize, const AffineTransform& toBuffer,
                      const DrawOptions& options, const PixelRect& clip);
    void addSolidQuad(const Size& quadSize, const AffineTransform& toBuffer, Color4B color,
                      std::uint8_t opacity, const PixelRect& clip);
    void addTexturedTriangles(const Texture2D& texture, std::span<const TexturedVertex> vertices,
                              std::span<const std::uint16_t> indices,
                              const TriangleOptions& options, const PixelRect& clip);

    // The number of draws recorded since the last draw().
    std::size_t size() const;

    // Draws everything recorded into the target, band by band on every thread, returns
    // when all bands are drawn and forgets the recorded draws (keeping their storage).
    void draw(FrameBuffer& target);

private:
    struct Draw;
    class Workers;

    // Draws the recorded draws that reach rows [bottom, top) of the target, limited to them.
    void drawBand(FrameBuffer& target, int bottom, int top) const;
    // Appends a draw with the rows it may reach: [bottom, top) within the clip.
    void record(Draw draw, double bottom, double top);
    // Records a textured quad, nine-sliced by the cap insets or plain, over the rows it covers.
    void recordTextured(bool nineSlice, const Texture2D& texture, const Rect& textureRect,
                        bool rotated, const Rect& capInsets, const Size& quadSize,
                        const AffineTransform& toBuffer, const DrawOptions& options,
                        const PixelRect& clip);

    int threads_ = 1;
    std::vector<Draw> draws_;
    std::vector<TexturedVertex> vertices_;
    std::vector<std::uint16_t> indices_;
    std::unique_ptr<Workers> workers_;
};

}  // namespace engine::raster
