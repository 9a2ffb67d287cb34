// Arithmetic on packed premultiplied RGBA8 pixels shared by textures, frame buffers and
// the rasteriser. Two channels are processed at once in the 0x00FF00FF lanes of a
// 32-bit value; every lane result stays below 65536, so lanes never carry into each other.
#pragma once

#include <cstdint>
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

}  // namespace engine::pixel
