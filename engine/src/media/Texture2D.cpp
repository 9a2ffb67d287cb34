// Textures: premultiplied RGBA8 pixel stores made from images and frame buffers.
#include "engine/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>

#include "PixelOps.h"
#include "base/EngineLog.h"
#include "engine/FrameBuffer.h"
#include "engine/Image.h"

namespace engine {

namespace {

// The id the next texture gets.
std::atomic<std::uint64_t> nextTextureId{1};
// Whom a texture's destruction is told.
std::atomic<Texture2D::ReleaseListener> releaseListener{nullptr};

}  // namespace

// Relaxed order is enough: the atomic increment alone makes the ids distinct, and no other data is
// published through the counter.
Texture2D::Texture2D() : id_(nextTextureId.fetch_add(1, std::memory_order_relaxed)) {}

Texture2D::~Texture2D() {
    // The listener is loaded once, so the pointer tested is the one called even if another thread
    // replaces it meanwhile. It gets only the id, since the texture is already being destroyed.
    if (const ReleaseListener listener = releaseListener.load(std::memory_order_acquire)) {
        listener(id_);
    }
}

void Texture2D::setReleaseListener(ReleaseListener listener) {
    // Storing nullptr ends the notifications. The release order pairs with the acquire load in the
    // destructor.
    releaseListener.store(listener, std::memory_order_release);
}

std::uint32_t premultipliedPixel(Color4B color) {
    // Alpha scales the colours but is stored unchanged: red 200 at alpha 128 becomes 25600 / 255,
    // about 100.
    return packPixel(pixel::divideBy255(std::uint32_t{color.r} * color.a),
                     pixel::divideBy255(std::uint32_t{color.g} * color.a),
                     pixel::divideBy255(std::uint32_t{color.b} * color.a), color.a);
}

Color4B straightColor(std::uint32_t value) {
    const std::uint32_t alpha = value >> 24;
    // Avoids dividing by zero; at alpha 0 the colour cannot be recovered.
    if (alpha == 0) {
        return Color4B::TRANSPARENT;
    }
    const auto unpremultiply = [alpha](std::uint32_t channel) {
        // Adding alpha / 2 rounds to the nearest value, and the clamp catches channels above
        // alpha. Red 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a straight 200 does not
        // come back exactly.
        return static_cast<std::uint8_t>(
            std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
    };
    return {unpremultiply(value & 0xFF), unpremultiply((value >> 8) & 0xFF),
            unpremultiply((value >> 16) & 0xFF), static_cast<std::uint8_t>(alpha)};
}

std::shared_ptr<Texture2D> Texture2D::createWithImage(const Image& image, const std::string& path) {
    try {
        auto texture = std::make_shared<Texture2D>();
        texture->width_ = image.getWidth();
        texture->height_ = image.getHeight();
        texture->path_ = path;
        const std::vector<std::uint8_t>& bytes = image.getData();
        // Four bytes of the image make one 32-bit pixel.
        texture->pixels_.resize(bytes.size() / 4);
        pixel::premultiplyPixels(bytes.data(), texture->pixels_.data(), texture->pixels_.size());
        return texture;
    } catch (const std::bad_alloc&) {
        // If the pixel allocation throws, the unfinished texture is destroyed on the way here, so
        // the release listener can hear of an id that no caller ever received.
        detail::warn("Texture2D: out of memory for a " + std::to_string(image.getWidth()) + " x " +
                     std::to_string(image.getHeight()) + " texture");
        return nullptr;
    }
}

std::shared_ptr<Texture2D> Texture2D::createWithFrameBuffer(const FrameBuffer& buffer) {
    auto texture = std::make_shared<Texture2D>();
    texture->updateWithFrameBuffer(buffer);
    return texture;
}

void Texture2D::updateWithFrameBuffer(const FrameBuffer& buffer) {
    width_ = buffer.getWidth();
    height_ = buffer.getHeight();
    // The buffer's pixels are taken without conversion, unlike image bytes, which are
    // premultiplied first.
    pixels_ = buffer.getPixels();
    // The id stays the same across updates, so the version is what tells that the contents
    // changed.
    ++version_;
}

std::size_t Texture2D::getMemorySize() const {
    // Each factor is widened before multiplying, so a large texture does not overflow int.
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) *
           static_cast<std::size_t>(getBitsPerPixel() / 8);
}

Color4B Texture2D::getPixel(int x, int y) const {
    // Coordinates outside the texture are allowed and read as transparent.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color4B::TRANSPARENT;
    }
    return straightColor(pixels_[static_cast<std::size_t>(y) * width_ + x]);
}

Image Texture2D::toImage() const {
    return pixel::imageFromPremultiplied(pixels_, width_, height_);
}

namespace pixel {

Image imageFromPremultiplied(std::span<const std::uint32_t> pixels, int width, int height) {
    Image image;
    if (!image.initWithSize(width, height)) {
        return image;
    }
    std::vector<std::uint8_t>& bytes = image.getData();
    // The loop follows the span and not width and height, so the span must not hold more pixels
    // than the image has room for.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Color4B color = straightColor(pixels[i]);
        bytes[i * 4] = color.r;
        bytes[i * 4 + 1] = color.g;
        bytes[i * 4 + 2] = color.b;
        bytes[i * 4 + 3] = color.a;
    }
    return image;
}

}  // namespace pixel

}  // namespace engine
