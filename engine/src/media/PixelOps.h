// Arithmetic on packed premultiplied RGBA8 pixels shared by textures, frame buffers and
// the rasteriser. Two channels are processed at once in the 0x00FF00FF lanes of a
// 32-bit value; every lane result stays below 65536, so lanes never carry into each other.
// The vector forms below (GCC and Clang vector extensions, which become SSE2 or NEON, or
// plain scalar code on a target without either) give exactly the scalar forms' results.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "engine/Image.h"

namespace engine::pixel {

// An upright straight-alpha image of packed premultiplied pixels (top row first).
Image imageFromPremultiplied(std::span<const std::uint32_t> pixels, int width, int height);

inline constexpr std::uint32_t kLaneMask = 0x00FF00FF;

// x / 255 rounded to nearest, for x up to 255 * 255.
constexpr std::uint32_t divideBy255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Scales both lanes of a lane pair by factor / 255, rounded (factor 0..255).
constexpr std::uint32_t scaleLanesBy255(std::uint32_t lanes, std::uint32_t factor) {
    std::uint32_t product = lanes * factor + 0x00800080;
    return ((product + ((product >> 8) & kLaneMask)) >> 8) & kLaneMask;
}

// Scales every channel by factor / 256 (factor 0..256), truncating.
constexpr std::uint32_t scalePixel(std::uint32_t pixel, std::uint32_t factor) {
    const std::uint32_t redBlue = (((pixel & kLaneMask) * factor) >> 8) & kLaneMask;
    const std::uint32_t greenAlpha = ((((pixel >> 8) & kLaneMask) * factor) >> 8) & kLaneMask;
    return redBlue | (greenAlpha << 8);
}

// Mixes a 2 x 2 block of pixels by the horizontal and vertical weights (0..255) of the
// right column and the bottom row; weights of 0 give the top-left pixel exactly.
constexpr std::uint32_t mixFourPixels(std::uint32_t topLeft, std::uint32_t topRight,
                                      std::uint32_t bottomLeft, std::uint32_t bottomRight,
                                      std::uint32_t weightX, std::uint32_t weightY) {
    const std::uint32_t right = (weightX * (256 - weightY)) >> 8;
    const std::uint32_t bottom = ((256 - weightX) * weightY) >> 8;
    const std::uint32_t diagonal = (weightX * weightY) >> 8;
    const std::uint32_t first = 256 - right - bottom - diagonal;
    const std::uint32_t redBlue =
        ((topLeft & kLaneMask) * first + (topRight & kLaneMask) * right +
         (bottomLeft & kLaneMask) * bottom + (bottomRight & kLaneMask) * diagonal) >>
        8;
    const std::uint32_t greenAlpha =
        (((topLeft >> 8) & kLaneMask) * first + ((topRight >> 8) & kLaneMask) * right +
         ((bottomLeft >> 8) & kLaneMask) * bottom + ((bottomRight >> 8) & kLaneMask) * diagonal) >>
        8;
    return (redBlue & kLaneMask) | ((greenAlpha & kLaneMask) << 8);
}

// Source-over blend of a premultiplied source onto a premultiplied destination.
constexpr std::uint32_t blendOver(std::uint32_t destination, std::uint32_t source) {
    const std::uint32_t sourceAlpha = source >> 24;
    if (sourceAlpha == 255) {
        return source;
    }
    if (source == 0) {
        return destination;
    }
    const std::uint32_t remaining = 255 - sourceAlpha;
    const std::uint32_t redBlue = scaleLanesBy255(destination & kLaneMask, remaining);
    const std::uint32_t greenAlpha = scaleLanesBy255((destination >> 8) & kLaneMask, remaining);
    return source + (redBlue | (greenAlpha << 8));
}

// Four packed pixels.
using PixelQuad = std::uint32_t __attribute__((vector_size(16)));
// The sixteen bytes of four packed pixels.
using ByteQuad = std::uint8_t __attribute__((vector_size(16)));
// The eight channels of two pixels widened to 16 bits; no result below exceeds 65535.
using ChannelPair = std::uint16_t __attribute__((vector_size(16)));
// The eight bytes of two packed pixels.
using BytePair = std::uint8_t __attribute__((vector_size(8)));

// Sets `count` pixels to one value.
inline void fillPixels(std::uint32_t* pixels, std::size_t count, std::uint32_t value) {
    const PixelQuad quad = {value, value, value, value};
    std::size_t index = 0;
    for (; index + 4 <= count; index += 4) {
        std::memcpy(pixels + index, &quad, sizeof quad);
    }
    for (; index < count; ++index) {
        pixels[index] = value;
    }
}

// Premultiplies two straight-alpha pixels (eight bytes, R G B A each) into packed
// premultiplied pixels in 16-bit lanes; every value is premultipliedPixel's.
inline void premultiplyPair(const std::uint8_t* rgba, std::uint32_t* out) {
    const ChannelPair alphaLanes = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    BytePair bytes;
    std::memcpy(&bytes, rgba, sizeof bytes);
    const ChannelPair channels = __builtin_convertvector(bytes, ChannelPair);
    const ChannelPair alpha = __builtin_shufflevector(channels, channels, 3, 3, 3, 3, 7, 7, 7, 7);
    ChannelPair scaled = channels * alpha + 128;
    scaled = (scaled + (scaled >> 8)) >> 8;
    scaled = (scaled & ~alphaLanes) | (channels & alphaLanes);
    const BytePair packed = __builtin_convertvector(scaled, BytePair);
    std::memcpy(out, &packed, sizeof packed);
}

// Premultiplies `count` straight-alpha pixels (four bytes each, R G B A in memory order)
// into packed premultiplied pixels. Four at a time: a run of opaque pixels is copied as it
// is and a run of clear ones written as zero (the products for alpha 255 and 0), others
// go two at a time in 16-bit lanes, the rest one by one; every value is premultipliedPixel's.
inline void premultiplyPixels(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count) {
    constexpr std::uint64_t kAlphaBytes = 0xFF000000FF000000;
    std::size_t index = 0;
    for (; index + 4 <= count; index += 4) {
        std::uint64_t halves[2];
        std::memcpy(halves, rgba + index * 4, sizeof halves);
        if ((halves[0] & halves[1] & kAlphaBytes) == kAlphaBytes) {
            std::memcpy(out + index, halves, sizeof halves);
        } else if (((halves[0] | halves[1]) & kAlphaBytes) == 0) {
            std::memset(out + index, 0, sizeof halves);
        } else {
            premultiplyPair(rgba + index * 4, out + index);
            premultiplyPair(rgba + index * 4 + 8, out + index + 2);
        }
    }
    for (; index < count; ++index) {
        const std::uint8_t* p = rgba + index * 4;
        out[index] = divideBy255(std::uint32_t{p[0]} * p[3]) |
                     (divideBy255(std::uint32_t{p[1]} * p[3]) << 8) |
                     (divideBy255(std::uint32_t{p[2]} * p[3]) << 16) | (std::uint32_t{p[3]} << 24);
    }
}

// Four pixels read from (possibly unaligned) memory.
inline PixelQuad loadQuad(const std::uint32_t* pixels) {
    PixelQuad quad;
    std::memcpy(&quad, pixels, sizeof quad);
    return quad;
}

// Writes four pixels to (possibly unaligned) memory.
inline void storeQuad(std::uint32_t* pixels, PixelQuad quad) {
    std::memcpy(pixels, &quad, sizeof quad);
}

// The channels of the first two of four pixels, widened.
inline ChannelPair widenLow(PixelQuad quad) {
    const ByteQuad bytes = std::bit_cast<ByteQuad>(quad);
    const ByteQuad zero{};
    return std::bit_cast<ChannelPair>(__builtin_shufflevector(bytes, zero, 0, 16, 1, 17, 2, 18, 3,
                                                              19, 4, 20, 5, 21, 6, 22, 7, 23));
}

// The channels of the last two of four pixels, widened.
inline ChannelPair widenHigh(PixelQuad quad) {
    const ByteQuad bytes = std::bit_cast<ByteQuad>(quad);
    const ByteQuad zero{};
    return std::bit_cast<ChannelPair>(__builtin_shufflevector(bytes, zero, 8, 24, 9, 25, 10, 26, 11,
                                                              27, 12, 28, 13, 29, 14, 30, 15, 31));
}

// Four pixels packed back from the channels of two pairs, all below 256.
inline PixelQuad narrowPairs(ChannelPair low, ChannelPair high) {
    return std::bit_cast<PixelQuad>(
        __builtin_shufflevector(std::bit_cast<ByteQuad>(low), std::bit_cast<ByteQuad>(high), 0, 2,
                                4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30));
}

// Scales every channel by its factor / 256 (factors 0..256), truncating: scalePixel with
// one factor per channel.
inline ChannelPair scaleChannels(ChannelPair channels, ChannelPair factors) {
    return (channels * factors) >> 8;
}

// blendOver on two pixels at once: every channel of the destination is scaled by
// (255 - source alpha) / 255, rounded, and the source added.
inline ChannelPair blendOverPair(ChannelPair destination, ChannelPair source) {
    const ChannelPair alpha = __builtin_shufflevector(source, source, 3, 3, 3, 3, 7, 7, 7, 7);
    ChannelPair product = destination * (255 - alpha) + 128;
    product = (product + (product >> 8)) >> 8;
    return source + product;
}

// Two adjacent pixels (the first in the low half), widened.
inline ChannelPair widenPair(std::uint64_t pixels) {
    const PixelQuad quad = {static_cast<std::uint32_t>(pixels),
                            static_cast<std::uint32_t>(pixels >> 32), 0, 0};
    return widenLow(quad);
}

// mixFourPixels on a 2 x 2 block given as its top and bottom pairs of pixels.
inline std::uint32_t mixBlock(ChannelPair top, ChannelPair bottom, std::uint32_t weightX,
                              std::uint32_t weightY) {
    const std::uint16_t right = static_cast<std::uint16_t>((weightX * (256 - weightY)) >> 8);
    const std::uint16_t lower = static_cast<std::uint16_t>(((256 - weightX) * weightY) >> 8);
    const std::uint16_t diagonal = static_cast<std::uint16_t>((weightX * weightY) >> 8);
    const std::uint16_t first = static_cast<std::uint16_t>(256 - right - lower - diagonal);
    const ChannelPair topWeights = {first, first, first, first, right, right, right, right};
    const ChannelPair bottomWeights = {lower,    lower,    lower,    lower,
                                       diagonal, diagonal, diagonal, diagonal};
    const ChannelPair sums = top * topWeights + bottom * bottomWeights;
    const ChannelPair mixed =
        (sums + __builtin_shufflevector(sums, sums, 4, 5, 6, 7, 0, 1, 2, 3)) >> 8;
    return static_cast<std::uint32_t>(
        std::bit_cast<std::uint64_t>(__builtin_convertvector(mixed, BytePair)));
}

// Two 64-bit values (each two adjacent pixels) side by side as four pixels.
inline PixelQuad quadOfPairs(std::uint64_t first, std::uint64_t second) {
    using PairQuad = std::uint64_t __attribute__((vector_size(16)));
    return std::bit_cast<PixelQuad>(PairQuad{first, second});
}

// The first and third of four pixels followed by the second and fourth.
inline PixelQuad evenThenOdd(PixelQuad quad) {
    return __builtin_shufflevector(quad, quad, 0, 2, 1, 3);
}

// mixFourPixels on two 2 x 2 blocks at once, given the widened channels of each corner
// (the first block's in the low half of each pair) and the weights (0..255) repeated over
// each block's four channel lanes.
inline ChannelPair mixPairs(ChannelPair topLeft, ChannelPair topRight, ChannelPair bottomLeft,
                            ChannelPair bottomRight, ChannelPair weightX, ChannelPair weightY) {
    const ChannelPair right = (weightX * (256 - weightY)) >> 8;
    const ChannelPair lower = ((256 - weightX) * weightY) >> 8;
    const ChannelPair diagonal = (weightX * weightY) >> 8;
    const ChannelPair first = 256 - right - lower - diagonal;
    return (topLeft * first + topRight * right + bottomLeft * lower + bottomRight * diagonal) >> 8;
}

// Whether every alpha channel of two pairs of widened pixels is 255.
inline bool arePairsOpaque(ChannelPair first, ChannelPair second) {
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves both = std::bit_cast<Halves>(first & second);
    return ((both[0] & both[1]) >> 48) == 255;
}

// Whether all four pixels are zero (transparent black).
inline bool isQuadClear(PixelQuad quad) {
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves halves = std::bit_cast<Halves>(quad);
    return (halves[0] | halves[1]) == 0;
}

// Whether all four pixels have alpha 255.
inline bool isQuadOpaque(PixelQuad quad) {
    using Halves = std::uint64_t __attribute__((vector_size(16)));
    const Halves halves = std::bit_cast<Halves>(quad);
    const std::uint64_t both = halves[0] & halves[1];
    return ((both & (both << 32)) >> 56) == 255;
}

// The texel index under a 16.16 coordinate, clamped.
[[gnu::always_inline]] inline int nearestIndex(std::int64_t coordinate, int low, int high) {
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
[[gnu::always_inline]] inline BilinearTap bilinearTap(std::int64_t coordinate, int low, int high) {
    const std::int64_t shifted = coordinate - 32768;
    const std::int64_t index = shifted >> 16;
    return {static_cast<int>(std::clamp<std::int64_t>(index, low, high)),
            static_cast<int>(std::clamp<std::int64_t>(index + 1, low, high)),
            static_cast<std::uint32_t>((shifted >> 8) & 0xFF)};
}

}  // namespace engine::pixel
