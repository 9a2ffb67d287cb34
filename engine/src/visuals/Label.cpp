// Labels: font choice, text and style, and drawing the rendered text block.
#include "engine/Label.h"

#include <cmath>

#include "LabelText.h"
#include "base/EngineLog.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

// Shows a block of text as one textured quad. The label holds the node side and the font choice,
// while its LabelText holds the string, style, size and texture. Setters for the font, the string
// and the outline end in updateContentSize, which only measures; the texture is fetched in draw. A
// file font and a system font are alternatives, and usesTrueTypeFile_ records which of them a
// later size change goes through.
TextAlignment toTextAlignment(TextHAlignment alignment) {
    switch (alignment) {
        case TextHAlignment::CENTER:
            return TextAlignment::Center;
        case TextHAlignment::RIGHT:
            return TextAlignment::Right;
        case TextHAlignment::LEFT:
            break;
    }
    return TextAlignment::Left;
}

}  // namespace

std::shared_ptr<Label> Label::create() {
    return createNode<Label>();
}

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize) {
    return createWithTTF(TTFConfig(fontFile, fontSize), text);
}

std::shared_ptr<Label> Label::createWithTTF(const TTFConfig& config, const std::string& text,
                                            TextHAlignment alignment) {
    auto label = create();
    // A font that cannot be loaded gives no label at all, which lets a caller try another font, as
    // Button::title does.
    if (!label || !label->setTTFConfig(config)) {
        return nullptr;
    }
    label->setHorizontalAlignment(alignment);
    label->setString(text);
    return label;
}

std::shared_ptr<Label> Label::createWithSystemFont(const std::string& text,
                                                   const std::string& family, float fontSize) {
    auto label = create();
    if (!label || !label->useSystemFont(family, fontSize)) {
        return nullptr;
    }
    label->setString(text);
    return label;
}

Label::Label() : text_(std::make_unique<LabelText>()) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Label::~Label() = default;

bool Label::setTTFConfig(const TTFConfig& config) {
    // On failure the stored config, the flag and the previous font stay as they were.
    if (!text_->setTrueTypeFont(config.fontFilePath, config.fontSize)) {
        detail::warn("Label: cannot load the font \"" + config.fontFilePath + "\"");
        return false;
    }
    ttfConfig_ = config;
    usesTrueTypeFile_ = true;
    // A config without an outline leaves the present outline alone rather than removing it.
    if (config.outlineSize > 0) {
        text_->setOutline(text_->getOutlineColor(), config.outlineSize);
    }
    updateContentSize();
    return true;
}

void Label::setSystemFontName(const std::string& family) {
    useSystemFont(family, systemFontSize_);
}

void Label::setSystemFontSize(float fontSize) {
    if (usesTrueTypeFile_) {
        // The size is changed on a copy, so ttfConfig_ takes it only once the font has loaded.
        TTFConfig config = ttfConfig_;
        config.fontSize = fontSize;
        setTTFConfig(config);
        return;
    }
    useSystemFont(systemFontName_, fontSize);
}

bool Label::useSystemFont(const std::string& family, float fontSize) {
    if (!text_->setSystemFont(family, fontSize)) {
        detail::warn("Label: no font is installed for \"" + family + "\"");
        return false;
    }
    // Recorded only after the font was found, so a later size or name change builds on a choice
    // that worked.
    systemFontName_ = family;
    systemFontSize_ = fontSize;
    usesTrueTypeFile_ = false;
    updateContentSize();
    return true;
}

bool Label::hasFont() const {
    return text_->hasFont();
}

void Label::setString(const std::string& text) {
    text_->setString(text);
    updateContentSize();
}

const std::string& Label::getString() const {
    return text_->getString();
}

void Label::setTextColor(const Color4B& color) {
    // No new measurement is needed, as colour does not alter the glyph sizes.
    text_->setTextColor(color);
}

Color4B Label::getTextColor() const {
    return text_->getTextColor();
}

void Label::enableOutline(const Color4B& color, int outlineSize) {
    const int current = text_->getOutlineWidth();
    // A positive size wins, then the present width, then 1: asking for 0 keeps an outline of 3 and
    // gives a label without one a width of 1.
    const int width = outlineSize > 0 ? outlineSize : (current > 0 ? current : 1);
    text_->setOutline(color, width);
    updateContentSize();
}

void Label::disableEffect() {
    text_->setOutline(text_->getOutlineColor(), 0);
    updateContentSize();
}

int Label::getOutlineSize() const {
    return text_->getOutlineWidth();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    text_->setAlignment(toTextAlignment(alignment));
}

TextHAlignment Label::getHorizontalAlignment() const {
    switch (text_->getAlignment()) {
        case TextAlignment::Center:
            return TextHAlignment::CENTER;
        case TextAlignment::Right:
            return TextHAlignment::RIGHT;
        case TextAlignment::Left:
            break;
    }
    return TextHAlignment::LEFT;
}

void Label::updateContentSize() {
    setContentSize(text_->getSize());
}

void Label::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    // Tested before getTexture, so a fully transparent label does not cause its text to be
    // rendered.
    if (getDisplayedOpacity() == 0) {
        return;
    }
    const std::shared_ptr<Texture2D>& texture = text_->getTexture();
    if (!texture) {
        return;
    }
    const Size& content = getContentSize();
    const Size block = texture->getContentSize();
    // The content size can differ from the block's, so the block is centred in it. Rounding keeps
    // the offset whole, which avoids blurred glyphs under an unscaled transform: a width of 101
    // against 80 gives 10.5, rounded to 11.
    const float left = std::round((content.width - block.width) / 2);
    const float bottom = std::round((content.height - block.height) / 2);
    renderer.drawTextureRegion(*texture, Rect(Vec2(), block), false, block,
                               worldTransform * AffineTransform::translation(left, bottom),
                               {getDisplayedColor(), getDisplayedOpacity(), std::nullopt});
}

}  // namespace engine
