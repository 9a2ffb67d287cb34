// The entries of the frame pump and of input: the view's size, one frame of time and its
// drawing, the drawn frame as the host reads it, touches and keys.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Error.h"
#include "capi/internal/EntryState.h"
#include "capi/internal/PostedCalls.h"
#include "engine/BandedFrame.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"

namespace playdock::capi {

namespace {

// The longest frame the pump accepts, in seconds; longer ones count as this long.
constexpr double kLongestFrame = 3600;
// The largest frame side accepted, in device pixels.
constexpr int kLargestFrameSide = 1 << 14;

// The engine's key code of a host key; nullopt for numbers that are no playdock_key_code.
std::optional<engine::KeyCode> engineKey(int key) {
    switch (key) {
        case PLAYDOCK_KEY_BACK:
            return engine::KeyCode::KEY_BACK;
        case PLAYDOCK_KEY_MENU:
            return engine::KeyCode::KEY_MENU;
        case PLAYDOCK_KEY_ESCAPE:
            return engine::KeyCode::KEY_ESCAPE;
        case PLAYDOCK_KEY_ENTER:
            return engine::KeyCode::KEY_ENTER;
        case PLAYDOCK_KEY_SPACE:
            return engine::KeyCode::KEY_SPACE;
        case PLAYDOCK_KEY_BACKSPACE:
            return engine::KeyCode::KEY_BACKSPACE;
        case PLAYDOCK_KEY_LEFT:
            return engine::KeyCode::KEY_LEFT_ARROW;
        case PLAYDOCK_KEY_RIGHT:
            return engine::KeyCode::KEY_RIGHT_ARROW;
        case PLAYDOCK_KEY_UP:
            return engine::KeyCode::KEY_UP_ARROW;
        case PLAYDOCK_KEY_DOWN:
            return engine::KeyCode::KEY_DOWN_ARROW;
        default:
            return std::nullopt;
    }
}

// Notes the frame that the last run drew, if it drew one.
void noteDrawnFrame() {
    const engine::Director* director = engine::Director::getInstance();
    const engine::GLView* view = director->getOpenGLView();
    if (!director->wasFrameDrawn() || view == nullptr) {
        return;
    }
    const bool gles = director->getDrawingBackend() == engine::DrawingBackend::OpenGLES;
    if (gles || (view->getFrameBuffer() != nullptr && !view->getFrameBuffer()->isEmpty())) {
        state().frame.drawn = director->getTotalFrames();
        state().frame.drawnWithGles = gles;
    }
}

// The last frame drawn through OpenGL ES, read back from GL at the first call after it;
// throws when it cannot be read.
const engine::FrameBuffer& glesFrame() {
    FrameCopy& copy = state().frame;
    if (copy.glRead != copy.drawn) {
        if (!engine::GlesRenderer::getInstance().readFrame(copy.glFrame)) {
            throw playdock::Error("the frame drawn through OpenGL ES cannot be read back");
        }
        copy.glRead = copy.drawn;
    }
    return copy.glFrame;
}

// The drawn frame's pixels; throws when the view that drew it is gone.
const engine::FrameBuffer& drawnBuffer() {
    if (state().frame.drawnWithGles) {
        return glesFrame();
    }
    const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr || view->getFrameBuffer() == nullptr) {
        throw playdock::Error("the view that drew the frame is gone");
    }
    return *view->getFrameBuffer();
}

// The frame buffer's pixels as premultiplied R, G, B, A bytes, top row first.
engine::Image premultipliedImage(const engine::FrameBuffer& buffer) {
    engine::Image image;
    if (!image.initWithSize(buffer.getWidth(), buffer.getHeight())) {
        throw playdock::Error("the frame is too large to copy");
    }
    std::uint8_t* bytes = image.getData().data();
    for (const std::uint32_t pixel : buffer.getPixels()) {
        bytes[0] = static_cast<std::uint8_t>(pixel);
        bytes[1] = static_cast<std::uint8_t>(pixel >> 8);
        bytes[2] = static_cast<std::uint8_t>(pixel >> 16);
        bytes[3] = static_cast<std::uint8_t>(pixel >> 24);
        bytes += 4;
    }
    return image;
}

// The copy of the last drawn frame in the asked form, made once per frame.
const engine::Image& frameImage(bool premultiplied) {
    FrameCopy& copy = state().frame;
    std::uint64_t& copied = premultiplied ? copy.premultipliedCopied : copy.copied;
    engine::Image& image = premultiplied ? copy.premultiplied : copy.image;
    if (copied != copy.drawn) {
        image = premultiplied ? premultipliedImage(drawnBuffer()) : drawnBuffer().toImage();
        copied = copy.drawn;
    }
    return image;
}

// Describes pixels of the frame's size in `frame`.
void describeFrame(playdock_frame_info& frame, int width, int height, const unsigned char* pixels) {
    frame.width = width;
    frame.height = height;
    frame.stride = width * 4;
    frame.pixels = pixels;
    frame.frame_number = state().frame.drawn;
}

// Fills `frame` with the last drawn frame in the asked form (see playdock_frame). The frame
// buffer keeps premultiplied pixels packed R lowest, A highest, top row first: on a
// little-endian machine (every Android and iOS device) their bytes are the premultiplied
// frame itself, handed over without a copy; elsewhere they are unpacked once per frame.
playdock_status readFrame(playdock_frame_info* frame, bool premultiplied) {
    if (frame == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "playdock_frame needs a frame to fill");
    }
    *frame = playdock_frame_info{};
    if (!state().started) {
        return fail(PLAYDOCK_NOT_STARTED, "the engine is not running (playdock_start)");
    }
    if (state().frame.drawn == 0) {
        return fail(PLAYDOCK_NO_FRAME, "no frame has been drawn yet");
    }
    return runEntry([&] {
        if (premultiplied && std::endian::native == std::endian::little) {
            const engine::FrameBuffer& buffer = drawnBuffer();
            describeFrame(*frame, buffer.getWidth(), buffer.getHeight(),
                          reinterpret_cast<const unsigned char*>(buffer.getPixels().data()));
            return;
        }
        const engine::Image& image = frameImage(premultiplied);
        describeFrame(*frame, image.getWidth(), image.getHeight(), image.getData().data());
    });
}

}  // namespace

bool acceptedFrameSize(int width, int height) {
    return width > 0 && height > 0 && width <= kLargestFrameSide && height <= kLargestFrameSide;
}

bool acceptedTouch(int phase, float x, float y) {
    return phase >= PLAYDOCK_TOUCH_BEGAN && phase <= PLAYDOCK_TOUCH_CANCELLED && std::isfinite(x) &&
           std::isfinite(y);
}

bool acceptedKey(int key) {
    return engineKey(key).has_value();
}

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

playdock_status playdock_set_drawing(int enabled) {
    const ThreadClaim claim("playdock_set_drawing");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry(
        [enabled] { engine::Director::getInstance()->setRenderingEnabled(enabled != 0); });
}

playdock_status playdock_set_render_threads(int count) {
    const ThreadClaim claim("playdock_set_render_threads");
    if (!claim) {
        return claim.refusal();
    }
    constexpr int most = engine::raster::BandedFrame::kMaxThreads;
    if (count < 1 || count > most) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "the render threads must be 1 to " +
                                                   std::to_string(most) + ", not " +
                                                   std::to_string(count));
    }
    return runEntry([count] { engine::Director::getInstance()->setRenderThreads(count); });
}

playdock_status playdock_resize(int frame_width, int frame_height) {
    const ThreadClaim claim("playdock_resize");
    if (!claim) {
        return claim.refusal();
    }
    if (!acceptedFrameSize(frame_width, frame_height)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "the frame size must be positive and at most 16384");
    }
    return runOutsideCallback("playdock_resize", [&] {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        if (view != nullptr) {
            view->setFrameSize(static_cast<float>(frame_width), static_cast<float>(frame_height));
        }
        state().frame = FrameCopy();
    });
}

playdock_status playdock_run_frame(double dt) {
    const ThreadClaim claim("playdock_run_frame");
    if (!claim) {
        return claim.refusal();
    }
    const double frame = std::isfinite(dt) && dt > 0 ? std::min(dt, kLongestFrame) : 0;
    return runOutsideCallback("playdock_run_frame", [frame] {
        runPostedCalls();
        engine::Director::getInstance()->mainLoop(frame);
        noteDrawnFrame();
    });
}

playdock_status playdock_frame(playdock_frame_info* frame) {
    const ThreadClaim claim("playdock_frame");
    if (!claim) {
        return claim.refusal();
    }
    return readFrame(frame, false);
}

playdock_status playdock_frame_premultiplied(playdock_frame_info* frame) {
    const ThreadClaim claim("playdock_frame_premultiplied");
    if (!claim) {
        return claim.refusal();
    }
    return readFrame(frame, true);
}

playdock_status playdock_touch(int phase, int touch_id, float x, float y) {
    const ThreadClaim claim("playdock_touch");
    if (!claim) {
        return claim.refusal();
    }
    if (!acceptedTouch(phase, x, y)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown touch phase or coordinates");
    }
    return runOutsideCallback("playdock_touch", [&] {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        if (view == nullptr) {
            return;
        }
        switch (phase) {
            case PLAYDOCK_TOUCH_BEGAN:
                view->handleTouchBegin(touch_id, x, y);
                break;
            case PLAYDOCK_TOUCH_MOVED:
                view->handleTouchMove(touch_id, x, y);
                break;
            case PLAYDOCK_TOUCH_ENDED:
                view->handleTouchEnd(touch_id, x, y);
                break;
            default:
                view->handleTouchCancel(touch_id, x, y);
                break;
        }
    });
}

playdock_status playdock_key(int key, int pressed) {
    const ThreadClaim claim("playdock_key");
    if (!claim) {
        return claim.refusal();
    }
    const std::optional<engine::KeyCode> code = engineKey(key);
    if (!code) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown key " + std::to_string(key));
    }
    return runOutsideCallback("playdock_key", [&] {
        engine::Director::getInstance()->getEventDispatcher()->dispatchKeyboard(*code,
                                                                                pressed != 0);
    });
}

}  // extern "C"
