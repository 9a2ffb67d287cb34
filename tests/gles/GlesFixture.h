// Helpers of the OpenGL ES tests: a headless GL ES 2.0 context of Mesa's EGL (surfaceless
// platform, a pbuffer of the view's size, llvmpipe), the frame read back from it, and the
// comparison of a GL frame with the software frame of the same draw list.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"

namespace gles_test {

// A GL ES 2.0 context current on this thread with a pbuffer surface of a given size.
class EglContext {
public:
    // Opens the display and makes a context current; isOpen() tells whether it worked.
    EglContext(int width, int height) : width_(width), height_(height) {
        const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            return;
        }
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
            display_ = EGL_NO_DISPLAY;
            return;
        }
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &count) || count != 1) {
            return;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
        open_ = context_ != EGL_NO_CONTEXT && surface_ != EGL_NO_SURFACE &&
                eglMakeCurrent(display_, surface_, surface_, context_);
    }

    ~EglContext() {
        if (display_ == EGL_NO_DISPLAY) {
            return;
        }
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE) {
            eglDestroySurface(display_, surface_);
        }
        if (context_ != EGL_NO_CONTEXT) {
            eglDestroyContext(display_, context_);
        }
    }

    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool isOpen() const { return open_; }

    // The surface's pixels as packed premultiplied values, bottom row first.
    std::vector<std::uint32_t> readPixels() const {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width_) * height_);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    int width_;
    int height_;
    bool open_ = false;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

// How far a GL frame is from the software frame: the share of pixels within 2 per channel,
// the pixels off by more than 16, the largest difference of a channel and where the first
// pixel with it lies.
struct FrameDifference {
    double closeShare = 1;
    int largest = 0;
    int largestX = 0;
    int largestY = 0;
    std::size_t closePixels = 0;
    std::size_t farPixels = 0;
    std::size_t pixels = 0;

    // The tolerance of a GL frame: 99.5 % of the pixels within 2, and off by more than 16
    // on at most one pixel in 100 000 (none in a frame smaller than that): a GPU snaps
    // vertices to a subpixel grid, so a pixel centre that close to an edge may fall on the
    // other side of it than in the software renderer's exact arithmetic.
    bool isAccepted() const { return closeShare >= 0.995 && farPixels * 100000 <= pixels; }

    std::string describe() const {
        std::ostringstream text;
        text << closePixels << " of " << pixels << " pixels within 2 per channel ("
             << closeShare * 100 << " %), " << farPixels << " off by more than 16, largest "
             << "difference " << largest << " at (" << largestX << ", " << largestY << ")";
        return text.str();
    }
};

// Compares a frame read back from GL (bottom row first) with a software frame buffer.
inline FrameDifference compareFrames(const engine::FrameBuffer& software,
                                     const std::vector<std::uint32_t>& gl) {
    FrameDifference difference;
    const int width = software.getWidth();
    const int height = software.getHeight();
    difference.pixels = static_cast<std::size_t>(width) * height;
    if (gl.size() != difference.pixels) {
        difference.closeShare = 0;
        difference.largest = 255;
        return difference;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = software.rowAt(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t a = row[x];
            const std::uint32_t b = gl[static_cast<std::size_t>(y) * width + x];
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                                 static_cast<int>((b >> shift) & 0xFF)));
            }
            difference.closePixels += worst <= 2 ? 1 : 0;
            difference.farPixels += worst > 16 ? 1 : 0;
            if (worst > difference.largest) {
                difference.largest = worst;
                difference.largestX = x;
                difference.largestY = y;
            }
        }
    }
    difference.closeShare =
        static_cast<double>(difference.closePixels) / static_cast<double>(difference.pixels);
    return difference;
}

// Draws the running scene through GL ES, then the same state in software, and compares.
inline FrameDifference drawBothWays(const EglContext& context) {
    engine::Director* director = engine::Director::getInstance();
    director->setDrawingBackend(engine::DrawingBackend::OpenGLES);
    EXPECT_TRUE(director->drawScene());
    const std::vector<std::uint32_t> gl = context.readPixels();
    director->setDrawingBackend(engine::DrawingBackend::Software);
    EXPECT_TRUE(director->drawScene());
    return compareFrames(*director->getOpenGLView()->getFrameBuffer(), gl);
}

}  // namespace gles_test
