// Helpers of the OpenGL ES tests: the comparison of a GL frame with the software frame of
// the same draw list, and the drawing of one scene both ways.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "EglContext.h"
#include "engine/Director.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"

namespace gles_test {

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
