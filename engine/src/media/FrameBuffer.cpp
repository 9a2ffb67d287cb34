// The software frame buffer: storage, clearing, scissor and read-back.
#include "engine/FrameBuffer.h"

#include <algorithm>

#include "PixelOps.h"
#include "engine/Image.h"
#include "engine/Texture2D.h"

namespace engine {

// Stores premultiplied pixels in one array and turns them back into straight colours only when
// they are read. A size that Image would refuse leaves the buffer without pixels. The scissor is
// kept as given and cut to the buffer whenever the drawable area is asked for.
FrameBuffer::FrameBuffer(int width, int height) {
    if (!Image::isAcceptedSize(width, height)) {
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void FrameBuffer::clear(Color4B color) {
    pixel::fillPixels(pixels_.data(), pixels_.size(), premultipliedPixel(color));
}

void FrameBuffer::setScissor(std::optional<PixelRect> rect) {
    scissor_ = rect;
}

PixelRect FrameBuffer::getDrawableRect() const {
    if (!scissor_) {
        return {0, 0, width_, height_};
    }
    const long long left = std::max<long long>(0, scissor_->x);
    const long long bottom = std::max<long long>(0, scissor_->y);
    // Added as long long because x plus width can exceed an int. In a buffer 100 wide, x -10 and
    // width 30 give left 0 and right 20.
    const long long right =
        std::min<long long>(width_, static_cast<long long>(scissor_->x) + scissor_->width);
    const long long top =
        std::min<long long>(height_, static_cast<long long>(scissor_->y) + scissor_->height);
    // A scissor wholly outside, or with no extent, gives a zero size instead of a negative one.
    if (right <= left || top <= bottom) {
        return {static_cast<int>(left), static_cast<int>(bottom), 0, 0};
    }
    return {static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(right - left),
            static_cast<int>(top - bottom)};
}

Color4B FrameBuffer::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color4B::TRANSPARENT;
    }
    return straightColor(rowAt(y)[x]);
}

Image FrameBuffer::toImage() const {
    return pixel::imageFromPremultiplied(pixels_, width_, height_);
}

}  // namespace engine
