// The sprite: a node that shows a texture region (a whole image, an atlas frame, or a
// render texture's picture). Its content size is the frame's original (untrimmed) size;
// a trimmed frame is drawn at its offset inside that box. Setting another content size
// stretches the picture over it. Flipping mirrors the picture inside the content box;
// the node's geometry does not change. Drawn with the displayed colour as a tint and the
// displayed opacity. Sprites are anchored at their centre unless set otherwise.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Raster.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture2D.h"

namespace engine {

class PLAYDOCK_API Sprite : public Node {
public:
    // An empty sprite: no texture, zero size, draws nothing.
    static std::shared_ptr<Sprite> create();
    // A sprite of an image file (a name resolved through the search paths, loaded once by
    // the texture cache); nullptr, with a log line, when it cannot be loaded.
    static std::shared_ptr<Sprite> create(const std::string& filename);
    // A sprite of a rectangle (top-left origin, texels) of an image file.
    static std::shared_ptr<Sprite> create(const std::string& filename, const Rect& rect);
    // A sprite of a whole texture, or of a rectangle of it; nullptr for a null texture.
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture2D>& texture);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture2D>& texture,
                                                     const Rect& rect, bool rotated = false);
    // A sprite of a frame; nullptr for a null frame.
    static std::shared_ptr<Sprite> createWithSpriteFrame(const std::shared_ptr<SpriteFrame>& frame);
    // A sprite of a frame of the sprite-frame cache; nullptr, with a log line, when the
    // cache has no frame of that name.
    static std::shared_ptr<Sprite> createWithSpriteFrameName(const std::string& frameName);

    Sprite();

    // Shows an image file, the whole of it; false (sprite unchanged) when it cannot be loaded.
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, const Rect& rect);
    // Shows a texture region; the content size becomes the region's size.
    bool initWithTexture(const std::shared_ptr<Texture2D>& texture, const Rect& rect,
                         bool rotated = false);
    bool initWithTexture(const std::shared_ptr<Texture2D>& texture);
    // Shows a frame; the content size becomes its original size.
    bool initWithSpriteFrame(const std::shared_ptr<SpriteFrame>& frame);

    // Shows the whole of another texture (its size becomes the content size); a null
    // texture empties the sprite.
    void setTexture(const std::shared_ptr<Texture2D>& texture);
    // The same with an image file; false (sprite unchanged) when it cannot be loaded.
    bool setTexture(const std::string& filename);
    const std::shared_ptr<Texture2D>& getTexture() const { return texture_; }

    // Shows a frame; the content size becomes its original size. A null frame is ignored.
    virtual void setSpriteFrame(const std::shared_ptr<SpriteFrame>& frame);
    // Shows a frame of the sprite-frame cache; false (unchanged) when there is none.
    bool setSpriteFrame(const std::string& frameName);
    // A frame of what the sprite shows now (texture, region, rotation, offset, original
    // size); nullptr while it has no texture.
    std::shared_ptr<SpriteFrame> getSpriteFrame() const;
    // True when the sprite shows exactly that frame's region of that frame's texture.
    bool isFrameDisplayed(const std::shared_ptr<SpriteFrame>& frame) const;

    // Shows another region of the texture (top-left origin, texels); the content size
    // becomes the untrimmed size (the region's size when zero).
    void setTextureRect(const Rect& rect, bool rotated = false, const Size& untrimmedSize = {});
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rotated_; }
    // The offset of a trimmed region's centre from the content's centre (x right, y up).
    const Vec2& getOffsetPosition() const { return offset_; }
    // The untrimmed size of the region shown.
    const Size& getOriginalSize() const { return originalSize_; }

    // Mirrors the picture left to right (top to bottom) inside the content box.
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

protected:
    // The mirror of the content box that the flips ask for (identity without flips).
    AffineTransform flipTransform() const;
    // The transform from the picture's own box (the original size, y up) to content space:
    // the stretch to the content size and the flips.
    AffineTransform pictureToContent() const;
    // What the picture is drawn with: displayed colour and opacity.
    raster::DrawOptions drawOptions() const;

    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

}  // namespace engine
