// The software rasteriser. Every primitive works the same way: the quad's local space
// is mapped to a source space (texels of a texture region, pixels of a coverage bitmap),
// the buffer-to-source map is the composition of that with the inverse of the quad's
// transform, and each buffer row inside the transformed bounding box is cut down to the
// run of pixels whose centres fall inside the quad. Within a run the source coordinates
// advance by a constant 16.16 fixed-point step; sampling clamps them to the source
// region, so no read ever leaves the texture whatever the transform.
//
// Textured runs take a faster road through their interior: the pixels whose samples all
// lie inside the region are found in advance (the coordinates are linear along the run),
// read without clamping, and blended four at a time in vector lanes. The clamped loop
// still draws the ends of each run, and both roads give the same pixels to the bit.
#include "engine/Raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "PixelOps.h"

namespace engine::raster {

namespace {

constexpr double kFixedScale = 65536.0;
// Source coordinates are clamped to +-2^31 texels, so a fixed-point coordinate stays
// within 2^47 and a run of up to Image::kMaxDimension steps never leaves 64 bits.
constexpr double kFixedLimit = 2147483648.0;

// The vector lanes take the bytes of a packed pixel in memory order.
static_assert(std::endian::native == std::endian::little);

// Whether textured runs may take the vector road through their interior.
bool& vectorLoopsEnabled() {
    static bool enabled = true;
    return enabled;
}

// A 2D affine map in double precision: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// The part of a source a region covers, half-open: [minX, maxX) x [minY, maxY).
struct SourceBounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// One run of pixels on a buffer row: [begin, end), with the 16.16 source coordinates of
// the first pixel's centre and their step from one pixel to the next.
struct Span {
    int y = 0;
    int begin = 0;
    int end = 0;
    std::int64_t sourceX = 0;
    std::int64_t sourceY = 0;
    std::int64_t stepX = 0;
    std::int64_t stepY = 0;
};

// The composition: applies `first`, then `second`.
Affine compose(const Affine& second, const Affine& first) {
    return {second.a * first.a + second.c * first.b,
            second.b * first.a + second.d * first.b,
            second.a * first.c + second.c * first.d,
            second.b * first.c + second.d * first.d,
            second.a * first.tx + second.c * first.ty + second.tx,
            second.b * first.tx + second.d * first.ty + second.ty};
}

// The inverse of a transform, or nullopt when it collapses the plane or is not finite.
std::optional<Affine> invert(const AffineTransform& t) {
    const double determinant = double{t.a} * t.d - double{t.b} * t.c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < 1e-12) {
        return std::nullopt;
    }
    const double inv = 1.0 / determinant;
    return Affine{t.d * inv,
                  -t.b * inv,
                  -t.c * inv,
                  t.a * inv,
                  (double{t.c} * t.ty - double{t.d} * t.tx) * inv,
                  (double{t.b} * t.tx - double{t.a} * t.ty) * inv};
}

// True when every coefficient is a finite number.
bool isFinite(const Affine& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Narrows [from, to) to the x where slope * x + offset lies in [low, high); false when
// nothing is left.
[[gnu::always_inline]] inline bool narrow(double slope, double offset, double low, double high,
                                          double& from, double& to) {
    if (std::fabs(slope) < 1e-12) {
        return offset >= low && offset < high && from < to;
    }
    const double first = (low - offset) / slope;
    const double second = (high - offset) / slope;
    from = std::max(from, std::min(first, second));
    to = std::min(to, std::max(first, second));
    return from < to;
}

// A coordinate in 16.16 fixed point, rounded half away from zero (as llround does; the
// sum with one half is exact at these magnitudes).
std::int64_t toFixed(double value) {
    const double scaled = std::clamp(value, -kFixedLimit, kFixedLimit) * kFixedScale;
    return scaled >= 0 ? static_cast<std::int64_t>(scaled + 0.5)
                       : -static_cast<std::int64_t>(0.5 - scaled);
}

// The map from a quad's local space (bottom-left origin, y up) to a source region given
// with a top-left origin, optionally stored turned 90 degrees clockwise.
Affine localToRegion(const Rect& region, bool rotated, const Size& quadSize) {
    const double scaleX = region.size.width / quadSize.width;
    const double scaleY = region.size.height / quadSize.height;
    if (rotated) {
        return {0, scaleX, scaleY, 0, region.origin.x, region.origin.y};
    }
    return {scaleX, 0, 0, -scaleY, region.origin.x, double{region.origin.y} + region.size.height};
}

// The part of a source of the given size that a region covers.
SourceBounds regionBounds(const Rect& region, bool rotated, int sourceWidth, int sourceHeight) {
    const double width = rotated ? region.size.height : region.size.width;
    const double height = rotated ? region.size.width : region.size.height;
    return {std::max(0.0, double{region.origin.x}), std::max(0.0, double{region.origin.y}),
            std::min<double>(sourceWidth, region.origin.x + width),
            std::min<double>(sourceHeight, region.origin.y + height)};
}

// Calls `row` with every run of buffer pixels whose centres fall inside the quad, that
// is whose local coordinates lie in [0, width) x [0, height). Coverage depends on the
// quad and its transform only, never on the source it is filled from.
template <typename RowFunction>
void forEachSpan(const FrameBuffer& target, const Size& quadSize, const AffineTransform& toBuffer,
                 const Affine& localToSource, RowFunction&& row) {
    if (!(quadSize.width > 0 && quadSize.height > 0)) {
        return;
    }
    const std::optional<Affine> toLocal = invert(toBuffer);
    if (!toLocal) {
        return;
    }
    const Affine toSource = compose(localToSource, *toLocal);
    if (!isFinite(*toLocal) || !isFinite(toSource)) {
        return;
    }
    const PixelRect clip = target.getDrawableRect();
    const Rect box = toBuffer.apply(Rect(0, 0, quadSize.width, quadSize.height));
    const double left = std::max<double>(clip.x, std::floor(box.getMinX()));
    const double right = std::min<double>(clip.x + clip.width, std::ceil(box.getMaxX()));
    const double bottom = std::max<double>(clip.y, std::floor(box.getMinY()));
    const double top = std::min<double>(clip.y + clip.height, std::ceil(box.getMaxY()));
    if (!(left < right) || !(bottom < top)) {
        return;
    }
    for (int y = static_cast<int>(bottom); y < static_cast<int>(top); ++y) {
        const double centreY = y + 0.5;
        double from = -std::numeric_limits<double>::infinity();
        double to = std::numeric_limits<double>::infinity();
        if (!narrow(toLocal->a, toLocal->c * centreY + toLocal->tx, 0, quadSize.width, from, to) ||
            !narrow(toLocal->b, toLocal->d * centreY + toLocal->ty, 0, quadSize.height, from, to)) {
            continue;
        }
        const double begin = std::max(left, std::ceil(from - 0.5));
        const double end = std::min(right, std::ceil(to - 0.5));
        if (!(begin < end)) {
            continue;
        }
        const double centreX = begin + 0.5;
        row(Span{y, static_cast<int>(begin), static_cast<int>(end),
                 toFixed(toSource.a * centreX + toSource.c * centreY + toSource.tx),
                 toFixed(toSource.b * centreX + toSource.d * centreY + toSource.ty),
                 toFixed(toSource.a), toFixed(toSource.b)});
    }
}

// Inclusive texel index limits that sampling is clamped to.
struct SampleLimits {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The texels a region may sample, clamped to the source; nullopt when none are left.
std::optional<SampleLimits> sampleLimits(const SourceBounds& bounds) {
    if (!(bounds.minX < bounds.maxX) || !(bounds.minY < bounds.maxY)) {
        return std::nullopt;
    }
    return SampleLimits{
        static_cast<int>(std::floor(bounds.minX)), static_cast<int>(std::floor(bounds.minY)),
        static_cast<int>(std::ceil(bounds.maxX)) - 1, static_cast<int>(std::ceil(bounds.maxY)) - 1};
}

// The texel index under a 16.16 coordinate, clamped.
inline int nearestIndex(std::int64_t coordinate, int low, int high) {
    return static_cast<int>(std::clamp<std::int64_t>(coordinate >> 16, low, high));
}

// The two texel indices around a 16.16 coordinate (texel centres at +0.5) and the
// weight of the second, 0..255.
struct BilinearTap {
    int first;
    int second;
    std::uint32_t weight;
};

// The bilinear taps of a 16.16 coordinate, clamped to [low, high].
inline BilinearTap bilinearTap(std::int64_t coordinate, int low, int high) {
    const std::int64_t shifted = coordinate - 32768;
    const std::int64_t index = shifted >> 16;
    return {static_cast<int>(std::clamp<std::int64_t>(index, low, high)),
            static_cast<int>(std::clamp<std::int64_t>(index + 1, low, high)),
            static_cast<std::uint32_t>((shifted >> 8) & 0xFF)};
}

// How texel colours are scaled before blending.
enum class Modulation { None, Opacity, Tint };

// The per-channel factors (0..256) of a tint and an opacity.
struct Modulator {
    std::uint32_t red = 256, green = 256, blue = 256, alpha = 256;
    // The same factors in the order of a pixel's channels, for two pixels.
    pixel::ChannelPair factors{};

    // The factors that scale a texel by the tint and the opacity (255 -> 256).
    Modulator(const Color3B& tint, std::uint8_t opacity) : alpha(opacity + (opacity >> 7u)) {
        red = (tint.r * alpha + 127) / 255;
        green = (tint.g * alpha + 127) / 255;
        blue = (tint.b * alpha + 127) / 255;
        for (int channel = 0; channel < 8; channel += 4) {
            factors[channel] = static_cast<std::uint16_t>(red);
            factors[channel + 1] = static_cast<std::uint16_t>(green);
            factors[channel + 2] = static_cast<std::uint16_t>(blue);
            factors[channel + 3] = static_cast<std::uint16_t>(alpha);
        }
    }

    // The cheapest modulation that gives the same result.
    Modulation kind() const {
        if (red == alpha && green == alpha && blue == alpha) {
            return alpha == 256 ? Modulation::None : Modulation::Opacity;
        }
        return Modulation::Tint;
    }

    // Scales a premultiplied texel; colour factors never exceed the alpha factor, so the
    // result stays premultiplied.
    template <Modulation kind>
    std::uint32_t apply(std::uint32_t pixel) const {
        if constexpr (kind == Modulation::None) {
            return pixel;
        } else if constexpr (kind == Modulation::Opacity) {
            return pixel::scalePixel(pixel, alpha);
        } else {
            return packPixel(((pixel & 0xFF) * red) >> 8, (((pixel >> 8) & 0xFF) * green) >> 8,
                             (((pixel >> 16) & 0xFF) * blue) >> 8, ((pixel >> 24) * alpha) >> 8);
        }
    }
};

// A texture's pixels as the sampler reads them.
struct TexelSource {
    const std::uint32_t* pixels;
    std::size_t stride;
    SampleLimits limits;

    // The texel at (x, y), both within the limits.
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * stride + x];
    }
};

// Samples, modulates and blends the texels of one run of pixels.
template <Sampling sampling, Modulation modulation>
void shadeTextureSpan(FrameBuffer& target, const Span& span, const TexelSource& source,
                      const Modulator& modulator) {
    std::uint32_t* row = target.rowAt(span.y);
    const SampleLimits& limits = source.limits;
    std::int64_t sourceX = span.sourceX;
    std::int64_t sourceY = span.sourceY;
    for (int x = span.begin; x < span.end; ++x, sourceX += span.stepX, sourceY += span.stepY) {
        std::uint32_t texel;
        if constexpr (sampling == Sampling::Nearest) {
            texel = source.at(nearestIndex(sourceX, limits.minX, limits.maxX),
                              nearestIndex(sourceY, limits.minY, limits.maxY));
        } else {
            const BilinearTap tapX = bilinearTap(sourceX, limits.minX, limits.maxX);
            const BilinearTap tapY = bilinearTap(sourceY, limits.minY, limits.maxY);
            const std::uint32_t topLeft = source.at(tapX.first, tapY.first);
            const std::uint32_t topRight = source.at(tapX.second, tapY.first);
            const std::uint32_t bottomLeft = source.at(tapX.first, tapY.second);
            const std::uint32_t bottomRight = source.at(tapX.second, tapY.second);
            if ((topLeft | topRight | bottomLeft | bottomRight) == 0) {
                continue;
            }
            texel = pixel::mixFourPixels(topLeft, topRight, bottomLeft, bottomRight, tapX.weight,
                                         tapY.weight);
        }
        row[x] = pixel::blendOver(row[x], modulator.apply<modulation>(texel));
    }
}

// Floor division by a positive divisor.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// A half-open range of pixel positions.
struct PixelRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// The steps i >= 0 at which start + i * step lies in [low, high); `end` may lie beyond the
// run and `begin` beyond `end` when there are none.
PixelRange stepsWithin(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high) {
    if (step == 0) {
        return start >= low && start < high
                   ? PixelRange{0, std::numeric_limits<std::int64_t>::max()}
                   : PixelRange{};
    }
    if (step > 0) {
        return {std::max<std::int64_t>(0, -floorDivide(start - low, step)),
                -floorDivide(start - high, step)};
    }
    return {std::max<std::int64_t>(0, floorDivide(start - high, -step) + 1),
            floorDivide(start - low, -step) + 1};
}

// The 16.16 coordinates [low, high) along one axis whose samples need no clamping.
template <Sampling sampling>
PixelRange unclampedCoordinates(int low, int high) {
    const std::int64_t first = std::int64_t{low} << 16;
    if constexpr (sampling == Sampling::Nearest) {
        return {first, (std::int64_t{high} + 1) << 16};
    } else {
        return {first + 32768, (std::int64_t{high} << 16) + 32768};
    }
}

// The part of a run whose samples need no clamping, as buffer x positions.
template <Sampling sampling>
PixelRange unclampedPart(const Span& span, const SampleLimits& limits) {
    const PixelRange acrossX = unclampedCoordinates<sampling>(limits.minX, limits.maxX);
    const PixelRange acrossY = unclampedCoordinates<sampling>(limits.minY, limits.maxY);
    const PixelRange alongX = stepsWithin(span.sourceX, span.stepX, acrossX.begin, acrossX.end);
    const PixelRange alongY = stepsWithin(span.sourceY, span.stepY, acrossY.begin, acrossY.end);
    const std::int64_t length = span.end - span.begin;
    const std::int64_t first = std::min(std::max(alongX.begin, alongY.begin), length);
    const std::int64_t last =
        std::clamp<std::int64_t>(std::min(alongX.end, alongY.end), first, length);
    return {span.begin + first, span.begin + last};
}

// The pixels [begin, end) of a run, with their first source coordinates.
Span partOf(const Span& span, std::int64_t begin, std::int64_t end) {
    const std::int64_t skipped = begin - span.begin;
    return {span.y,
            static_cast<int>(begin),
            static_cast<int>(end),
            span.sourceX + skipped * span.stepX,
            span.sourceY + skipped * span.stepY,
            span.stepX,
            span.stepY};
}

// The source row a 16.16 y samples first (the upper row of a bilinear block), unclamped.
template <Sampling sampling>
const std::uint32_t* sourceRowUnder(const TexelSource& source, std::int64_t sourceY) {
    const std::int64_t shifted = sampling == Sampling::Nearest ? sourceY : sourceY - 32768;
    return source.pixels + static_cast<std::size_t>(shifted >> 16) * source.stride;
}

// The bilinear weight of the second texel under a 16.16 coordinate, 0..255.
std::uint32_t secondWeightUnder(std::int64_t coordinate) {
    return static_cast<std::uint32_t>(((coordinate - 32768) >> 8) & 0xFF);
}

// The texel under a 16.16 x on a source row (nearest), or the mix of the block whose
// upper row is `row` by its weights (bilinear); no clamping.
template <Sampling sampling>
[[gnu::always_inline]] inline std::uint32_t sampleOnRow(const std::uint32_t* row,
                                                        std::size_t stride, std::int64_t sourceX,
                                                        std::uint32_t weightX,
                                                        std::uint32_t weightY) {
    if constexpr (sampling == Sampling::Nearest) {
        return row[static_cast<std::size_t>(sourceX >> 16)];
    } else {
        const std::uint32_t* top = row + static_cast<std::size_t>((sourceX - 32768) >> 16);
        std::uint64_t topPair;
        std::uint64_t bottomPair;
        std::memcpy(&topPair, top, sizeof topPair);
        std::memcpy(&bottomPair, top + stride, sizeof bottomPair);
        // A block of four equal texels mixes to that texel whatever the weights.
        if (topPair == bottomPair && static_cast<std::uint32_t>(topPair) == (topPair >> 32)) {
            return static_cast<std::uint32_t>(topPair);
        }
        return pixel::mixBlock(pixel::widenPair(topPair), pixel::widenPair(bottomPair), weightX,
                               weightY);
    }
}

// Modulates four texels and blends them over four buffer pixels.
template <Modulation modulation>
[[gnu::always_inline]] inline void blendFourTexels(std::uint32_t* pixels, std::uint32_t first,
                                                   std::uint32_t second, std::uint32_t third,
                                                   std::uint32_t fourth,
                                                   const Modulator& modulator) {
    if ((first | second | third | fourth) == 0) {
        return;
    }
    if constexpr (modulation == Modulation::None) {
        if (((first & second & third & fourth) >> 24) == 255) {
            pixels[0] = first;
            pixels[1] = second;
            pixels[2] = third;
            pixels[3] = fourth;
            return;
        }
    }
    const pixel::PixelQuad texels = {first, second, third, fourth};
    pixel::ChannelPair low = pixel::widenLow(texels);
    pixel::ChannelPair high = pixel::widenHigh(texels);
    if constexpr (modulation != Modulation::None) {
        low = pixel::scaleChannels(low, modulator.factors);
        high = pixel::scaleChannels(high, modulator.factors);
    }
    const pixel::PixelQuad destination = pixel::loadQuad(pixels);
    pixel::storeQuad(pixels,
                     pixel::narrowPairs(pixel::blendOverPair(pixel::widenLow(destination), low),
                                        pixel::blendOverPair(pixel::widenHigh(destination), high)));
}

// The shapes of runs whose sampling can be simplified: any run; a level run, whose source
// y does not change along it; a level run that also steps exactly one texel per pixel,
// so its horizontal weight does not change either.
enum class RunShape { Any, Level, LevelUnitStep };

// shadeTextureSpan for a run whose samples need no clamping, four pixels at a time, with
// what the run's shape keeps constant found once.
template <Sampling sampling, Modulation modulation, RunShape shape>
void shadeUnclampedSpan(FrameBuffer& target, const Span& span, const TexelSource& source,
                        const Modulator& modulator) {
    std::uint32_t* row = target.rowAt(span.y);
    std::int64_t sourceX = span.sourceX;
    std::int64_t sourceY = span.sourceY;
    const std::uint32_t* levelRow = sourceRowUnder<sampling>(source, sourceY);
    const std::uint32_t levelWeightX = secondWeightUnder(sourceX);
    const std::uint32_t levelWeightY = secondWeightUnder(sourceY);
    const auto next = [&] {
        std::uint32_t texel;
        if constexpr (shape == RunShape::LevelUnitStep) {
            texel =
                sampleOnRow<sampling>(levelRow, source.stride, sourceX, levelWeightX, levelWeightY);
        } else if constexpr (shape == RunShape::Level) {
            texel = sampleOnRow<sampling>(levelRow, source.stride, sourceX,
                                          secondWeightUnder(sourceX), levelWeightY);
        } else {
            texel = sampleOnRow<sampling>(sourceRowUnder<sampling>(source, sourceY), source.stride,
                                          sourceX, secondWeightUnder(sourceX),
                                          secondWeightUnder(sourceY));
        }
        sourceX += span.stepX;
        sourceY += span.stepY;
        return texel;
    };
    int x = span.begin;
    for (; x + 4 <= span.end; x += 4) {
        const std::uint32_t first = next();
        const std::uint32_t second = next();
        const std::uint32_t third = next();
        const std::uint32_t fourth = next();
        blendFourTexels<modulation>(row + x, first, second, third, fourth, modulator);
    }
    for (; x < span.end; ++x) {
        row[x] = pixel::blendOver(row[x], modulator.apply<modulation>(next()));
    }
}

// Shades one run: its unclamped middle on the vector road when that is enabled, the rest
// with the clamped loop.
template <Sampling sampling, Modulation modulation>
void shadeTextureRun(FrameBuffer& target, const Span& span, const TexelSource& source,
                     const Modulator& modulator) {
    if (!vectorLoopsEnabled()) {
        shadeTextureSpan<sampling, modulation>(target, span, source, modulator);
        return;
    }
    const PixelRange middle = unclampedPart<sampling>(span, source.limits);
    shadeTextureSpan<sampling, modulation>(target, partOf(span, span.begin, middle.begin), source,
                                           modulator);
    const Span inside = partOf(span, middle.begin, middle.end);
    if (inside.begin < inside.end) {
        if (span.stepY == 0 && span.stepX == 65536) {
            shadeUnclampedSpan<sampling, modulation, RunShape::LevelUnitStep>(target, inside,
                                                                              source, modulator);
        } else if (span.stepY == 0) {
            shadeUnclampedSpan<sampling, modulation, RunShape::Level>(target, inside, source,
                                                                      modulator);
        } else {
            shadeUnclampedSpan<sampling, modulation, RunShape::Any>(target, inside, source,
                                                                    modulator);
        }
    }
    shadeTextureSpan<sampling, modulation>(target, partOf(span, middle.end, span.end), source,
                                           modulator);
}

// Shades one run with the loops specialised for the modulator's kind.
template <Sampling sampling>
void shadeTextureSpanWith(FrameBuffer& target, const Span& span, const TexelSource& source,
                          const Modulator& modulator) {
    switch (modulator.kind()) {
        case Modulation::None:
            shadeTextureRun<sampling, Modulation::None>(target, span, source, modulator);
            break;
        case Modulation::Opacity:
            shadeTextureRun<sampling, Modulation::Opacity>(target, span, source, modulator);
            break;
        case Modulation::Tint:
            shadeTextureRun<sampling, Modulation::Tint>(target, span, source, modulator);
            break;
    }
}

// The coverage under a 16.16 position of a bitmap, nearest or bilinear, 0..255.
template <Sampling sampling>
std::uint32_t sampleCoverage(const AlphaBitmap& bitmap, const SampleLimits& limits,
                             std::int64_t sourceX, std::int64_t sourceY) {
    const auto at = [&bitmap](int x, int y) -> std::uint32_t {
        return bitmap.coverage[static_cast<std::size_t>(y) * bitmap.width + x];
    };
    if constexpr (sampling == Sampling::Nearest) {
        return at(nearestIndex(sourceX, limits.minX, limits.maxX),
                  nearestIndex(sourceY, limits.minY, limits.maxY));
    } else {
        const BilinearTap tapX = bilinearTap(sourceX, limits.minX, limits.maxX);
        const BilinearTap tapY = bilinearTap(sourceY, limits.minY, limits.maxY);
        const std::uint32_t keepX = 256 - tapX.weight;
        const std::uint32_t upper =
            at(tapX.first, tapY.first) * keepX + at(tapX.second, tapY.first) * tapX.weight;
        const std::uint32_t lower =
            at(tapX.first, tapY.second) * keepX + at(tapX.second, tapY.second) * tapX.weight;
        return (upper * (256 - tapY.weight) + lower * tapY.weight) >> 16;
    }
}

// Blends a colour by the bitmap's coverage over one run of pixels.
template <Sampling sampling>
void shadeCoverageSpan(FrameBuffer& target, const Span& span, const AlphaBitmap& bitmap,
                       const SampleLimits& limits, std::uint32_t color) {
    std::uint32_t* row = target.rowAt(span.y);
    std::int64_t sourceX = span.sourceX;
    std::int64_t sourceY = span.sourceY;
    for (int x = span.begin; x < span.end; ++x, sourceX += span.stepX, sourceY += span.stepY) {
        const std::uint32_t coverage = sampleCoverage<sampling>(bitmap, limits, sourceX, sourceY);
        if (coverage != 0) {
            row[x] = pixel::blendOver(row[x], pixel::scalePixel(color, coverage + (coverage >> 7)));
        }
    }
}

// The three source extents and three destination extents along one axis, given the
// fixed borders at both ends.
struct AxisSlices {
    float source[4];
    float destination[4];
};

// Splits one axis of the content and of the quad into start border, middle and end
// border; borders shrink in proportion when the quad is shorter than both together.
AxisSlices sliceAxis(float contentLength, float startBorder, float endBorder, float quadLength) {
    startBorder = std::clamp(startBorder, 0.0f, contentLength);
    endBorder = std::clamp(endBorder, 0.0f, contentLength - startBorder);
    float start = startBorder;
    float end = endBorder;
    if (start + end > quadLength) {
        const float shrink = start + end > 0 ? quadLength / (start + end) : 0.0f;
        start *= shrink;
        end *= shrink;
    }
    return {{0, startBorder, contentLength - endBorder, contentLength},
            {0, start, quadLength - end, quadLength}};
}

// The part of a region that a content rectangle (top-left origin, unrotated) covers.
Rect subRegion(const Rect& region, bool rotated, const Rect& content) {
    if (rotated) {
        return {region.origin.x + region.size.height - content.origin.y - content.size.height,
                region.origin.y + content.origin.x, content.size.width, content.size.height};
    }
    return {region.origin.x + content.origin.x, region.origin.y + content.origin.y,
            content.size.width, content.size.height};
}

}  // namespace

void setVectorLoopsEnabled(bool enabled) {
    vectorLoopsEnabled() = enabled;
}

bool areVectorLoopsEnabled() {
    return vectorLoopsEnabled();
}

std::uint8_t AlphaBitmap::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    return coverage[static_cast<std::size_t>(y) * width + x];
}

void drawTexturedQuad(FrameBuffer& target, const Texture2D& texture, const Rect& textureRect,
                      bool rotated, const Size& quadSize, const AffineTransform& toBuffer,
                      const DrawOptions& options) {
    if (options.opacity == 0 || texture.getPixels().empty()) {
        return;
    }
    const std::optional<SampleLimits> limits = sampleLimits(
        regionBounds(textureRect, rotated, texture.getPixelsWide(), texture.getPixelsHigh()));
    if (!limits) {
        return;
    }
    const TexelSource source{texture.getPixels().data(),
                             static_cast<std::size_t>(texture.getPixelsWide()), *limits};
    const Modulator modulator(options.tint, options.opacity);
    const Sampling sampling = options.sampling.value_or(texture.getSampling());
    forEachSpan(target, quadSize, toBuffer, localToRegion(textureRect, rotated, quadSize),
                [&](const Span& span) {
                    if (sampling == Sampling::Nearest) {
                        shadeTextureSpanWith<Sampling::Nearest>(target, span, source, modulator);
                    } else {
                        shadeTextureSpanWith<Sampling::Bilinear>(target, span, source, modulator);
                    }
                });
}

void drawTexture(FrameBuffer& target, const Texture2D& texture, const Size& quadSize,
                 const AffineTransform& toBuffer, const DrawOptions& options) {
    drawTexturedQuad(target, texture, Rect(Vec2(), texture.getContentSize()), false, quadSize,
                     toBuffer, options);
}

void drawSolidQuad(FrameBuffer& target, const Size& quadSize, const AffineTransform& toBuffer,
                   Color4B color, std::uint8_t opacity) {
    color.a = static_cast<std::uint8_t>(pixel::divideBy255(std::uint32_t{color.a} * opacity));
    if (color.a == 0) {
        return;
    }
    const std::uint32_t source = premultipliedPixel(color);
    forEachSpan(target, quadSize, toBuffer, Affine{}, [&](const Span& span) {
        std::uint32_t* row = target.rowAt(span.y);
        if (color.a == 255) {
            std::fill(row + span.begin, row + span.end, source);
            return;
        }
        for (int x = span.begin; x < span.end; ++x) {
            row[x] = pixel::blendOver(row[x], source);
        }
    });
}

void drawAlphaBitmap(FrameBuffer& target, const AlphaBitmap& bitmap,
                     const AffineTransform& toBuffer, Color4B color, std::uint8_t opacity,
                     Sampling sampling) {
    if (bitmap.isEmpty() ||
        bitmap.coverage.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height) {
        return;
    }
    color.a = static_cast<std::uint8_t>(pixel::divideBy255(std::uint32_t{color.a} * opacity));
    if (color.a == 0) {
        return;
    }
    const std::uint32_t source = premultipliedPixel(color);
    const Size size(static_cast<float>(bitmap.width), static_cast<float>(bitmap.height));
    const Rect region(Vec2(), size);
    const SampleLimits limits{0, 0, bitmap.width - 1, bitmap.height - 1};
    forEachSpan(target, size, toBuffer, localToRegion(region, false, size), [&](const Span& span) {
        if (sampling == Sampling::Nearest) {
            shadeCoverageSpan<Sampling::Nearest>(target, span, bitmap, limits, source);
        } else {
            shadeCoverageSpan<Sampling::Bilinear>(target, span, bitmap, limits, source);
        }
    });
}

Rect defaultCapInsets(const Size& contentSize) {
    return {contentSize.width / 3, contentSize.height / 3, contentSize.width / 3,
            contentSize.height / 3};
}

void drawNineSlice(FrameBuffer& target, const Texture2D& texture, const Rect& textureRect,
                   bool rotated, const Rect& capInsets, const Size& quadSize,
                   const AffineTransform& toBuffer, const DrawOptions& options) {
    const Size content = textureRect.size;
    if (!(content.width > 0 && content.height > 0 && quadSize.width > 0 && quadSize.height > 0)) {
        return;
    }
    const Rect insets = capInsets == Rect() ? defaultCapInsets(content) : capInsets;
    const AxisSlices columns = sliceAxis(content.width, insets.getMinX(),
                                         content.width - insets.getMaxX(), quadSize.width);
    const AxisSlices rows = sliceAxis(content.height, insets.getMinY(),
                                      content.height - insets.getMaxY(), quadSize.height);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect part(columns.source[column], rows.source[row],
                            columns.source[column + 1] - columns.source[column],
                            rows.source[row + 1] - rows.source[row]);
            const float width = columns.destination[column + 1] - columns.destination[column];
            const float top = quadSize.height - rows.destination[row];
            const float height = rows.destination[row + 1] - rows.destination[row];
            if (part.size.width <= 0 || part.size.height <= 0 || width <= 0 || height <= 0) {
                continue;
            }
            const AffineTransform placement =
                toBuffer * AffineTransform::translation(columns.destination[column], top - height);
            drawTexturedQuad(target, texture, subRegion(textureRect, rotated, part), rotated,
                             Size(width, height), placement, options);
        }
    }
}

}  // namespace engine::raster
