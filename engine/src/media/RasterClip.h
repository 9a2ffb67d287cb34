// The rectangle a raster primitive may draw into. Normally the target's scissor within the
// buffer; a band-parallel frame gives each of its threads, for the draw it replays, the
// draw's recorded clip cut down to the thread's band instead, because the threads share one
// target and may not change its scissor.
#pragma once

#include <optional>

#include "engine/FrameBuffer.h"

namespace engine::raster {

// The rectangle drawing into the target may touch on this thread.
PixelRect drawableRectOf(const FrameBuffer& target);

// Puts a clip in place of every target's scissor on this thread until the scope ends.
class ThreadClipScope {
public:
    explicit ThreadClipScope(const PixelRect& clip);
    ~ThreadClipScope();
    ThreadClipScope(const ThreadClipScope&) = delete;
    ThreadClipScope& operator=(const ThreadClipScope&) = delete;

private:
    std::optional<PixelRect> previous_;
};

}  // namespace engine::raster
