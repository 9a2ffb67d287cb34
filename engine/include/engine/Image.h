// An RGBA8 bitmap in memory with PNG decoding and encoding (libpng).
// Pixels are stored top row first, four bytes per pixel (R, G, B, A), with straight
// (non-premultiplied) alpha: what a PNG file holds is what the bytes hold. Textures
// premultiply when they are made from an image.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class PLAYDOCK_API Image {
public:
    // Largest accepted width or height, in pixels: the texture side that phones' GPUs
    // commonly take.
    static constexpr int kMaxDimension = 8192;
    // Largest accepted pixel store, in bytes (16 megapixels, e.g. 4096 x 4096): what one
    // image may take of a phone's memory.
    static constexpr std::size_t kMaxByteSize = std::size_t{64} << 20;

    // True when an image of this size may be held: both sides positive, within
    // kMaxDimension, and the byte size within kMaxByteSize.
    static bool isAcceptedSize(long long width, long long height);
    // Sets the most pixel memory one decoding may take, in bytes (kMaxByteSize until set).
    // A decoding that needs more fails as it does when memory runs out, with a warning
    // line: a host on a small device keeps pictures smaller, and tests reach that path.
    static void setDecodeMemoryLimit(std::size_t bytes);
    // The pixel memory one decoding may take, in bytes.
    static std::size_t getDecodeMemoryLimit();

    // Decodes a PNG file from a full path; false (image unchanged) on any failure.
    bool initWithImageFile(const std::string& path);
    // Decodes PNG bytes of any colour type and bit depth into RGBA8; false (image
    // unchanged) when the bytes are empty, corrupt, truncated or too large. A header whose
    // size the compressed data cannot possibly fill is refused before any pixel memory is
    // taken, and rows are stored as they arrive, so bad input never touches more memory
    // than its decoded rows need.
    bool initWithImageData(std::span<const std::uint8_t> data);
    // Takes a copy of RGBA8 pixels (straight alpha, top row first).
    bool initWithRawData(std::span<const std::uint8_t> rgba, int width, int height);
    // Makes an image of the given size filled with one colour.
    bool initWithSize(int width, int height, Color4B fill = Color4B::TRANSPARENT);

    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    // The pixel bytes, width * height * 4 of them.
    const std::vector<std::uint8_t>& getData() const { return data_; }
    std::vector<std::uint8_t>& getData() { return data_; }
    // Always false: images keep straight alpha.
    bool hasPremultipliedAlpha() const { return false; }

    // The colour at (x, y), y counted from the top; transparent black outside.
    Color4B getPixel(int x, int y) const;
    // Sets the colour at (x, y), y counted from the top; ignored outside.
    void setPixel(int x, int y, Color4B color);

    // Encodes the image as an RGBA PNG; nullopt when it is empty or encoding fails.
    std::optional<std::vector<std::uint8_t>> encodePNG() const;
    // Writes the image as an RGBA PNG with alpha to a path; true on success. The file is
    // written beside the path and renamed over it, so a failed write (a full disk) leaves
    // whatever was there before and no partial file.
    bool saveToPNG(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> data_;
};

}  // namespace engine
