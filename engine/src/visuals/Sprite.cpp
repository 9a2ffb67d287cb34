// Sprites: the texture region they show, where it comes from, and how it is drawn.
#include "engine/Sprite.h"

#include "base/EngineLog.h"
#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {

namespace {

// Why an image file gave no texture: the search paths tried when no file has the name,
// else the file that does not decode.
std::string whyNotLoaded(const std::string& filename) {
    // The path is looked up again here only to word the message: a non-empty result means the file
    // was found, so the decoding must be what failed.
    FileUtils* files = FileUtils::getInstance();
    const std::string found = files->fullPathForFilename(filename);
    if (!found.empty()) {
        return "\"" + found + "\" is no image that decodes";
    }
    // A name starting with a slash is reported without the search paths, since listing them would
    // not help to find an absolute path.
    if (!filename.empty() && filename.front() == '/') {
        return "no such file";
    }
    // Each path is quoted, and all but the first get a comma in front: paths a and b give "a",
    // "b". An empty list leaves the string empty, which picks the other message below.
    std::string tried;
    for (const std::string& path : files->getSearchPaths()) {
        tried += (tried.empty() ? "\"" : ", \"") + path + "\"";
    }
    return tried.empty() ? "no such file, and no search paths are set"
                         : "no such file under the search paths " + tried;
}

// The cached texture of an image file, with a log line when it cannot be loaded.
std::shared_ptr<Texture2D> loadTexture(const std::string& filename) {
    auto texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) {
        detail::warn("Sprite: cannot load the image \"" + filename +
                     "\": " + whyNotLoaded(filename));
    }
    return texture;
}

// Builds a sprite and lets `setUp` give it its picture; nullptr when that fails.
template <class SetUp>
std::shared_ptr<Sprite> makeSprite(SetUp&& setUp) {
    auto sprite = createNode<Sprite>();
    // The setup step runs only when the node was created, and a sprite whose setup fails is
    // dropped, so callers get either a sprite with its picture or nullptr.
    return sprite && setUp(*sprite) ? sprite : nullptr;
}

}  // namespace

Sprite::Sprite() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

std::shared_ptr<Sprite> Sprite::create() {
    return createNode<Sprite>();
}

std::shared_ptr<Sprite> Sprite::create(const std::string& filename) {
    return makeSprite([&](Sprite& sprite) { return sprite.initWithFile(filename); });
}

std::shared_ptr<Sprite> Sprite::create(const std::string& filename, const Rect& rect) {
    return makeSprite([&](Sprite& sprite) { return sprite.initWithFile(filename, rect); });
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture2D>& texture) {
    return makeSprite([&](Sprite& sprite) { return sprite.initWithTexture(texture); });
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture2D>& texture,
                                                  const Rect& rect, bool rotated) {
    return makeSprite(
        [&](Sprite& sprite) { return sprite.initWithTexture(texture, rect, rotated); });
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrame(const std::shared_ptr<SpriteFrame>& frame) {
    return makeSprite([&](Sprite& sprite) { return sprite.initWithSpriteFrame(frame); });
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // The missing name is logged here because createWithSpriteFrame returns nullptr for a null
    // frame without saying why.
    if (!frame) {
        detail::warn("Sprite: no sprite frame named \"" + frameName + "\"");
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    auto texture = loadTexture(filename);
    return texture && initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    auto texture = loadTexture(filename);
    return texture && initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(const std::shared_ptr<Texture2D>& texture) {
    return texture && initWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Sprite::initWithTexture(const std::shared_ptr<Texture2D>& texture, const Rect& rect,
                             bool rotated) {
    // A null texture is refused before any field changes, so a failed call leaves the sprite's
    // earlier picture in place.
    if (!texture) {
        return false;
    }
    texture_ = texture;
    setTextureRect(rect, rotated);
    return true;
}

bool Sprite::initWithSpriteFrame(const std::shared_ptr<SpriteFrame>& frame) {
    if (!frame || !frame->getTexture()) {
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

// Unlike initWithTexture, this accepts null: the sprite then has no texture and draw returns
// early. A new texture is shown whole, which discards any earlier rect, offset and rotation.
void Sprite::setTexture(const std::shared_ptr<Texture2D>& texture) {
    texture_ = texture;
    setTextureRect(texture ? Rect(Vec2(), texture->getContentSize()) : Rect());
}

bool Sprite::setTexture(const std::string& filename) {
    auto texture = loadTexture(filename);
    // When loading fails the sprite keeps showing its old picture.
    if (!texture) {
        return false;
    }
    setTexture(texture);
    return true;
}

void Sprite::setSpriteFrame(const std::shared_ptr<SpriteFrame>& frame) {
    if (!frame || !frame->getTexture()) {
        return;
    }
    texture_ = frame->getTexture();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    // Must follow setTextureRect, which resets the offset to zero; set earlier, the frame's offset
    // would be lost and a trimmed picture would be drawn out of place.
    offset_ = frame->getOffset();
}

bool Sprite::setSpriteFrame(const std::string& frameName) {
    auto frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        detail::warn("Sprite: no sprite frame named \"" + frameName + "\"");
        return false;
    }
    setSpriteFrame(frame);
    return true;
}

// The frame is put together from the current fields, not remembered from setSpriteFrame, so after
// a change of texture or rect it describes what is shown now.
std::shared_ptr<SpriteFrame> Sprite::getSpriteFrame() const {
    if (!texture_) {
        return nullptr;
    }
    return SpriteFrame::create(texture_, rect_, rotated_, offset_, originalSize_);
}

// Compares the texture by pointer, then the rect and the rotation; the offset and the original
// size are not looked at.
bool Sprite::isFrameDisplayed(const std::shared_ptr<SpriteFrame>& frame) const {
    return frame && frame->getTexture() == texture_ && frame->getRect() == rect_ &&
           frame->isRotated() == rotated_;
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rotated_ = rotated;
    offset_ = Vec2();
    // The untrimmed size counts only when both sides are positive; otherwise the rect's own size
    // stands in. A 60 by 40 rect with an untrimmed size of 100 by 0 gives 60 by 40.
    originalSize_ = untrimmedSize.width > 0 && untrimmedSize.height > 0 ? untrimmedSize : rect.size;
    // Replaces any content size set before, so a caller who wants the sprite stretched must set
    // its size after choosing the picture.
    setContentSize(originalSize_);
}

AffineTransform Sprite::flipTransform() const {
    const Size& content = getContentSize();
    // The scale applies first and mirrors about the origin, then the translation brings the result
    // back into the content box. With a width of 100, a flipped x of 30 becomes -30 and then 70.
    return AffineTransform::translation(flippedX_ ? content.width : 0,
                                        flippedY_ ? content.height : 0) *
           AffineTransform::scale(flippedX_ ? -1.0f : 1.0f, flippedY_ ? -1.0f : 1.0f);
}

// Maps the untrimmed picture onto the content box. A picture 50 wide in content 100 wide is
// stretched by 2; a side of zero uses 1 to avoid dividing by zero. Flipping comes after stretching
// because flipTransform measures in content units.
AffineTransform Sprite::pictureToContent() const {
    const Size& content = getContentSize();
    const float stretchX = originalSize_.width > 0 ? content.width / originalSize_.width : 1.0f;
    const float stretchY = originalSize_.height > 0 ? content.height / originalSize_.height : 1.0f;
    return flipTransform() * AffineTransform::scale(stretchX, stretchY);
}

raster::DrawOptions Sprite::drawOptions() const {
    return {getDisplayedColor(), getDisplayedOpacity(), std::nullopt};
}

void Sprite::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    if (!texture_ || getDisplayedOpacity() == 0) {
        return;
    }
    // The trimmed rect sits centred in the untrimmed picture, moved by the offset. With an
    // original width of 100, a rect width of 60 and an offset of 5, left is 20 + 5 = 25.
    const float left = (originalSize_.width - rect_.size.width) / 2 + offset_.x;
    const float bottom = (originalSize_.height - rect_.size.height) / 2 + offset_.y;
    // Read from right to left: the rect is placed within the untrimmed picture, then stretched and
    // flipped with it, then taken to the world. Flipping therefore mirrors the trimmed margins
    // too.
    const AffineTransform placement =
        worldTransform * pictureToContent() * AffineTransform::translation(left, bottom);
    renderer.drawTextureRegion(*texture_, rect_, rotated_, rect_.size, placement, drawOptions());
}

}  // namespace engine
