// A label's text as a texture, rebuilt when the font, string or style changes.
#include "LabelText.h"

#include <algorithm>
#include <cmath>

#include "engine/Image.h"

namespace engine {

// Stores the font, string and style, and builds the size and texture from them on request. Setters
// call invalidate, which marks both results stale; getSize and getTexture then each clear their
// own mark and rebuild their own result. Callers can therefore change several settings in a row
// and pay for one rebuild.
int LabelText::pixelSizeFor(float fontSize) {
    // Rounding NaN or infinity to an integer has no defined result, so such sizes become 1.
    if (!std::isfinite(fontSize)) {
        return 1;
    }
    // 12.5 becomes 13, while 0.2 and negative sizes become 1. Both limits are long to match what
    // lround returns, as clamp needs a single type.
    return static_cast<int>(std::clamp(std::lround(fontSize), 1L, long{Font::kMaxPixelSize}));
}

bool LabelText::setTrueTypeFont(const std::string& fontFile, float fontSize) {
    auto font = FontCache::getInstance()->getFont(fontFile, pixelSizeFor(fontSize));
    if (!font) {
        return false;
    }
    font_ = std::move(font);
    invalidate();
    return true;
}

bool LabelText::setSystemFont(const std::string& family, float fontSize) {
    auto font = FontCache::getInstance()->getSystemFont(family, pixelSizeFor(fontSize));
    if (!font) {
        return false;
    }
    font_ = std::move(font);
    invalidate();
    return true;
}

void LabelText::setString(const std::string& text) {
    // Setting the same string again, for example every frame, costs no new rendering.
    if (text != text_) {
        text_ = text;
        invalidate();
    }
}

void LabelText::setTextColor(Color4B color) {
    if (color != style_.color) {
        style_.color = color;
        invalidate();
    }
}

void LabelText::setOutline(Color4B color, int width) {
    // Clamped before the comparison, so repeating a width above the limit matches the stored one
    // and causes no rebuild.
    width = std::clamp(width, 0, Font::kMaxOutlineWidth);
    if (color != style_.outlineColor || width != style_.outlineWidth) {
        style_.outlineColor = color;
        style_.outlineWidth = width;
        invalidate();
    }
}

void LabelText::setAlignment(TextAlignment alignment) {
    if (alignment != style_.alignment) {
        style_.alignment = alignment;
        invalidate();
    }
}

void LabelText::invalidate() {
    sizeDirty_ = true;
    textureDirty_ = true;
}

Size LabelText::getSize() {
    if (sizeDirty_) {
        sizeDirty_ = false;
        size_ = font_ && !text_.empty() ? font_->measureText(text_, style_.outlineWidth) : Size();
    }
    return size_;
}

const std::shared_ptr<Texture2D>& LabelText::getTexture() {
    if (textureDirty_) {
        // Cleared even if no texture results, so text that renders to an empty image is not tried
        // again until a setting changes.
        textureDirty_ = false;
        texture_.reset();
        if (font_ && !text_.empty()) {
            const Image image = font_->renderText(text_, style_);
            if (!image.isEmpty()) {
                texture_ = Texture2D::createWithImage(image);
            }
        }
    }
    return texture_;
}

}  // namespace engine
