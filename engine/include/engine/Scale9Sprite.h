// The scale-9 sprite (ui::Scale9Sprite): a sprite whose picture is cut into a 3 x 3 grid
// by its cap insets, so that any content size keeps the corners at their size, stretches
// the edges along one axis and the centre along both. Nine-slice drawing is on from
// creation; switched off, the picture is stretched over the content size like a plain
// sprite's. Cap insets are the stretchable centre rectangle in the picture's own pixels,
// origin at its TOP-LEFT (x = left border, y = top border). Without cap insets (or after
// setting an empty rectangle at the origin) the middle third of the picture stretches,
// both ways. A trimmed atlas frame is sliced as stored: its trim offset is not applied.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "engine/Sprite.h"

namespace engine::ui {

class PLAYDOCK_API Scale9Sprite : public Sprite {
public:
    // An empty scale-9 sprite.
    static std::shared_ptr<Scale9Sprite> create();
    // From an image file (resolved through the search paths), optionally with cap insets;
    // nullptr, with a log line, when it cannot be loaded.
    static std::shared_ptr<Scale9Sprite> create(const std::string& filename,
                                                const Rect& capInsets = {});
    // From a frame, or a frame of the sprite-frame cache; nullptr when there is none.
    static std::shared_ptr<Scale9Sprite> createWithSpriteFrame(
        const std::shared_ptr<SpriteFrame>& frame, const Rect& capInsets = {});
    static std::shared_ptr<Scale9Sprite> createWithSpriteFrameName(const std::string& frameName,
                                                                   const Rect& capInsets = {});

    // Nine-slice drawing on (the default) or off (plain stretching).
    void setScale9Enabled(bool enabled) { scale9Enabled_ = enabled; }
    bool isScale9Enabled() const { return scale9Enabled_; }
    // The stretchable centre rectangle (top-left origin, picture pixels); Rect() means
    // the default middle third.
    void setCapInsets(const Rect& capInsets) { capInsets_ = capInsets; }
    const Rect& getCapInsets() const { return capInsets_; }
    // The cap insets drawing uses: the ones set, or the default middle third.
    Rect getEffectiveCapInsets() const;

    // The size the sprite is drawn at (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    bool scale9Enabled_ = true;
    Rect capInsets_;
};

}  // namespace engine::ui
