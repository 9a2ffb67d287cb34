// A texture: an RGBA8 pixel store the rasteriser samples from, made from an image or a
// frame buffer. Pixels are packed 32-bit values (see packPixel) with PREMULTIPLIED alpha,
// top row first; the texture's own coordinates have their origin at the top-left pixel,
// as atlas files give frame rectangles.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class FrameBuffer;
class Image;

// How the rasteriser reads texels between pixel centres.
enum class Sampling { Nearest, Bilinear };

// Packs premultiplied channels into one pixel value: R in the low byte, A in the high one.
constexpr std::uint32_t packPixel(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                  std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// Premultiplies a straight-alpha colour and packs it.
PLAYDOCK_API std::uint32_t premultipliedPixel(Color4B color);
// Unpacks a premultiplied pixel back to a straight-alpha colour.
PLAYDOCK_API Color4B straightColor(std::uint32_t pixel);

class PLAYDOCK_API Texture2D : public std::enable_shared_from_this<Texture2D> {
public:
    enum class PixelFormat { RGBA8888 };

    // Told the id of every texture that is destroyed (a GPU backend drops its copy).
    using ReleaseListener = void (*)(std::uint64_t id);

    Texture2D();
    ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // A texture holding the image's pixels (premultiplied on the way in); the path
    // records where the image came from, if anywhere. nullptr, with a warning line, when
    // memory runs out for its pixels.
    static std::shared_ptr<Texture2D> createWithImage(const Image& image,
                                                      const std::string& path = "");
    // A texture holding a copy of a frame buffer's pixels, upright.
    static std::shared_ptr<Texture2D> createWithFrameBuffer(const FrameBuffer& buffer);

    // Replaces the pixels with a frame buffer's (render targets redraw into one texture).
    void updateWithFrameBuffer(const FrameBuffer& buffer);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    PixelFormat getPixelFormat() const { return PixelFormat::RGBA8888; }
    int getBitsPerPixel() const { return 32; }
    // Width * height * bytes per pixel.
    std::size_t getMemorySize() const;
    // The full path of the file it was loaded from; empty for made-up textures.
    const std::string& getPath() const { return path_; }
    bool hasPremultipliedAlpha() const { return true; }

    // Packed premultiplied pixels, width * height of them, top row first.
    const std::vector<std::uint32_t>& getPixels() const { return pixels_; }
    // The straight-alpha colour at (x, y), y counted from the top; transparent outside.
    Color4B getPixel(int x, int y) const;
    // The pixels as a straight-alpha image.
    Image toImage() const;

    // How sprites drawn from this texture are sampled (bilinear unless set otherwise).
    Sampling getSampling() const { return sampling_; }
    void setSampling(Sampling sampling) { sampling_ = sampling; }
    // Nearest sampling, for pixel art.
    void setAliasTexParameters() { sampling_ = Sampling::Nearest; }
    // Bilinear sampling.
    void setAntiAliasTexParameters() { sampling_ = Sampling::Bilinear; }

    // A number that no other texture of the process has had.
    std::uint64_t getId() const { return id_; }
    // Goes up whenever the pixels are replaced, so a copy of them knows it is stale.
    std::uint64_t getVersion() const { return version_; }
    // Sets the one release listener (nullptr: none); called on the engine's thread.
    static void setReleaseListener(ReleaseListener listener);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    std::string path_;
    Sampling sampling_ = Sampling::Bilinear;
    std::uint64_t id_ = 0;
    std::uint64_t version_ = 0;
};

}  // namespace engine
