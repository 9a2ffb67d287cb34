// Sprite frames: a texture rectangle with its atlas placement details.
#include "engine/SpriteFrame.h"

#include <utility>

namespace engine {

// Builds a frame from a texture and a rectangle, giving null when there is no texture. An original
// size equal to the default Size is replaced by the rectangle's size, so untrimmed frames need not
// state it.
std::shared_ptr<SpriteFrame> SpriteFrame::create(std::shared_ptr<Texture2D> texture,
                                                 const Rect& rect, bool rotated, const Vec2& offset,
                                                 const Size& originalSize) {
    if (texture == nullptr) {
        return nullptr;
    }
    auto frame = std::make_shared<SpriteFrame>();
    frame->texture_ = std::move(texture);
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize == Size() ? rect.size : originalSize;
    return frame;
}

std::shared_ptr<SpriteFrame> SpriteFrame::createWithTexture(std::shared_ptr<Texture2D> texture) {
    if (texture == nullptr) {
        return nullptr;
    }
    // The size must be read before the next line moves the texture pointer away.
    const Rect rect(Vec2(), texture->getContentSize());
    return create(std::move(texture), rect);
}

}  // namespace engine
