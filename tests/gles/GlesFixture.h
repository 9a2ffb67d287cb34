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
#include "engine/Image.h"
#include "engine/Texture2D.h"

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

// Compares two pictures of packed premultiplied pixels, `width` to a row, in the same row
// order; pictures of different sizes are as far apart as can be.
inline FrameDifference comparePixels(const std::vector<std::uint32_t>& a,
                                     const std::vector<std::uint32_t>& b, int width) {
    FrameDifference difference;
    difference.pixels = a.size();
    if (a.size() != b.size() || width <= 0) {
        difference.closeShare = 0;
        difference.largest = 255;
        return difference;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                             static_cast<int>((b[i] >> shift) & 0xFF)));
        }
        difference.closePixels += worst <= 2 ? 1 : 0;
        difference.farPixels += worst > 16 ? 1 : 0;
        if (worst > difference.largest) {
            difference.largest = worst;
            difference.largestX = static_cast<int>(i % static_cast<std::size_t>(width));
            difference.largestY = static_cast<int>(i / static_cast<std::size_t>(width));
        }
    }
    difference.closeShare = difference.pixels == 0 ? 1
                                                   : static_cast<double>(difference.closePixels) /
                                                         static_cast<double>(difference.pixels);
    return difference;
}

// Compares a frame read back from GL (bottom row first) with a software frame buffer.
inline FrameDifference compareFrames(const engine::FrameBuffer& software,
                                     const std::vector<std::uint32_t>& gl) {
    const auto width = static_cast<std::size_t>(software.getWidth());
    std::vector<std::uint32_t> upright(gl.size());
    const std::size_t rows = width == 0 ? 0 : gl.size() / width;
    for (std::size_t row = 0; row < rows; ++row) {
        std::copy_n(gl.begin() + static_cast<std::ptrdiff_t>(row * width), width,
                    upright.begin() + static_cast<std::ptrdiff_t>((rows - 1 - row) * width));
    }
    return comparePixels(software.getPixels(), upright, software.getWidth());
}

// Compares two straight-alpha images as premultiplied pixels, as the frames are compared.
inline FrameDifference compareImages(const engine::Image& a, const engine::Image& b) {
    const auto premultiplied = [](const engine::Image& image) {
        std::vector<std::uint32_t> pixels;
        const std::vector<std::uint8_t>& data = image.getData();
        for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
            pixels.push_back(engine::premultipliedPixel(
                engine::Color4B(data[i], data[i + 1], data[i + 2], data[i + 3])));
        }
        return pixels;
    };
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) {
        return comparePixels({}, {0}, 1);
    }
    return comparePixels(premultiplied(a), premultiplied(b), a.getWidth());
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
