// Textured triangles for the software rasteriser. Each triangle's buffer-to-texel map is
// affine, so within a row the texel position advances by a constant 16.16 fixed-point
// step. Rows are cut by the triangle's edges at the pixel centres' height; an edge's x is
// always computed from its lower end, so two triangles sharing an edge split its pixels
// exactly. Sampling clamps to the allowed texels, so no read leaves the texture.
#include <algorithm>
#include <cmath>

#include "PixelOps.h"
#include "RasterClip.h"
#include "engine/Raster.h"

namespace engine::raster {

namespace {

// One texel is 65536 in 16.16 fixed point, so 1.5 texels become 98304 and a step of -0.25 becomes
// -16384.
constexpr double kFixedScale = 65536.0;
// This is 2^40, so the largest scaled magnitude is 2^56, which leaves seven bits below the sign
// bit for the steps added along a row.
constexpr double kFixedLimit = 1099511627776.0;

// A coordinate in 16.16 fixed point, kept well inside 64 bits.
std::int64_t toFixed(double value) {
    // Clamping comes before scaling and rounding because llround has no defined result for a value
    // its return type cannot hold.
    return std::llround(std::clamp(value, -kFixedLimit, kFixedLimit) * kFixedScale);
}

// Inclusive texel index limits.
struct Limits {
    // Both ends are inclusive, so a full 8-texel-wide texture has maxX 7. The zeros are
    // placeholders until texelLimits fills them in.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

using pixel::BilinearTap;
using pixel::bilinearTap;
using pixel::nearestIndex;

// Per-channel factors (0..256) that multiply premultiplied texels by a straight colour.
struct ColorFactors {
    std::uint32_t red, green, blue, alpha;

    // Adding the top bit stretches alpha from 0..255 to 0..256, so full alpha becomes 256 and the
    // later shift by 8 leaves a channel unchanged. An alpha of 128 becomes 129 and 127 stays 127.
    // The member initialiser sets alpha first because the three colour factors are derived from
    // it.
    explicit ColorFactors(Color4B color) : alpha(color.a + (color.a >> 7u)) {
        // Colour is scaled by alpha here because the texels are premultiplied. Red 255 with alpha
        // factor 129 gives (32895 + 127) / 255 = 129, so a colour factor never exceeds the alpha
        // factor and tinted texels stay premultiplied.
        red = (color.r * alpha + 127) / 255;
        green = (color.g * alpha + 127) / 255;
        blue = (color.b * alpha + 127) / 255;
    }

    // True just for opaque white, the one colour that leaves texels as they are;
    // drawTexturedTriangles then picks the shader without the tint step.
    bool isIdentity() const { return red == 256 && green == 256 && blue == 256 && alpha == 256; }

    std::uint32_t apply(std::uint32_t pixel) const {
        // The largest product is 255 * 256, which shifts down to 255, so no channel needs a clamp.
        // The fraction is dropped, not rounded.
        return packPixel(((pixel & 0xFF) * red) >> 8, (((pixel >> 8) & 0xFF) * green) >> 8,
                         (((pixel >> 16) & 0xFF) * blue) >> 8, ((pixel >> 24) * alpha) >> 8);
    }
};

// One channel of a pixel.
constexpr std::uint32_t channel(std::uint32_t pixel, int index) {
    // Index 0 is the lowest byte and index 3 is alpha in the top byte.
    return (pixel >> (8 * index)) & 0xFF;
}

// Combines a premultiplied source with a destination pixel in a blend mode.
template <Blend blend>
std::uint32_t combine(std::uint32_t destination, std::uint32_t source) {
    if constexpr (blend == Blend::Normal) {
        return pixel::blendOver(destination, source);
    } else {
        std::uint32_t result = 0;
        const std::uint32_t sourceAlpha = source >> 24;
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t s = channel(source, i);
            const std::uint32_t d = channel(destination, i);
            std::uint32_t value;
            if constexpr (blend == Blend::Additive) {
                // Alpha is added like the colours and saturates too: 200 + 100 is held at 255 so
                // the carry cannot reach the next byte.
                value = std::min<std::uint32_t>(255, s + d);
            } else if constexpr (blend == Blend::Multiply) {
                // The second term keeps the destination where the source is transparent. With s =
                // 51, source alpha 51 and d = 100 the terms are 20 and 80, so premultiplied white
                // leaves 100 as it was. In the alpha channel s equals the source alpha, so the
                // destination's alpha is kept.
                value = std::min<std::uint32_t>(
                    255, pixel::divideBy255(s * d) + pixel::divideBy255(d * (255 - sourceAlpha)));
            } else {
                // Screen weights the destination by the channel's own inverse, not the source
                // alpha: s = 51 over d = 100 gives 51 + 80 = 131.
                value = std::min<std::uint32_t>(255, s + pixel::divideBy255(d * (255 - s)));
            }
            result |= value << (8 * i);
        }
        return result;
    }
}

// Everything one triangle's rows need.
struct Shading {
    // Borrowed from the texture, so the texture's pixels must stay in place until the draw
    // returns.
    const std::uint32_t* texels;
    // Counted in texels, not bytes, from one row to the row below.
    std::size_t stride;
    Limits limits;
    ColorFactors factors;
};

// Blends four premultiplied texels over four buffer pixels, source over.
inline void blendFourOver(std::uint32_t* pixels, pixel::PixelQuad texels) {
    // Four empty texels would leave the buffer unchanged, so the destination is neither read nor
    // written.
    if ((texels[0] | texels[1] | texels[2] | texels[3]) == 0) {
        return;
    }
    // The AND of the top bytes is 255 only when all four alphas are 255; the texels then replace
    // the destination without reading it.
    if (((texels[0] & texels[1] & texels[2] & texels[3]) >> 24) == 255) {
        pixel::storeQuad(pixels, texels);
        return;
    }
    // Channels are widened to make room for the products, so the four pixels are blended as a low
    // and a high pair and then packed back in order.
    const pixel::PixelQuad destination = pixel::loadQuad(pixels);
    pixel::storeQuad(
        pixels, pixel::narrowPairs(
                    pixel::blendOverPair(pixel::widenLow(destination), pixel::widenLow(texels)),
                    pixel::blendOverPair(pixel::widenHigh(destination), pixel::widenHigh(texels))));
}

// Samples, colours and blends one run of a row; source-over runs blend four pixels at a
// time in vector lanes.
template <Sampling sampling, Blend blend, bool tinted>
void shadeRun(std::uint32_t* row, int begin, int end, std::int64_t u, std::int64_t v,
              std::int64_t stepU, std::int64_t stepV, const Shading& shading) {
    const Limits& limits = shading.limits;
    const auto at = [&shading](int x, int y) {
        return shading.texels[static_cast<std::size_t>(y) * shading.stride + x];
    };
    // Each call yields the texel for one pixel and moves u and v on by one step. The step is taken
    // before any return, so a transparent texel still advances the run; the callers must therefore
    // call it exactly once per pixel, from left to right.
    const auto next = [&]() -> std::uint32_t {
        const std::int64_t sampleU = u;
        const std::int64_t sampleV = v;
        u += stepU;
        v += stepV;
        std::uint32_t texel;
        if constexpr (sampling == Sampling::Nearest) {
            texel = at(nearestIndex(sampleU, limits.minX, limits.maxX),
                       nearestIndex(sampleV, limits.minY, limits.maxY));
        } else {
            const BilinearTap tapX = bilinearTap(sampleU, limits.minX, limits.maxX);
            const BilinearTap tapY = bilinearTap(sampleV, limits.minY, limits.maxY);
            const std::uint32_t topLeft = at(tapX.first, tapY.first);
            const std::uint32_t topRight = at(tapX.second, tapY.first);
            const std::uint32_t bottomLeft = at(tapX.first, tapY.second);
            const std::uint32_t bottomRight = at(tapX.second, tapY.second);
            // A mix of four empty texels is empty whatever the weights, so both the mix and the
            // tint are skipped.
            if ((topLeft | topRight | bottomLeft | bottomRight) == 0) {
                return 0;
            }
            texel = pixel::mixFourPixels(topLeft, topRight, bottomLeft, bottomRight, tapX.weight,
                                         tapY.weight);
        }
        if constexpr (tinted) {
            texel = shading.factors.apply(texel);
        }
        return texel;
    };
    // Shared by both loops: a Normal run of 10 pixels takes two groups of four, and the loop below
    // finishes the last 2. Other blend modes go through the second loop alone.
    int x = begin;
    if constexpr (blend == Blend::Normal) {
        for (; x + 4 <= end; x += 4) {
            const std::uint32_t first = next();
            const std::uint32_t second = next();
            const std::uint32_t third = next();
            const std::uint32_t fourth = next();
            blendFourOver(row + x, pixel::PixelQuad{first, second, third, fourth});
        }
    }
    for (; x < end; ++x) {
        const std::uint32_t texel = next();
        // A zero texel leaves the destination unchanged in all four blend modes, so skipping it
        // alters no pixel.
        if (texel != 0) {
            row[x] = combine<blend>(row[x], texel);
        }
    }
}

// The run shader specialised for a draw's sampling, blend mode and colour.
using RunShader = void (*)(std::uint32_t*, int, int, std::int64_t, std::int64_t, std::int64_t,
                           std::int64_t, const Shading&);

template <Sampling sampling, Blend blend>
RunShader pickTint(bool tinted) {
    return tinted ? &shadeRun<sampling, blend, true> : &shadeRun<sampling, blend, false>;
}

// Together the pick functions turn runtime options into template arguments, giving 2 samplings x 4
// blends x 2 tints = 16 shaders. The choice is made once per draw, so the pixel loops never test
// the mode.
template <Sampling sampling>
RunShader pickBlend(Blend blend, bool tinted) {
    switch (blend) {
        case Blend::Additive:
            return pickTint<sampling, Blend::Additive>(tinted);
        case Blend::Multiply:
            return pickTint<sampling, Blend::Multiply>(tinted);
        case Blend::Screen:
            return pickTint<sampling, Blend::Screen>(tinted);
        // Normal leaves the switch for the final return, which also serves a value that matches no
        // case.
        case Blend::Normal:
            break;
    }
    return pickTint<sampling, Blend::Normal>(tinted);
}

RunShader pickShader(Sampling sampling, Blend blend, bool tinted) {
    return sampling == Sampling::Nearest ? pickBlend<Sampling::Nearest>(blend, tinted)
                                         : pickBlend<Sampling::Bilinear>(blend, tinted);
}

// The texels a draw may read: the allowed rectangle within the texture; false when none.
bool texelLimits(const Rect& allowed, const Texture2D& texture, Limits& limits) {
    const int width = texture.getPixelsWide();
    const int height = texture.getPixelsHigh();
    // An empty allowed rectangle means no restriction, so the whole texture may be read.
    if (allowed.size.width <= 0 || allowed.size.height <= 0) {
        limits = {0, 0, width - 1, height - 1};
        return width > 0 && height > 0;
    }
    // Edges are widened outward to whole texels and then cut to the texture: a rectangle from x =
    // 1.5 to 3.5 allows columns 1 to 3. Working in doubles keeps huge coordinates away from the
    // int casts until they have been cut.
    const double left = std::max(0.0, std::floor(double{allowed.getMinX()}));
    const double top = std::max(0.0, std::floor(double{allowed.getMinY()}));
    const double right = std::min<double>(width, std::ceil(double{allowed.getMaxX()}));
    const double bottom = std::min<double>(height, std::ceil(double{allowed.getMaxY()}));
    // A rectangle wholly beside the texture ends up here, for example left 10 against a right edge
    // cut to width 8.
    if (!(left < right) || !(top < bottom)) {
        return false;
    }
    limits = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right) - 1,
              static_cast<int>(bottom) - 1};
    return true;
}

// An edge from its lower end to its upper end.
struct Edge {
    double x0, y0, x1, y1;

    Edge(const TexturedVertex& a, const TexturedVertex& b) {
        // Ordering the ends by y, then x, makes the result independent of the direction in which a
        // triangle lists the edge. Both neighbours then run identical arithmetic in xAt and get
        // the same crossing.
        const bool aFirst = a.y < b.y || (a.y == b.y && a.x < b.x);
        const TexturedVertex& low = aFirst ? a : b;
        const TexturedVertex& high = aFirst ? b : a;
        x0 = low.x, y0 = low.y, x1 = high.x, y1 = high.y;
    }

    // True when the edge spans a height, lower end included, upper end excluded.
    bool spans(double y) const { return y >= y0 && y < y1; }
    // Call only for a height that spans() accepts: that implies y1 > y0, so a horizontal edge
    // never reaches the division.
    double xAt(double y) const { return x0 + (y - y0) * (x1 - x0) / (y1 - y0); }
};

// Draws one triangle.
void drawTriangle(FrameBuffer& target, const TexturedVertex& a, const TexturedVertex& b,
                  const TexturedVertex& c, const Shading& shading, RunShader shade) {
    // Infinities and NaNs would spread through the gradients and row bounds into the integer
    // casts, so one bad corner drops the triangle.
    for (const TexturedVertex* corner : {&a, &b, &c}) {
        if (!std::isfinite(corner->x) || !std::isfinite(corner->y) || !std::isfinite(corner->u) ||
            !std::isfinite(corner->v)) {
            return;
        }
    }
    // Twice the signed area. The sign follows the winding and cancels in the gradients, so
    // triangles of either winding are drawn.
    const double area =
        (double{b.x} - a.x) * (double{c.y} - a.y) - (double{c.x} - a.x) * (double{b.y} - a.y);
    if (std::fabs(area) < 1e-9) {
        return;
    }
    // Solves the plane through three corner values for its change per pixel along x and y. For
    // corners (0,0), (4,0), (0,4) with values 0, 8, 0 the area is 16, giving perX = 8 * 4 / 16 = 2
    // and perY = 0.
    const auto gradient = [&](double q0, double q1, double q2, double& perX, double& perY) {
        perX = ((q1 - q0) * (double{c.y} - a.y) - (q2 - q0) * (double{b.y} - a.y)) / area;
        perY = ((q2 - q0) * (double{b.x} - a.x) - (q1 - q0) * (double{c.x} - a.x)) / area;
    };
    double uPerX, uPerY, vPerX, vPerY;
    gradient(a.u, b.u, c.u, uPerX, uPerY);
    gradient(a.v, b.v, c.v, vPerX, vPerY);
    // Texel position extrapolated to buffer point (0,0). Each row derives its start from this, so
    // rounding in the fixed-point steps does not build up from row to row.
    const double uAtOrigin = a.u - uPerX * a.x - uPerY * a.y;
    const double vAtOrigin = a.v - vPerX * a.x - vPerY * a.y;

    const PixelRect clip = drawableRectOf(target);
    const double lowest = std::min({double{a.y}, double{b.y}, double{c.y}});
    const double highest = std::max({double{a.y}, double{b.y}, double{c.y}});
    // A row belongs to the triangle when its centre lies in [lowest, highest). From 2.0 to 5.5
    // that gives rows 2 to 4: row 5 has its centre exactly at 5.5 and is left to a triangle below.
    const double firstRow = std::max<double>(clip.y, std::ceil(lowest - 0.5));
    const double endRow = std::min<double>(clip.y + clip.height, std::ceil(highest - 0.5));
    const Edge edges[3] = {Edge(a, b), Edge(b, c), Edge(c, a)};
    const std::int64_t stepU = toFixed(uPerX);
    const std::int64_t stepV = toFixed(vPerX);
    for (double rowY = firstRow; rowY < endRow; ++rowY) {
        const double centreY = rowY + 0.5;
        double left = 0;
        double right = 0;
        int crossings = 0;
        for (const Edge& edge : edges) {
            if (edge.spans(centreY)) {
                const double x = edge.xAt(centreY);
                left = crossings == 0 ? x : std::min(left, x);
                right = crossings == 0 ? x : std::max(right, x);
                ++crossings;
            }
        }
        // A row through the triangle has two crossings. Because spans() leaves out the upper end,
        // a centre level with the middle corner counts for one of the two edges meeting there, not
        // both.
        if (crossings < 2) {
            continue;
        }
        // Columns follow the same centre rule: a span from 1.2 to 4.5 covers columns 1 to 3, and
        // column 4, centred on 4.5, goes to the neighbour on the right.
        const double begin = std::max<double>(clip.x, std::ceil(left - 0.5));
        const double end = std::min<double>(clip.x + clip.width, std::ceil(right - 0.5));
        if (!(begin < end)) {
            continue;
        }
        // Sampling starts at the centre of the first pixel left after clipping, so a clip that
        // cuts the left side does not shift the texture.
        const double centreX = begin + 0.5;
        shade(target.rowAt(static_cast<int>(rowY)), static_cast<int>(begin), static_cast<int>(end),
              toFixed(uAtOrigin + uPerX * centreX + uPerY * centreY),
              toFixed(vAtOrigin + vPerX * centreX + vPerY * centreY), stepU, stepV, shading);
    }
}

}  // namespace

void drawTexturedTriangles(FrameBuffer& target, const Texture2D& texture,
                           std::span<const TexturedVertex> vertices,
                           std::span<const std::uint16_t> indices, const TriangleOptions& options) {
    Limits limits;
    // texelLimits stands last because it also fills in limits, which are used only when it returns
    // true.
    if (options.color.a == 0 || texture.getPixels().empty() || target.isEmpty() ||
        !texelLimits(options.texels, texture, limits)) {
        return;
    }
    const Shading shading{texture.getPixels().data(),
                          static_cast<std::size_t>(texture.getPixelsWide()), limits,
                          ColorFactors(options.color)};
    const RunShader shade =
        pickShader(options.sampling, options.blend, !shading.factors.isIdentity());
    // Indices left over after the last full triple are ignored: 7 indices draw two triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::size_t first = indices[i];
        const std::size_t second = indices[i + 1];
        const std::size_t third = indices[i + 2];
        // An index past the vertices drops its own triangle, and the rest of the list is still
        // drawn.
        if (first >= vertices.size() || second >= vertices.size() || third >= vertices.size()) {
            continue;
        }
        drawTriangle(target, vertices[first], vertices[second], vertices[third], shading, shade);
    }
}

}  // namespace engine::raster
