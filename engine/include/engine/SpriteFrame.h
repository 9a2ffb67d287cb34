// A sprite frame: a rectangle of a texture that a sprite shows, as a texture atlas
// describes it. The rectangle is in texture pixels with the origin at the texture's
// top-left; its size is the frame's unrotated size. A rotated frame is stored turned 90
// degrees clockwise in the texture (it occupies height x width texels). Trimmed frames
// carry the untrimmed original size and the offset of the trimmed rectangle's centre
// from the original's centre (x right, y up).
#pragma once

#include "engine/Export.h"

#include <memory>

#include "engine/Geometry.h"
#include "engine/Texture2D.h"

namespace engine {

class PLAYDOCK_API SpriteFrame {
public:
    // A frame of a texture rectangle; an original size of zero means the rectangle's size.
    static std::shared_ptr<SpriteFrame> create(std::shared_ptr<Texture2D> texture, const Rect& rect,
                                               bool rotated = false, const Vec2& offset = {},
                                               const Size& originalSize = {});
    // A frame showing a whole texture.
    static std::shared_ptr<SpriteFrame> createWithTexture(std::shared_ptr<Texture2D> texture);

    const std::shared_ptr<Texture2D>& getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
};

}  // namespace engine
