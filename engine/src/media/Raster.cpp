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
// read without clamping, and blended four at a time in vector lanes (eight at a time for
// nearest sampling, in wider lanes for bilinear, on processors with the wide kernels of
// RasterWide.cpp). A middle that does not end on a whole group of four ends with its last
// four pixels as one group. The clamped loop still draws the ends of each run, and all
// roads give the same pixels to the bit. On that road a quad with upright sides finds its
// runs' ends once for all rows, each quad picks the loops for the shape of its runs once,
// and a bilinear run along the region's top or bottom half texel reads its one texel row
// twice rather than taking the clamped loop.
#include "engine/Raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "PixelOps.h"
#include "RasterClip.h"
#include "RasterWide.h"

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

// Whether the vector road may take the processor's wide kernels when it has them.
bool& wideLoopsEnabled() {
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

// A coordinate in 16.16 fixed point, rounded half away from zero (as llround does; the
// sum with one half is exact at these magnitudes).
[[gnu::always_inline]] inline std::int64_t toFixed(double value) {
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

// The rows of buffer pixels whose centres fall inside a quad, that is whose local
// coordinates lie in [0, width) x [0, height). Coverage depends on the quad and its
// transform only, never on the source it is filled from.
class QuadRows {
public:
    // The rows of a quad filled from a source through `localToSource`; nullopt when the
    // quad is empty, collapsed, not finite or outside the drawable part of the buffer.
    static std::optional<QuadRows> of(const FrameBuffer& target, const Size& quadSize,
                                      const AffineTransform& toBuffer, const Affine& localToSource);

    // The 16.16 source steps from one pixel of a run to the next.
    std::int64_t stepX() const { return stepX_; }
    std::int64_t stepY() const { return stepY_; }

    // Calls `row` with every run of buffer pixels inside the quad, bottom row first. With
    // `shareEnds`, a quad whose sides are level and upright finds its runs' ends once for
    // all rows (they are the same on every row); the runs are those of the row by row walk.
    template <typename RowFunction>
    void forEachSpan(RowFunction&& row, bool shareEnds = false) const;

private:
    QuadRows(const Affine& toLocal, const Affine& toSource, const Size& quadSize)
        : toLocal_(toLocal),
          toSource_(toSource),
          size_{quadSize.width, quadSize.height},
          slopes_{toLocal.a, toLocal.b},
          stepX_(toFixed(toSource.a)),
          stepY_(toFixed(toSource.b)) {}

    // Narrows [from, to) to the x where local coordinate `axis` (slope * x + offset along
    // the row) lies in [0, size); false when nothing is left.
    [[gnu::always_inline]] bool narrow(int axis, double offset, double& from, double& to) const {
        const double slope = slopes_[axis];
        if (std::fabs(slope) < 1e-12) {
            return offset >= 0 && offset < size_[axis] && from < to;
        }
        // Both ends in one vector divide: each lane rounds exactly as a scalar divide.
        using DoublePair = double __attribute__((vector_size(16)));
        const DoublePair ends = DoublePair{0 - offset, size_[axis] - offset} / slope;
        from = std::max(from, std::min(ends[0], ends[1]));
        to = std::min(to, std::max(ends[0], ends[1]));
        return from < to;
    }

    // Calls `row` with every run of a quad whose local x does not change from row to row
    // and whose local y does not change along a row, finding the runs' ends once.
    template <typename RowFunction>
    void forEachSpanWithSharedEnds(RowFunction&& row) const;

    // Whether the runs' ends are the same on every row: the local x does not depend on the
    // buffer row (its offset is then the same on every row, to the bit) and the local y does
    // not narrow the run.
    bool hasSharedEnds() const { return toLocal_.c == 0 && std::fabs(slopes_[1]) < 1e-12; }

    Affine toLocal_;
    Affine toSource_;
    double size_[2];
    // The change of the local x and y from one buffer pixel to the next along a row.
    double slopes_[2];
    double left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
    std::int64_t stepX_;
    std::int64_t stepY_;
};

std::optional<QuadRows> QuadRows::of(const FrameBuffer& target, const Size& quadSize,
                                     const AffineTransform& toBuffer, const Affine& localToSource) {
    if (!(quadSize.width > 0 && quadSize.height > 0)) {
        return std::nullopt;
    }
    const std::optional<Affine> toLocal = invert(toBuffer);
    if (!toLocal) {
        return std::nullopt;
    }
    const Affine toSource = compose(localToSource, *toLocal);
    if (!isFinite(*toLocal) || !isFinite(toSource)) {
        return std::nullopt;
    }
    const PixelRect clip = drawableRectOf(target);
    const Rect box = toBuffer.apply(Rect(0, 0, quadSize.width, quadSize.height));
    QuadRows rows(*toLocal, toSource, quadSize);
    rows.left_ = std::max<double>(clip.x, std::floor(box.getMinX()));
    rows.right_ = std::min<double>(clip.x + clip.width, std::ceil(box.getMaxX()));
    rows.bottom_ = std::max<double>(clip.y, std::floor(box.getMinY()));
    rows.top_ = std::min<double>(clip.y + clip.height, std::ceil(box.getMaxY()));
    if (!(rows.left_ < rows.right_) || !(rows.bottom_ < rows.top_)) {
        return std::nullopt;
    }
    return rows;
}

template <typename RowFunction>
void QuadRows::forEachSpan(RowFunction&& row, bool shareEnds) const {
    if (shareEnds && hasSharedEnds()) {
        forEachSpanWithSharedEnds(row);
        return;
    }
    for (int y = static_cast<int>(bottom_); y < static_cast<int>(top_); ++y) {
        const double centreY = y + 0.5;
        double from = -std::numeric_limits<double>::infinity();
        double to = std::numeric_limits<double>::infinity();
        if (!narrow(0, toLocal_.c * centreY + toLocal_.tx, from, to) ||
            !narrow(1, toLocal_.d * centreY + toLocal_.ty, from, to)) {
            continue;
        }
        const double begin = std::max(left_, std::ceil(from - 0.5));
        const double end = std::min(right_, std::ceil(to - 0.5));
        if (!(begin < end)) {
            continue;
        }
        const double centreX = begin + 0.5;
        row(Span{y, static_cast<int>(begin), static_cast<int>(end),
                 toFixed(toSource_.a * centreX + toSource_.c * centreY + toSource_.tx),
                 toFixed(toSource_.b * centreX + toSource_.d * centreY + toSource_.ty), stepX_,
                 stepY_});
    }
}

template <typename RowFunction>
void QuadRows::forEachSpanWithSharedEnds(RowFunction&& row) const {
    double from = -std::numeric_limits<double>::infinity();
    double to = std::numeric_limits<double>::infinity();
    if (!narrow(0, toLocal_.tx, from, to)) {
        return;
    }
    const double begin = std::max(left_, std::ceil(from - 0.5));
    const double end = std::min(right_, std::ceil(to - 0.5));
    if (!(begin < end)) {
        return;
    }
    const double centreX = begin + 0.5;
    for (int y = static_cast<int>(bottom_); y < static_cast<int>(top_); ++y) {
        const double centreY = y + 0.5;
        if (!narrow(1, toLocal_.d * centreY + toLocal_.ty, from, to)) {
            continue;
        }
        row(Span{y, static_cast<int>(begin), static_cast<int>(end),
                 toFixed(toSource_.a * centreX + toSource_.c * centreY + toSource_.tx),
                 toFixed(toSource_.b * centreX + toSource_.d * centreY + toSource_.ty), stepX_,
                 stepY_});
    }
}

// Calls `row` with every run of buffer pixels whose centres fall inside the quad.
template <typename RowFunction>
void forEachSpan(const FrameBuffer& target, const Size& quadSize, const AffineTransform& toBuffer,
                 const Affine& localToSource, RowFunction&& row) {
    if (const std::optional<QuadRows> rows =
            QuadRows::of(target, quadSize, toBuffer, localToSource)) {
        rows->forEachSpan(row);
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

using pixel::BilinearTap;
using pixel::bilinearTap;
using pixel::nearestIndex;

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
[[gnu::always_inline]] inline void shadeTextureSpan(FrameBuffer& target, const Span& span,
                                                    const TexelSource& source,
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

// A half-open range of pixel positions.
struct PixelRange {
    std::int64_t begin = 0;
    std::int64_t end = 0;
};

// Floor division by a positive divisor.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

// The steps i in [0, length) at which start + i * step lies in [low, high); `begin` may lie
// beyond `end` when there are none.
PixelRange stepsWithin(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high,
                       std::int64_t length) {
    if (step == 0) {
        return start >= low && start < high ? PixelRange{0, length} : PixelRange{};
    }
    if (step > 0) {
        return {std::max<std::int64_t>(0, -floorDivide(start - low, step)),
                std::min(length, -floorDivide(start - high, step))};
    }
    return {std::max<std::int64_t>(0, floorDivide(start - high, -step) + 1),
            std::min(length, floorDivide(start - low, -step) + 1)};
}

// The 16.16 coordinates [low, high) along one axis whose samples need no clamping; none
// for a source too large for the interior loops' 32-bit coordinates.
template <Sampling sampling>
PixelRange unclampedCoordinates(int low, int high) {
    if (high >= 32767) {
        return {};
    }
    const std::int64_t first = std::int64_t{low} << 16;
    if constexpr (sampling == Sampling::Nearest) {
        return {first, (std::int64_t{high} + 1) << 16};
    } else {
        return {first + 32768, (std::int64_t{high} << 16) + 32768};
    }
}

// The steps of the latest run along one axis whose samples need no clamping, found for its
// first coordinate and length; the next run along the same axis often starts alike (the
// runs of a quad share their step).
struct StepsCache {
    std::int64_t start = 0;
    std::int64_t length = -1;
    PixelRange steps;
};

// What every run of one textured quad shares.
struct QuadShading {
    TexelSource source;
    Modulator modulator;
    // The source coordinates whose samples need no clamping.
    PixelRange unclampedX;
    PixelRange unclampedY;
    StepsCache stepsX;
    StepsCache stepsY;
};

// Whether a coordinate lies in a range.
inline bool isWithin(std::int64_t coordinate, const PixelRange& range) {
    return coordinate >= range.begin && coordinate < range.end;
}

// stepsWithin, taken from the cache when the run starts like the previous one.
PixelRange cachedStepsWithin(StepsCache& cache, std::int64_t start, std::int64_t step,
                             const PixelRange& range, std::int64_t length) {
    if (cache.start != start || cache.length != length) {
        cache = {start, length, stepsWithin(start, step, range.begin, range.end, length)};
    }
    return cache.steps;
}

// The part of a run whose samples need no clamping, as buffer x positions. The coordinates
// are linear along the run, so when both ends need no clamping the whole run needs none.
// With `anyRow`, the source y is left out: a level run that reads one texel row.
PixelRange unclampedPart(const Span& span, QuadShading& quad, bool anyRow) {
    const std::int64_t length = span.end - span.begin;
    const std::int64_t lastX = span.sourceX + (length - 1) * span.stepX;
    const std::int64_t lastY = span.sourceY + (length - 1) * span.stepY;
    if (isWithin(span.sourceX, quad.unclampedX) && isWithin(lastX, quad.unclampedX) &&
        (anyRow || (isWithin(span.sourceY, quad.unclampedY) && isWithin(lastY, quad.unclampedY)))) {
        return {span.begin, span.end};
    }
    const PixelRange alongX =
        cachedStepsWithin(quad.stepsX, span.sourceX, span.stepX, quad.unclampedX, length);
    const PixelRange alongY =
        anyRow ? PixelRange{0, length}
               : cachedStepsWithin(quad.stepsY, span.sourceY, span.stepY, quad.unclampedY, length);
    const std::int64_t first = std::min(std::max(alongX.begin, alongY.begin), length);
    const std::int64_t last = std::clamp(std::min(alongX.end, alongY.end), first, length);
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

// The shapes of runs whose sampling can be simplified: any run; a level run, whose source
// y does not change along it; a level run that also steps exactly one texel per pixel,
// so its horizontal weight does not change either and its texels lie side by side.
enum class RunShape { Any, Level, LevelUnitStep };

// A run whose samples need no clamping. Its source coordinates then lie below 2^31, so
// they are followed in 32 bits (the steps wrap harmlessly past the run's last pixel). A
// bilinear level run may also lie within half a texel above or below the texels: both
// rows of its blocks are then the nearest texel row, and only the low 16 bits of its
// source y (its weight) count.
struct InteriorRun {
    std::uint32_t* row;
    int begin;
    int end;
    std::uint32_t sourceX;
    std::uint32_t sourceY;
    std::uint32_t stepX;
    std::uint32_t stepY;
    // For level runs: the texel row read (the upper one of bilinear blocks) and the offset
    // from it to the lower one.
    const std::uint32_t* levelRow;
    std::size_t below;
};

// Four buffer pixels with four texels modulated and blended over them, or nothing when
// the texels are all clear.
template <Modulation modulation>
[[gnu::always_inline]] inline std::optional<pixel::PixelQuad> blendedFourTexels(
    const std::uint32_t* pixels, pixel::PixelQuad texels, const Modulator& modulator) {
    if (pixel::isQuadClear(texels)) {
        return std::nullopt;
    }
    if constexpr (modulation == Modulation::None) {
        if (pixel::isQuadOpaque(texels)) {
            return texels;
        }
    }
    pixel::ChannelPair low = pixel::widenLow(texels);
    pixel::ChannelPair high = pixel::widenHigh(texels);
    if constexpr (modulation != Modulation::None) {
        low = pixel::scaleChannels(low, modulator.factors);
        high = pixel::scaleChannels(high, modulator.factors);
    }
    const pixel::PixelQuad destination = pixel::loadQuad(pixels);
    return pixel::narrowPairs(pixel::blendOverPair(pixel::widenLow(destination), low),
                              pixel::blendOverPair(pixel::widenHigh(destination), high));
}

// Four buffer pixels with two pairs of mixed texels modulated and blended over them.
template <Modulation modulation>
[[gnu::always_inline]] inline pixel::PixelQuad blendedFourMixed(const std::uint32_t* pixels,
                                                                pixel::ChannelPair low,
                                                                pixel::ChannelPair high,
                                                                const Modulator& modulator) {
    if constexpr (modulation == Modulation::None) {
        if (pixel::arePairsOpaque(low, high)) {
            return pixel::narrowPairs(low, high);
        }
    } else {
        low = pixel::scaleChannels(low, modulator.factors);
        high = pixel::scaleChannels(high, modulator.factors);
    }
    const pixel::PixelQuad destination = pixel::loadQuad(pixels);
    return pixel::narrowPairs(pixel::blendOverPair(pixel::widenLow(destination), low),
                              pixel::blendOverPair(pixel::widenHigh(destination), high));
}

// The texels of four neighbouring pixels of a nearest interior run, the first at the
// source position (sourceX, sourceY).
template <RunShape shape>
[[gnu::always_inline]] inline pixel::PixelQuad fetchFourTexels(const InteriorRun& run,
                                                               const TexelSource& source,
                                                               std::uint32_t sourceX,
                                                               std::uint32_t sourceY) {
    if constexpr (shape == RunShape::LevelUnitStep) {
        return pixel::loadQuad(run.levelRow + (sourceX >> 16));
    }
    const auto next = [&] {
        const std::uint32_t* row =
            shape == RunShape::Any ? source.pixels + (sourceY >> 16) * source.stride : run.levelRow;
        const std::uint32_t texel = row[sourceX >> 16];
        sourceX += run.stepX;
        sourceY += run.stepY;
        return texel;
    };
    const std::uint32_t first = next();
    const std::uint32_t second = next();
    const std::uint32_t third = next();
    const std::uint32_t fourth = next();
    return pixel::PixelQuad{first, second, third, fourth};
}

// Nearest sampling of an interior run, four pixels at a time. A run of four pixels or more
// that does not end on a whole group ends with the group of its last four pixels, shaded
// before the groups before it overwrite the pixels they share and stored after them.
template <Modulation modulation, RunShape shape>
void shadeNearestInterior(const InteriorRun& run, const TexelSource& source,
                          const Modulator& modulator) {
    std::uint32_t sourceX = run.sourceX;
    std::uint32_t sourceY = run.sourceY;
    const int count = run.end - run.begin;
    const int whole = count & ~3;
    const int last = run.end - 4;
    const bool closes = whole != count && count >= 4;
    std::optional<pixel::PixelQuad> closing;
    if (closes) {
        const auto skipped = static_cast<std::uint32_t>(count - 4);
        closing = blendedFourTexels<modulation>(
            run.row + last,
            fetchFourTexels<shape>(run, source, sourceX + skipped * run.stepX,
                                   sourceY + skipped * run.stepY),
            modulator);
    }
    const int wholeEnd = run.begin + whole;
    for (int x = run.begin; x < wholeEnd; x += 4) {
        if (const std::optional<pixel::PixelQuad> shaded = blendedFourTexels<modulation>(
                run.row + x, fetchFourTexels<shape>(run, source, sourceX, sourceY), modulator)) {
            pixel::storeQuad(run.row + x, *shaded);
        }
        sourceX += 4 * run.stepX;
        sourceY += 4 * run.stepY;
    }
    if (closes) {
        if (closing) {
            pixel::storeQuad(run.row + last, *closing);
        }
        return;
    }
    for (int x = wholeEnd; x < run.end; ++x, sourceX += run.stepX, sourceY += run.stepY) {
        const std::uint32_t* row =
            shape == RunShape::Any ? source.pixels + (sourceY >> 16) * source.stride : run.levelRow;
        run.row[x] = pixel::blendOver(run.row[x], modulator.apply<modulation>(row[sourceX >> 16]));
    }
}

// The upper and lower texels of two neighbouring pixels' 2 x 2 blocks, each as the two
// blocks' left texels followed by their right ones.
struct BlockPair {
    pixel::PixelQuad upper;
    pixel::PixelQuad lower;
};

// Two adjacent texels from (possibly unaligned) memory.
inline std::uint64_t loadTexelPair(const std::uint32_t* texels) {
    std::uint64_t pair;
    std::memcpy(&pair, texels, sizeof pair);
    return pair;
}

// The blocks of two pixels whose top-left texels are at `first` and `second`.
inline BlockPair gatherBlocks(const std::uint32_t* first, const std::uint32_t* second,
                              std::size_t stride) {
    return {pixel::evenThenOdd(pixel::quadOfPairs(loadTexelPair(first), loadTexelPair(second))),
            pixel::evenThenOdd(
                pixel::quadOfPairs(loadTexelPair(first + stride), loadTexelPair(second + stride)))};
}

// The mixed texels of a pair of blocks by their weights, widened.
inline pixel::ChannelPair mixBlocks(const BlockPair& blocks, pixel::ChannelPair fractionX,
                                    pixel::ChannelPair fractionY) {
    return pixel::mixPairs(pixel::widenLow(blocks.upper), pixel::widenHigh(blocks.upper),
                           pixel::widenLow(blocks.lower), pixel::widenHigh(blocks.lower),
                           fractionX >> 8, fractionY >> 8);
}

// The low 16 bits of the coordinates of pixels `first` and `first` + 1 of a run, each
// repeated over its pixel's four channel lanes.
inline pixel::ChannelPair fractionLanes(std::uint32_t start, std::uint32_t step, int first) {
    const auto a = static_cast<std::uint16_t>(start + static_cast<std::uint32_t>(first) * step);
    const auto b = static_cast<std::uint16_t>(start + static_cast<std::uint32_t>(first + 1) * step);
    return pixel::ChannelPair{a, a, a, a, b, b, b, b};
}

// The 2 x 2 blocks of four neighbouring pixels of a bilinear interior run, the first at
// the source position (sourceX, sourceY), already moved back by half a texel.
template <RunShape shape>
[[gnu::always_inline]] inline void fetchFourBlocks(BlockPair (&blocks)[2], const InteriorRun& run,
                                                   const TexelSource& source, std::size_t below,
                                                   std::uint32_t sourceX, std::uint32_t sourceY) {
    if constexpr (shape == RunShape::LevelUnitStep) {
        const std::uint32_t* texels = run.levelRow + (sourceX >> 16);
        const pixel::PixelQuad upperLeft = pixel::loadQuad(texels);
        const pixel::PixelQuad upperRight = pixel::loadQuad(texels + 1);
        const pixel::PixelQuad lowerLeft = pixel::loadQuad(texels + below);
        const pixel::PixelQuad lowerRight = pixel::loadQuad(texels + below + 1);
        blocks[0] = {__builtin_shufflevector(upperLeft, upperRight, 0, 1, 4, 5),
                     __builtin_shufflevector(lowerLeft, lowerRight, 0, 1, 4, 5)};
        blocks[1] = {__builtin_shufflevector(upperLeft, upperRight, 2, 3, 6, 7),
                     __builtin_shufflevector(lowerLeft, lowerRight, 2, 3, 6, 7)};
    } else {
        const auto next = [&] {
            const std::uint32_t* row = shape == RunShape::Any
                                           ? source.pixels + (sourceY >> 16) * source.stride
                                           : run.levelRow;
            const std::uint32_t* texels = row + (sourceX >> 16);
            sourceX += run.stepX;
            sourceY += run.stepY;
            return texels;
        };
        const std::uint32_t* block0 = next();
        const std::uint32_t* block1 = next();
        const std::uint32_t* block2 = next();
        const std::uint32_t* block3 = next();
        blocks[0] = gatherBlocks(block0, block1, below);
        blocks[1] = gatherBlocks(block2, block3, below);
    }
}

// Four pixels of a bilinear interior run shaded over the buffer pixels at `pixels`, given
// the source position of the first (moved back by half a texel), or nothing when all
// their texels are clear.
template <Modulation modulation, RunShape shape>
[[gnu::always_inline]] inline std::optional<pixel::PixelQuad> shadeFourBilinear(
    const std::uint32_t* pixels, const InteriorRun& run, const TexelSource& source,
    std::size_t below, std::uint32_t sourceX, std::uint32_t sourceY,
    const pixel::ChannelPair (&fractions)[4], const Modulator& modulator) {
    BlockPair blocks[2];
    fetchFourBlocks<shape>(blocks, run, source, below, sourceX, sourceY);
    const pixel::PixelQuad all =
        blocks[0].upper | blocks[0].lower | blocks[1].upper | blocks[1].lower;
    if (pixel::isQuadClear(all)) {
        return std::nullopt;
    }
    return blendedFourMixed<modulation>(pixels, mixBlocks(blocks[0], fractions[0], fractions[2]),
                                        mixBlocks(blocks[1], fractions[1], fractions[3]),
                                        modulator);
}

// The low 16 bits of the coordinates of four pixels of a run, the first at (sourceX,
// sourceY), as shadeFourBilinear takes them: along x for the first and second pair, then
// along y.
inline void fourFractions(pixel::ChannelPair (&fractions)[4], std::uint32_t sourceX,
                          std::uint32_t sourceY, const InteriorRun& run) {
    fractions[0] = fractionLanes(sourceX, run.stepX, 0);
    fractions[1] = fractionLanes(sourceX, run.stepX, 2);
    fractions[2] = fractionLanes(sourceY, run.stepY, 0);
    fractions[3] = fractionLanes(sourceY, run.stepY, 2);
}

// Bilinear sampling of an interior run, four pixels at a time. The weights are built in
// the channel lanes from the low 16 bits of the pixels' coordinates, which advance with
// the run, and the mixed texels blend without being packed in between. A run of four
// pixels or more that does not end on a whole group ends with the group of its last four
// pixels, shaded before the groups before it overwrite the pixels they share and stored
// after them.
template <Modulation modulation, RunShape shape>
void shadeBilinearInterior(const InteriorRun& run, const TexelSource& source,
                           const Modulator& modulator) {
    const std::size_t below = shape == RunShape::Any ? source.stride : run.below;
    std::uint32_t sourceX = run.sourceX - 32768;
    std::uint32_t sourceY = run.sourceY - 32768;
    const int count = run.end - run.begin;
    const int whole = count & ~3;
    std::optional<pixel::PixelQuad> closing;
    const int last = run.end - 4;
    const bool closes = whole != count && count >= 4;
    pixel::ChannelPair fractions[4];
    if (closes) {
        const auto skipped = static_cast<std::uint32_t>(count - 4);
        const std::uint32_t closeX = sourceX + skipped * run.stepX;
        const std::uint32_t closeY = sourceY + skipped * run.stepY;
        fourFractions(fractions, closeX, closeY, run);
        closing = shadeFourBilinear<modulation, shape>(run.row + last, run, source, below, closeX,
                                                       closeY, fractions, modulator);
    }
    fourFractions(fractions, sourceX, sourceY, run);
    const auto advanceX = static_cast<std::uint16_t>(4 * run.stepX);
    const auto advanceY = static_cast<std::uint16_t>(4 * run.stepY);
    const int wholeEnd = run.begin + whole;
    for (int x = run.begin; x < wholeEnd; x += 4) {
        if (const std::optional<pixel::PixelQuad> shaded = shadeFourBilinear<modulation, shape>(
                run.row + x, run, source, below, sourceX, sourceY, fractions, modulator)) {
            pixel::storeQuad(run.row + x, *shaded);
        }
        sourceX += 4 * run.stepX;
        sourceY += 4 * run.stepY;
        if constexpr (shape != RunShape::LevelUnitStep) {
            fractions[0] += advanceX;
            fractions[1] += advanceX;
        }
        if constexpr (shape == RunShape::Any) {
            fractions[2] += advanceY;
            fractions[3] += advanceY;
        }
    }
    if (closes) {
        if (closing) {
            pixel::storeQuad(run.row + last, *closing);
        }
        return;
    }
    for (int x = wholeEnd; x < run.end; ++x) {
        const std::uint32_t weightX = (sourceX >> 8) & 0xFF;
        const std::uint32_t weightY = (sourceY >> 8) & 0xFF;
        const std::uint32_t* texels =
            (shape == RunShape::Any ? source.pixels + (sourceY >> 16) * source.stride
                                    : run.levelRow) +
            (sourceX >> 16);
        const std::uint32_t texel = pixel::mixFourPixels(texels[0], texels[1], texels[below],
                                                         texels[below + 1], weightX, weightY);
        run.row[x] = pixel::blendOver(run.row[x], modulator.apply<modulation>(texel));
        sourceX += run.stepX;
        sourceY += run.stepY;
    }
}

// Draws the leading pixels of an interior run with the wide kernel when it may run, and
// returns the part of the run left to draw.
template <Sampling sampling, Modulation modulation>
[[gnu::always_inline]] inline InteriorRun shadeWide(const InteriorRun& run,
                                                    const TexelSource& source,
                                                    const Modulator& modulator) {
    if (!wideLoopsEnabled()) {
        return run;
    }
    const std::uint16_t factors[4] = {modulator.factors[0], modulator.factors[1],
                                      modulator.factors[2], modulator.factors[3]};
    const wide::InteriorRun wideRun{
        run.row + run.begin, run.end - run.begin, run.sourceX,   run.sourceY,  run.stepX,
        run.stepY,           source.pixels,       source.stride, run.levelRow, run.below};
    const std::uint16_t* scale = modulation == Modulation::None ? nullptr : factors;
    const int drawn = sampling == Sampling::Nearest ? wide::shadeNearest(wideRun, scale)
                                                    : wide::shadeBilinear(wideRun, scale);
    InteriorRun rest = run;
    rest.begin += drawn;
    rest.sourceX += static_cast<std::uint32_t>(drawn) * run.stepX;
    rest.sourceY += static_cast<std::uint32_t>(drawn) * run.stepY;
    return rest;
}

// Shades an interior run with the loop for its shape.
template <Sampling sampling, Modulation modulation, RunShape shape>
void shadeInterior(const InteriorRun& whole, const TexelSource& source,
                   const Modulator& modulator) {
    const InteriorRun run = shadeWide<sampling, modulation>(whole, source, modulator);
    if constexpr (sampling == Sampling::Nearest) {
        shadeNearestInterior<modulation, shape>(run, source, modulator);
    } else {
        shadeBilinearInterior<modulation, shape>(run, source, modulator);
    }
}

// The texel rows a level run reads, as InteriorRun keeps them, and whether its bilinear
// blocks take both rows from one texel row (the run lies within half a texel above or
// below the texels), so that its source y needs no clamping.
struct LevelRows {
    const std::uint32_t* upper;
    std::size_t below;
    bool oneRow;
};

// The texel rows of a run of a quad whose runs have the given shape.
template <Sampling sampling, RunShape shape>
[[gnu::always_inline]] inline LevelRows levelRows(const Span& span, const TexelSource& source) {
    const SampleLimits& limits = source.limits;
    if constexpr (shape == RunShape::Any) {
        return {source.pixels, source.stride, false};
    } else if constexpr (sampling == Sampling::Nearest) {
        return {source.pixels +
                    static_cast<std::size_t>(nearestIndex(span.sourceY, limits.minY, limits.maxY)) *
                        source.stride,
                source.stride, false};
    } else {
        const BilinearTap tap = bilinearTap(span.sourceY, limits.minY, limits.maxY);
        return {source.pixels + static_cast<std::size_t>(tap.first) * source.stride,
                static_cast<std::size_t>(tap.second - tap.first) * source.stride,
                span.stepY == 0 && tap.first == tap.second};
    }
}

// Shades one run: its unclamped middle on the vector road when that is enabled, the rest
// with the clamped loop.
template <Sampling sampling, Modulation modulation, RunShape shape>
void shadeTextureRun(FrameBuffer& target, const Span& span, QuadShading& quad) {
    if (!vectorLoopsEnabled()) {
        shadeTextureSpan<sampling, modulation>(target, span, quad.source, quad.modulator);
        return;
    }
    const LevelRows rows = levelRows<sampling, shape>(span, quad.source);
    const PixelRange middle = unclampedPart(span, quad, rows.oneRow);
    shadeTextureSpan<sampling, modulation>(target, partOf(span, span.begin, middle.begin),
                                           quad.source, quad.modulator);
    if (middle.begin < middle.end) {
        const Span inside = partOf(span, middle.begin, middle.end);
        shadeInterior<sampling, modulation, shape>(
            {target.rowAt(span.y), inside.begin, inside.end,
             static_cast<std::uint32_t>(inside.sourceX), static_cast<std::uint32_t>(inside.sourceY),
             static_cast<std::uint32_t>(span.stepX), static_cast<std::uint32_t>(span.stepY),
             rows.upper, rows.below},
            quad.source, quad.modulator);
    }
    shadeTextureSpan<sampling, modulation>(target, partOf(span, middle.end, span.end), quad.source,
                                           quad.modulator);
}

// The run shader for a sampling, a modulator's kind and the shape of a quad's runs.
using TextureRunShader = void (*)(FrameBuffer&, const Span&, QuadShading&);

template <Sampling sampling, Modulation modulation>
TextureRunShader textureRunShader(RunShape shape) {
    switch (shape) {
        case RunShape::LevelUnitStep:
            return &shadeTextureRun<sampling, modulation, RunShape::LevelUnitStep>;
        case RunShape::Level:
            return &shadeTextureRun<sampling, modulation, RunShape::Level>;
        case RunShape::Any:
            break;
    }
    return &shadeTextureRun<sampling, modulation, RunShape::Any>;
}

template <Sampling sampling>
TextureRunShader textureRunShader(Modulation modulation, RunShape shape) {
    switch (modulation) {
        case Modulation::None:
            return textureRunShader<sampling, Modulation::None>(shape);
        case Modulation::Opacity:
            return textureRunShader<sampling, Modulation::Opacity>(shape);
        case Modulation::Tint:
            break;
    }
    return textureRunShader<sampling, Modulation::Tint>(shape);
}

// The shape of every run of a quad, from the 16.16 steps its interior runs follow in 32
// bits. It is chosen once per quad: the steps are the same for all its runs.
RunShape runShape(std::int64_t stepX, std::int64_t stepY) {
    const auto levelStep = static_cast<std::uint32_t>(stepY);
    if (levelStep == 0 && static_cast<std::uint32_t>(stepX) == 65536) {
        return RunShape::LevelUnitStep;
    }
    return levelStep == 0 ? RunShape::Level : RunShape::Any;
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

void setWideVectorLoopsEnabled(bool enabled) {
    wideLoopsEnabled() = enabled;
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
    const std::optional<QuadRows> rows =
        QuadRows::of(target, quadSize, toBuffer, localToRegion(textureRect, rotated, quadSize));
    if (!rows) {
        return;
    }
    const Sampling sampling = options.sampling.value_or(texture.getSampling());
    const bool nearest = sampling == Sampling::Nearest;
    QuadShading quad{
        {texture.getPixels().data(), static_cast<std::size_t>(texture.getPixelsWide()), *limits},
        Modulator(options.tint, options.opacity),
        nearest ? unclampedCoordinates<Sampling::Nearest>(limits->minX, limits->maxX)
                : unclampedCoordinates<Sampling::Bilinear>(limits->minX, limits->maxX),
        nearest ? unclampedCoordinates<Sampling::Nearest>(limits->minY, limits->maxY)
                : unclampedCoordinates<Sampling::Bilinear>(limits->minY, limits->maxY),
        {},
        {}};
    const RunShape shape = runShape(rows->stepX(), rows->stepY());
    const TextureRunShader shade =
        nearest ? textureRunShader<Sampling::Nearest>(quad.modulator.kind(), shape)
                : textureRunShader<Sampling::Bilinear>(quad.modulator.kind(), shape);
    rows->forEachSpan([&](const Span& span) { shade(target, span, quad); }, vectorLoopsEnabled());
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

std::vector<NineSlicePart> nineSliceParts(const Rect& textureRect, bool rotated,
                                          const Rect& capInsets, const Size& quadSize) {
    std::vector<NineSlicePart> parts;
    const Size content = textureRect.size;
    if (!(content.width > 0 && content.height > 0 && quadSize.width > 0 && quadSize.height > 0)) {
        return parts;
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
            parts.push_back({subRegion(textureRect, rotated, part), Size(width, height),
                             Vec2(columns.destination[column], top - height)});
        }
    }
    return parts;
}

void drawNineSlice(FrameBuffer& target, const Texture2D& texture, const Rect& textureRect,
                   bool rotated, const Rect& capInsets, const Size& quadSize,
                   const AffineTransform& toBuffer, const DrawOptions& options) {
    for (const NineSlicePart& part : nineSliceParts(textureRect, rotated, capInsets, quadSize)) {
        const AffineTransform placement =
            toBuffer * AffineTransform::translation(part.offset.x, part.offset.y);
        drawTexturedQuad(target, texture, part.region, rotated, part.size, placement, options);
    }
}

}  // namespace engine::raster
