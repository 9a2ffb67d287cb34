// The label: a node that shows a line (or "\n"-separated lines) of UTF-8 text in a
// TrueType font file or an installed system font. Its content size is the text block's
// size from the real glyph metrics (outline included), updated at every change of text,
// font or style; glyphs a font lacks come from an installed font that has them (Chinese
// text in a Latin font). A content size set by hand keeps the text block centred in it
// until the next change. The text colour (with alpha) and the outline are the label's
// own; the node's displayed colour tints them and its displayed opacity fades them.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/Geometry.h"
#include "engine/Node.h"

namespace engine {

class LabelText;

// How the lines of a multi-line label line up.
enum class TextHAlignment { LEFT, CENTER, RIGHT };

// A TrueType font file and how to use it.
struct PLAYDOCK_API TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    // Outline width in pixels; 0 draws none.
    int outlineSize = 0;

    TTFConfig() = default;
    TTFConfig(std::string path, float size = 12, int outline = 0)
        : fontFilePath(std::move(path)), fontSize(size), outlineSize(outline) {}
};

class PLAYDOCK_API Label : public Node {
public:
    // An empty label without a font: zero size until it gets a font and text.
    static std::shared_ptr<Label> create();
    // A label in a TrueType file (resolved through the search paths) at a size; nullptr,
    // with a log line, when the file cannot be loaded as a font.
    static std::shared_ptr<Label> createWithTTF(const std::string& text,
                                                const std::string& fontFile, float fontSize);
    static std::shared_ptr<Label> createWithTTF(const TTFConfig& config, const std::string& text,
                                                TextHAlignment alignment = TextHAlignment::LEFT);
    // A label in the installed font fontconfig picks for a family ("Arial" resolves to an
    // installed substitute); nullptr only when no font is installed at all.
    static std::shared_ptr<Label> createWithSystemFont(const std::string& text,
                                                       const std::string& family, float fontSize);

    Label();
    ~Label() override;

    // Switches to a TrueType configuration; false (label unchanged) when the file cannot
    // be loaded.
    bool setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return ttfConfig_; }
    // True when the text is set in a TrueType file rather than a system font.
    bool usesTrueTypeFile() const { return usesTrueTypeFile_; }
    // Switches to a system font family (at the current system font size).
    void setSystemFontName(const std::string& family);
    const std::string& getSystemFontName() const { return systemFontName_; }
    // Changes the size of the font in use.
    void setSystemFontSize(float fontSize);
    float getSystemFontSize() const { return systemFontSize_; }
    // True when the label has a font to draw with.
    bool hasFont() const;

    void setString(const std::string& text);
    const std::string& getString() const;
    // The colour of the glyphs, alpha included (default opaque white).
    void setTextColor(const Color4B& color);
    Color4B getTextColor() const;
    // Draws an outline of the given width (pixels) in a colour under the glyphs; a width of
    // 0 or less keeps the current width (1 when there is none yet).
    void enableOutline(const Color4B& color, int outlineSize = -1);
    // Removes the outline.
    void disableEffect();
    int getOutlineSize() const;
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const;

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    // Makes the content size the text block's size.
    void updateContentSize();
    // Uses a system font family at a size; false when none is installed.
    bool useSystemFont(const std::string& family, float fontSize);

    std::unique_ptr<LabelText> text_;
    TTFConfig ttfConfig_;
    std::string systemFontName_ = "Arial";
    float systemFontSize_ = 12;
    bool usesTrueTypeFile_ = false;
};

}  // namespace engine
