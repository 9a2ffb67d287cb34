// The button (ui::Button): a widget showing one of three images, normal, pressed (while
// a touch it took is held inside it) and disabled (while it is disabled or not bright),
// with an optional title label centred on it. A missing pressed or disabled image falls
// back to the normal one. The content size is the normal image's size; a content size
// set later stretches the images (or nine-slices them with scale-9 on). Touches are
// taken from creation on; see Widget for the touch phases.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "engine/Label.h"
#include "engine/Scale9Sprite.h"
#include "engine/Widget.h"

namespace engine::ui {

class PLAYDOCK_API Button : public Widget {
public:
    // A button without images.
    static std::shared_ptr<Button> create();
    // A button of image files or sprite-frame names; empty names are skipped. nullptr,
    // with a log line, when the normal image cannot be loaded; a pressed or disabled image
    // that cannot be loaded is logged and falls back to the normal one.
    static std::shared_ptr<Button> create(const std::string& normalImage,
                                          const std::string& pressedImage = "",
                                          const std::string& disabledImage = "",
                                          TextureResType type = TextureResType::LOCAL);

    Button();
    ~Button() override;

    bool init() override;

    // Loads the three images (empty names are skipped); false when a named one fails.
    bool loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled, TextureResType type = TextureResType::LOCAL);
    // Loads one image; false (image unchanged) when it cannot be loaded. The normal image
    // also sets the content size.
    bool loadTextureNormal(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTexturePressed(const std::string& name, TextureResType type = TextureResType::LOCAL);
    bool loadTextureDisabled(const std::string& name, TextureResType type = TextureResType::LOCAL);

    // Nine-slice drawing of the images (off at creation) and its cap insets (see Scale9Sprite).
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const Rect& capInsets);

    // The title: a label centred on the button, made at the first call.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    void setTitleFontSize(float size);
    void setTitleFontName(const std::string& fontName);
    // The title label; nullptr before a title was set.
    Label* getTitleRenderer() const { return title_.get(); }

    // The image renderers (not children of the button); nullptr until loaded.
    Scale9Sprite* getRendererNormal() const { return normal_.get(); }
    Scale9Sprite* getRendererClicked() const { return pressed_.get(); }
    Scale9Sprite* getRendererDisabled() const { return disabled_.get(); }
    // The renderer the current state shows.
    Scale9Sprite* getCurrentRenderer() const;

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    // Loads an image as a scale-9 sprite; nullptr when it cannot be loaded.
    std::shared_ptr<Scale9Sprite> loadImage(const std::string& name, TextureResType type) const;
    // Draws a renderer over the content box with the button's colour and opacity.
    void drawPart(Node& part, Renderer& renderer, const AffineTransform& worldTransform);
    // Gives a renderer the button's scale-9 settings.
    void configure(Scale9Sprite& image) const;
    // The title label, made when needed in the title font: a TrueType file when the name
    // ends in ".ttf" and the file loads, else the system font of that name.
    Label& title();

    std::shared_ptr<Scale9Sprite> normal_;
    std::shared_ptr<Scale9Sprite> pressed_;
    std::shared_ptr<Scale9Sprite> disabled_;
    std::shared_ptr<Label> title_;
    bool scale9Enabled_ = false;
    Rect capInsets_;
    std::string titleFontName_ = "Arial";
    float titleFontSize_ = 14;
};

}  // namespace engine::ui
