// The software rasteriser's drawing primitives: textured quads (whole textures or atlas
// regions, possibly stored rotated), solid quads, alpha coverage bitmaps (glyphs) and
// nine-slice quads. Each quad lives in its own local space, origin at its bottom-left
// corner with y up, and a full affine transform maps it to frame buffer pixels. A pixel
// is drawn when its centre falls inside the quad (no edge anti-aliasing); colours blend
// source-over with premultiplied alpha. Only the transformed quad's bounding box within
// the buffer (and its scissor) is visited.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"
#include "engine/Texture2D.h"

namespace engine::raster {

// Colour and sampling settings of a textured draw.
struct PLAYDOCK_API DrawOptions {
    // Multiplies every texel's colour.
    Color3B tint = Color3B::WHITE;
    // Multiplies every texel's alpha (255 leaves it).
    std::uint8_t opacity = 255;
    // Overrides the texture's own sampling when set.
    std::optional<Sampling> sampling;
};

// An 8-bit coverage bitmap (0 = empty, 255 = fully covered), top row first.
struct PLAYDOCK_API AlphaBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;

    bool isEmpty() const { return width == 0 || height == 0; }
    // The coverage at (x, y), y counted from the top; 0 outside.
    std::uint8_t at(int x, int y) const;
};

// Draws a region of a texture stretched over a quad of the given size. The region is in
// texture pixels with the origin at the texture's top-left; its size is the unrotated
// content size. A rotated region is stored turned 90 degrees clockwise, so it occupies
// rect.size.height x rect.size.width texels from rect.origin. Sampling is clamped to the
// region, so neighbouring atlas frames never bleed in.
void drawTexturedQuad(FrameBuffer& target, const Texture2D& texture, const Rect& textureRect,
                      bool rotated, const Size& quadSize, const AffineTransform& toBuffer,
                      const DrawOptions& options = {});

// Draws a whole texture stretched over a quad of the given size.
void drawTexture(FrameBuffer& target, const Texture2D& texture, const Size& quadSize,
                 const AffineTransform& toBuffer, const DrawOptions& options = {});

// Fills a quad with a straight-alpha colour whose alpha is further scaled by the opacity.
PLAYDOCK_API void drawSolidQuad(FrameBuffer& target, const Size& quadSize,
                                const AffineTransform& toBuffer, Color4B color,
                                std::uint8_t opacity = 255);

// Draws a coverage bitmap in a colour. The bitmap's local space has one unit per bitmap
// pixel, its bottom-left corner at the origin.
PLAYDOCK_API void drawAlphaBitmap(FrameBuffer& target, const AlphaBitmap& bitmap,
                                  const AffineTransform& toBuffer, Color4B color,
                                  std::uint8_t opacity = 255,
                                  Sampling sampling = Sampling::Bilinear);

// The cap insets used when none are given: the middle third of the content both ways.
PLAYDOCK_API Rect defaultCapInsets(const Size& contentSize);

// Draws a texture region as a nine-slice quad. The cap insets are the stretchable
// centre rectangle in the region's unrotated content, origin at its top-left (x = left
// border, y = top border); an empty rectangle at the origin means defaultCapInsets.
// Corners keep their size (shrinking proportionally when the quad is smaller than two
// corners), edges stretch along one axis and the centre along both.
void drawNineSlice(FrameBuffer& target, const Texture2D& texture, const Rect& textureRect,
                   bool rotated, const Rect& capInsets, const Size& quadSize,
                   const AffineTransform& toBuffer, const DrawOptions& options = {});

// One of the textured quads a nine-slice quad is drawn as: its texture region (stored as
// the whole region is), its size and its bottom-left corner in the nine-slice quad's space.
struct NineSlicePart {
    Rect region;
    Size size;
    Vec2 offset;
};
// The parts drawNineSlice draws, in its order (bottom-left origin for the offsets); none
// for an empty region or quad.
std::vector<NineSlicePart> nineSliceParts(const Rect& textureRect, bool rotated,
                                          const Rect& capInsets, const Size& quadSize);

// Whether textured quads draw the interior of each run through vector loops (the
// default) or every pixel through the clamped scalar loop. Both give the same pixels;
// switching lets tests and benchmarks compare the two.
PLAYDOCK_API void setVectorLoopsEnabled(bool enabled);
PLAYDOCK_API bool areVectorLoopsEnabled();

// Whether the vector loops may use the processor's wider vector instructions (AVX2 on x86)
// where it has them (the default); off, they keep to the portable vector code. The
// pixels are the same either way.
PLAYDOCK_API void setWideVectorLoopsEnabled(bool enabled);

}  // namespace engine::raster

// Textured triangles (skeleton attachments) take their positions in buffer pixels and
// blend in one of four modes.
#include <span>

namespace engine::raster {

// One corner of a textured triangle: its position in frame buffer pixels (bottom-left
// origin, y up) and the texel position it shows (texture pixels, top-left origin).
struct PLAYDOCK_API TexturedVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

// How a triangle's premultiplied colours combine with the frame buffer's.
enum class Blend {
    Normal,    // source over
    Additive,  // source plus destination
    Multiply,  // source times destination, plus what the source leaves of the destination
    Screen,    // source plus what the source colour leaves of the destination
};

// Colour, sampling and blending of a triangle draw.
struct PLAYDOCK_API TriangleOptions {
    // A straight-alpha colour that multiplies every texel.
    Color4B color = Color4B::WHITE;
    Sampling sampling = Sampling::Bilinear;
    Blend blend = Blend::Normal;
    // The texels sampling may read (top-left origin), intersected with the texture; an
    // empty rectangle means the whole texture.
    Rect texels;
};

// Draws textured triangles, three indices into the vertices per triangle (incomplete
// triples and indices past the vertices are skipped). A pixel is drawn when its centre
// falls inside a triangle; triangles that share an edge never both draw a pixel on it.
// Texels are sampled bilinearly or nearest, clamped to the allowed texels.
void drawTexturedTriangles(FrameBuffer& target, const Texture2D& texture,
                           std::span<const TexturedVertex> vertices,
                           std::span<const std::uint16_t> indices,
                           const TriangleOptions& options = {});

}  // namespace engine::raster
