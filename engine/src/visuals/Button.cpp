// Buttons: their three images, the title, and drawing the image of the current state.
#include "engine/Button.h"

#include "base/EngineLog.h"
#include "engine/Renderer.h"

namespace engine::ui {

// Keeps up to three images and an optional title, and draws at most one image at a time with the
// title over it. The load methods go through loadImage, which gives a new image the current
// scale-9 settings, while the setters for those settings push changes to the images already held.
// draw asks getCurrentRenderer for the image of the current state and fits it to the button's
// content size. The title label is made on first use.
std::shared_ptr<Button> Button::create() {
    return createNode<Button>();
}

std::shared_ptr<Button> Button::create(const std::string& normalImage,
                                       const std::string& pressedImage,
                                       const std::string& disabledImage, TextureResType type) {
    auto button = create();
    // Only a normal image that fails to load makes creation fail; the results for the other two
    // are dropped, and their states then show the normal image.
    if (!button || (!normalImage.empty() && !button->loadTextureNormal(normalImage, type))) {
        return nullptr;
    }
    if (!pressedImage.empty()) {
        button->loadTexturePressed(pressedImage, type);
    }
    if (!disabledImage.empty()) {
        button->loadTextureDisabled(disabledImage, type);
    }
    return button;
}

Button::Button() = default;

Button::~Button() = default;

bool Button::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

std::shared_ptr<Scale9Sprite> Button::loadImage(const std::string& name,
                                                TextureResType type) const {
    auto image = type == TextureResType::PLIST ? Scale9Sprite::createWithSpriteFrameName(name)
                                               : Scale9Sprite::create(name);
    if (!image) {
        detail::warn("Button: cannot load the image \"" + name + "\"");
        return nullptr;
    }
    // With the anchor at zero the image starts at the button's own origin, so giving it the
    // button's size in draw makes it cover the button.
    image->setAnchorPoint(Vec2());
    configure(*image);
    return image;
}

void Button::configure(Scale9Sprite& image) const {
    image.setScale9Enabled(scale9Enabled_);
    image.setCapInsets(capInsets_);
}

bool Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled, TextureResType type) {
    bool loaded = true;
    if (!normal.empty()) {
        // The load stands before && so that it runs even after an earlier failure. An empty name
        // is skipped and leaves the image already held in place.
        loaded = loadTextureNormal(normal, type) && loaded;
    }
    if (!pressed.empty()) {
        loaded = loadTexturePressed(pressed, type) && loaded;
    }
    if (!disabled.empty()) {
        loaded = loadTextureDisabled(disabled, type) && loaded;
    }
    return loaded;
}

bool Button::loadTextureNormal(const std::string& name, TextureResType type) {
    auto image = loadImage(name, type);
    if (!image) {
        return false;
    }
    normal_ = std::move(image);
    // Only the normal image resizes the button; the other two are fitted to the size it has.
    setContentSize(normal_->getContentSize());
    return true;
}

bool Button::loadTexturePressed(const std::string& name, TextureResType type) {
    auto image = loadImage(name, type);
    if (!image) {
        return false;
    }
    pressed_ = std::move(image);
    return true;
}

bool Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    auto image = loadImage(name, type);
    if (!image) {
        return false;
    }
    disabled_ = std::move(image);
    return true;
}

void Button::setScale9Enabled(bool enabled) {
    scale9Enabled_ = enabled;
    for (Scale9Sprite* image : {normal_.get(), pressed_.get(), disabled_.get()}) {
        if (image != nullptr) {
            configure(*image);
        }
    }
}

void Button::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    // Setting the flag to its present value is a way to run configure on the loaded images.
    setScale9Enabled(scale9Enabled_);
}

Label& Button::title() {
    // Each fallback runs only if the one before gave no label: the font file, then the name as a
    // system family, then a plain label.
    if (!title_) {
        if (titleFontName_.ends_with(".ttf")) {
            title_ = Label::createWithTTF("", titleFontName_, titleFontSize_);
        }
        if (!title_) {
            title_ = Label::createWithSystemFont("", titleFontName_, titleFontSize_);
        }
        if (!title_) {
            title_ = Label::create();
        }
    }
    return *title_;
}

void Button::setTitleText(const std::string& text) {
    title().setString(text);
}

std::string Button::getTitleText() const {
    return title_ ? title_->getString() : std::string();
}

void Button::setTitleColor(const Color3B& color) {
    title().setColor(color);
}

void Button::setTitleFontSize(float size) {
    // Stored first, because title() may create the label in the next step and reads the size from
    // here.
    titleFontSize_ = size;
    title().setSystemFontSize(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    titleFontName_ = fontName;
    if (!title_) {
        title();
        return;
    }
    Label& label = *title_;
    if (fontName.ends_with(".ttf")) {
        label.setTTFConfig(TTFConfig(fontName, titleFontSize_));
    } else {
        label.setSystemFontName(fontName);
    }
}

Scale9Sprite* Button::getCurrentRenderer() const {
    Scale9Sprite* shown = normal_.get();
    // Disabled or not bright wins over highlighted, and a state without its own image shows the
    // normal one, which may be null.
    if (!isEnabled() || !isBright()) {
        shown = disabled_ ? disabled_.get() : shown;
    } else if (isHighlighted()) {
        shown = pressed_ ? pressed_.get() : shown;
    }
    return shown;
}

void Button::drawPart(Node& part, Renderer& renderer, const AffineTransform& worldTransform) {
    // The images and the title are drawn by hand from draw, so the button's colour and opacity are
    // passed on before the visit.
    part.updateDisplayedColor(getDisplayedColor());
    part.updateDisplayedOpacity(getDisplayedOpacity());
    part.visit(renderer, worldTransform);
}

void Button::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    const Size& size = getContentSize();
    if (Scale9Sprite* image = getCurrentRenderer()) {
        image->setContentSize(size);
        drawPart(*image, renderer, worldTransform);
    }
    if (title_) {
        // The label's anchor is its middle, so half the size centres it: a button of 200 by 60
        // puts it at 100, 30.
        title_->setPosition(Vec2(size.width / 2, size.height / 2));
        drawPart(*title_, renderer, worldTransform);
    }
}

}  // namespace engine::ui
