// The text a label shows, kept as a texture: the font (a TrueType file or a system
// family, through the font cache), the string, the text and outline colours, and the
// line alignment. The block size and the texture are rebuilt lazily and separately, only
// after a setting has changed: measuring never renders, and drawing a label every frame
// costs one textured quad.
#pragma once

#include <memory>
#include <string>

#include "engine/Font.h"
#include "engine/Geometry.h"
#include "engine/Texture2D.h"

namespace engine {

class LabelText {
public:
    // Uses a TrueType file (a name resolved through the media paths) at a size; false,
    // with the previous font kept, when it cannot be loaded.
    bool setTrueTypeFont(const std::string& fontFile, float fontSize);
    // Uses the installed font fontconfig picks for a family; false only when no font is
    // installed at all.
    bool setSystemFont(const std::string& family, float fontSize);
    bool hasFont() const { return font_ != nullptr; }
    const std::shared_ptr<Font>& getFont() const { return font_; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(Color4B color);
    Color4B getTextColor() const { return style_.color; }
    // An outline of the given width in pixels (clamped to the font's limit); 0 removes it.
    void setOutline(Color4B color, int width);
    int getOutlineWidth() const { return style_.outlineWidth; }
    Color4B getOutlineColor() const { return style_.outlineColor; }
    void setAlignment(TextAlignment alignment);
    TextAlignment getAlignment() const { return style_.alignment; }

    // The size of the text block from the font's glyph metrics (outline included);
    // zero for empty text or without a font.
    Size getSize();
    // The rendered text, or nullptr when there is nothing to draw.
    const std::shared_ptr<Texture2D>& getTexture();

private:
    // The pixel size a font size asks for, within what fonts accept.
    static int pixelSizeFor(float fontSize);
    // Marks the size and the texture as out of date.
    void invalidate();

    std::shared_ptr<Font> font_;
    std::string text_;
    TextStyle style_;
    bool sizeDirty_ = true;
    bool textureDirty_ = true;
    Size size_;
    std::shared_ptr<Texture2D> texture_;
};

}  // namespace engine
