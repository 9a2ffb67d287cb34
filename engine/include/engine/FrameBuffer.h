// A software frame buffer: RGBA8 pixels with premultiplied alpha that the rasteriser
// draws into. Drawing coordinates are the scene's: origin at the BOTTOM-LEFT corner, y
// up, pixel (x, y) covering [x, x + 1) x [y, y + 1). In memory the rows are stored top
// row first, so toImage() and texture copies come out upright without flipping.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Image;

// An axis-aligned pixel rectangle in frame buffer coordinates (bottom-left origin).
struct PLAYDOCK_API PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelRect&) const = default;
};

class PLAYDOCK_API FrameBuffer {
public:
    // A buffer of the given size, cleared to transparent black; a size that an image
    // could not hold (see Image::isAcceptedSize) gives an empty 0 x 0 buffer.
    FrameBuffer(int width, int height);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // Width * height * 4.
    std::size_t getMemorySize() const { return pixels_.size() * sizeof(std::uint32_t); }

    // Fills the whole buffer (the scissor is ignored) with a straight-alpha colour.
    void clear(Color4B color);

    // Limits drawing to a rectangle (intersected with the buffer); nullopt lifts the limit.
    void setScissor(std::optional<PixelRect> rect);
    // The rectangle drawing may touch: the scissor within the buffer, or the whole buffer.
    PixelRect getDrawableRect() const;

    // The straight-alpha colour at (x, y), y counted from the bottom; transparent outside.
    Color4B getPixel(int x, int y) const;
    // The packed premultiplied pixels, top row first.
    const std::vector<std::uint32_t>& getPixels() const { return pixels_; }
    // The row of pixels at y (counted from the bottom); y must be within the buffer.
    std::uint32_t* rowAt(int y) { return pixels_.data() + rowOffset(y); }
    const std::uint32_t* rowAt(int y) const { return pixels_.data() + rowOffset(y); }

    // The contents as an upright straight-alpha image (top row first).
    Image toImage() const;

private:
    std::size_t rowOffset(int y) const {
        return static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::optional<PixelRect> scissor_;
};

}  // namespace engine
