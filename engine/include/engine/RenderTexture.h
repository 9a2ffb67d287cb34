// The render texture: an offscreen target of a fixed size in pixels that nodes are drawn
// into, one scene unit per pixel, the scene origin at its lower-left corner:
//     renderTexture->beginWithClear(0, 0, 0, 1);
//     scene->visit();   // any node, placed by its own transform
//     renderTexture->end();
// Its picture lives in a texture, refreshed at every end(). Orientation follows the
// familiar engines: that texture is stored BOTTOM-UP (its first row is the picture's
// bottom row), and getSprite() is a sprite of it with setFlippedY(true), so the render
// texture's own sprite (and the render texture, when added to a scene: it draws that
// sprite, centred on its position) shows the picture upright. A new sprite made from
// getSprite()'s texture or frame shows it upside down until it is flipped vertically.
// getImage() and saveToFile() always give the picture upright.
//
// While the Director draws through OpenGL ES, drawing into a render texture is done by the
// GPU: its texture is a framebuffer object's colour texture, and begin()/end() and clear()
// are carried out at the next frame, before the scene; saveToFile() then writes the file
// at that frame, read back from the GPU. After a lost context the picture is drawn again
// from what was drawn into it since its last clear. See visuals/OffscreenTarget.h.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/FrameBuffer.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace engine {

namespace detail {
class OffscreenTarget;
struct OffscreenPass;
}  // namespace detail

class PLAYDOCK_API RenderTexture : public Node {
public:
    // Called once a saved file has been written, with its full path.
    using SaveCallback = std::function<void(RenderTexture* renderTexture, const std::string&)>;

    // A render texture of width x height pixels, cleared to transparent black; the
    // depth-stencil format is accepted and ignored (nothing here uses depth). nullptr,
    // with a log line, for a size that is not positive or too large.
    static std::shared_ptr<RenderTexture> create(
        int width, int height, Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
        unsigned depthStencilFormat = 0);

    RenderTexture(int width, int height);
    ~RenderTexture() override;

    bool init() override;

    // Starts drawing into the target: until end(), node->visit() draws here. Nested
    // begin() calls of other render textures stack; a second begin() of the same one is
    // ignored with a log line.
    void begin();
    // Clears to a colour (channels 0 to 1), then begins. Depth and stencil values are
    // accepted and ignored.
    void beginWithClear(float r, float g, float b, float a, float depthValue = 0,
                        int stencilValue = 0);
    // Stops drawing into the target and refreshes the texture and its sprite (on the GPU:
    // hands the drawing to the next frame).
    void end();
    // Clears the target to a colour (channels 0 to 1) and refreshes the texture.
    void clear(float r, float g, float b, float a);
    bool isDrawing() const { return renderer_ != nullptr; }

    // The sprite showing the picture upright (see the orientation note above).
    const std::shared_ptr<Sprite>& getSprite() const { return sprite_; }
    // The picture's pixels, as drawn in software (bottom-left origin); on the GPU, the
    // pixels its drawing there started from.
    const FrameBuffer& getFrameBuffer() const;
    // The picture as an upright straight-alpha image (on the GPU: as the software renderer
    // draws what was drawn into it).
    Image getImage() const;

    // Writes the picture as a PNG (with alpha when isRGBA, else opaque over black) to the
    // writable path followed by fileName, creating missing folders ("CocosSnapshot/
    // screenshot.png"). The file is written during the call; true when it was. A name that
    // is empty, absolute or holds a ".." part is refused (false). After a successful
    // write, the callback runs at the end of the director's frame in progress (or the
    // next frame when called between frames), never inside this call; the render texture
    // is kept alive until then. On the GPU the file is written at the next frame drawn
    // there (true: accepted), read back from the GPU, and the callback runs at the end of
    // that frame.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = {});

    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    // Starts drawing, the target cleared first to a colour when one is given.
    void start(std::optional<Color4B> clearColor);
    // Hands a pass to the GPU, drawing the kept ones in software when too many wait.
    void addPass(detail::OffscreenPass pass);

    std::shared_ptr<detail::OffscreenTarget> target_;
    std::shared_ptr<Texture2D> texture_;
    std::shared_ptr<Sprite> sprite_;
    // The pass being recorded between begin() and end() on the GPU (before the renderer
    // recording into it, which goes first).
    std::unique_ptr<detail::OffscreenPass> recording_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace engine
