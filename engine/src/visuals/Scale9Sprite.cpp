// Scale-9 sprites: creation from files and frames, and nine-slice drawing.
#include "engine/Scale9Sprite.h"

#include "base/EngineLog.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrameCache.h"

namespace engine::ui {

namespace {

// A new scale-9 sprite given its picture by `setUp`, with cap insets; nullptr on failure.
template <class SetUp>
std::shared_ptr<Scale9Sprite> makeScale9(const Rect& capInsets, SetUp&& setUp) {
    auto sprite = createNode<Scale9Sprite>();
    // The insets are set only after setUp has succeeded; on failure the new node is dropped, so
    // callers get a finished sprite or null.
    if (!sprite || !setUp(*sprite)) {
        return nullptr;
    }
    sprite->setCapInsets(capInsets);
    return sprite;
}

}  // namespace

std::shared_ptr<Scale9Sprite> Scale9Sprite::create() {
    // This sprite has no picture yet, and nine-slice drawing skips it while texture_ is null.
    return createNode<Scale9Sprite>();
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::create(const std::string& filename,
                                                   const Rect& capInsets) {
    return makeScale9(capInsets,
                      [&](Scale9Sprite& sprite) { return sprite.initWithFile(filename); });
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::createWithSpriteFrame(
    const std::shared_ptr<SpriteFrame>& frame, const Rect& capInsets) {
    return makeScale9(capInsets,
                      [&](Scale9Sprite& sprite) { return sprite.initWithSpriteFrame(frame); });
}

std::shared_ptr<Scale9Sprite> Scale9Sprite::createWithSpriteFrameName(const std::string& frameName,
                                                                      const Rect& capInsets) {
    auto frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    // Checked before the frame is passed on, so the warning can give the name that was not found.
    if (!frame) {
        detail::warn("Scale9Sprite: no sprite frame named \"" + frameName + "\"");
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

Rect Scale9Sprite::getEffectiveCapInsets() const {
    // A default Rect means that no insets were chosen. They are then derived from the size of the
    // region in the texture, not from the content size it is stretched to.
    return capInsets_ == Rect() ? raster::defaultCapInsets(rect_.size) : capInsets_;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    if (!scale9Enabled_) {
        Sprite::draw(renderer, worldTransform);
        return;
    }
    if (!texture_ || getDisplayedOpacity() == 0) {
        return;
    }
    // The flip stands to the right of the world transform, so it is applied first, in the sprite's
    // own space. The insets are passed unflipped and turn over with the picture.
    renderer.drawNineSlice(*texture_, rect_, rotated_, getEffectiveCapInsets(), getContentSize(),
                           worldTransform * flipTransform(), drawOptions());
}

}  // namespace engine::ui
