// The OpenGL ES 2.0 backend: draws a draw list into the framebuffer of the GL context the
// host made current, as the software backend would draw it into a frame buffer. Commands
// become triangles in one vertex stream; consecutive ones with the same texture, sampling,
// blend and shader (and no clip change between them) are one draw call. Each texture is
// uploaded once (again only when its pixels changed) and its GL copy is deleted at the next
// frame after the texture itself is destroyed. A lost context (Android drops it on pause)
// is forgotten with contextLost(): the next frame builds and uploads everything anew.
// Render textures are framebuffer objects: before the scene, each frame draws the passes
// of render textures that wait for the GPU (in the order they were made) into them,
// writes the files saved from them (read back with glReadPixels), and samples their
// colour textures wherever their sprites are drawn. After a lost context their pictures
// are built again from what was drawn into them since their last clear.
// There is one renderer per process, used on the engine's thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/DrawList.h"
#include "engine/FrameBuffer.h"
#include "engine/Geometry.h"

namespace engine {

// What the last frame drawn through GL ES cost.
struct GlesFrameStats {
    // Draw calls of the whole frame, render-texture passes included.
    std::size_t drawCalls = 0;
    std::size_t textureUploads = 0;
    // Passes drawn into render textures before the scene.
    std::size_t renderTexturePasses = 0;
};

class GlesRenderer {
public:
    static GlesRenderer& getInstance();

    // Clears the viewport (x, y from the framebuffer's bottom-left corner, in its pixels)
    // to the colour and draws the list, whose buffer of width x height pixels fills the
    // viewport. False, with a warning (once), when GL ES cannot be loaded or its shaders
    // fail; nothing is drawn then, in that context, until contextLost().
    bool draw(const DrawList& list, int width, int height, Color4B clearColor,
              const PixelRect& viewport);
    // Forgets every GL object without deleting it (the context that held them is gone).
    void contextLost();
    // Reads what the last frame drew over its viewport back from the framebuffer it drew
    // into (in the context current now, before the host swaps it away) into `frame`,
    // upright; false, with `frame` untouched, when no frame was drawn in this context.
    bool readFrame(FrameBuffer& frame);

    const GlesFrameStats& getLastFrameStats() const { return stats_; }
    // The number of textures that have a GL copy (render textures' included).
    std::size_t getTextureCount() const;

    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

private:
    GlesRenderer();
    // Notes a destroyed texture whose GL copy the next frame deletes.
    static void textureReleased(std::uint64_t id);

    struct State;
    State* state_;
    GlesFrameStats stats_;
};

}  // namespace engine
