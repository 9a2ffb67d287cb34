// Painting the atlas pages: marked rectangles for the test arm, soft-edged shapes for
// DemoIP's character.
#include "Pages.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace makeskeletons {

namespace {

using engine::Color4B;
using engine::Image;

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kYellow(255, 255, 0, 255);
constexpr Color4B kWhite(255, 255, 255, 255);
constexpr Color4B kOrange(255, 165, 0, 255);
constexpr Color4B kCyan(0, 255, 255, 255);
constexpr Color4B kMagenta(255, 0, 255, 255);
constexpr int kMarker = 4;

// The colour of a marked picture at (x, y) from its top-left corner.
Color4B markedPixel(int x, int y, int width, int height, Color4B body) {
    const bool left = x < kMarker;
    const bool right = x >= width - kMarker;
    const bool top = y < kMarker;
    const bool bottom = y >= height - kMarker;
    if (top && left) {
        return kRed;
    }
    if (top && right) {
        return kGreen;
    }
    if (bottom && left) {
        return kBlue;
    }
    if (bottom && right) {
        return kYellow;
    }
    return body;
}

// Paints a marked picture upright at (left, top).
void paintMarked(Image& page, int left, int top, int width, int height, Color4B body) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            page.setPixel(left + x, top + y, markedPixel(x, y, width, height, body));
        }
    }
}

// Paints a marked picture turned as atlases store turned regions: the picture's top-left
// corner at the stored block's bottom-left, its top edge running up the left side.
void paintMarkedTurned(Image& page, int left, int top, int width, int height, Color4B body) {
    for (int storedY = 0; storedY < width; ++storedY) {
        for (int storedX = 0; storedX < height; ++storedX) {
            const int x = width - 1 - storedY;
            const int y = storedX;
            page.setPixel(left + storedX, top + storedY, markedPixel(x, y, width, height, body));
        }
    }
}

// Paints a shape given by a signed distance (negative inside) with a one-pixel soft edge.
void paintShape(Image& page, int left, int top, int width, int height, Color4B color,
                const std::function<float(float, float)>& distance) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float coverage = std::clamp(
                0.5f - distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 0.0f,
                1.0f);
            if (coverage <= 0) {
                continue;
            }
            const Color4B below = page.getPixel(left + x, top + y);
            const auto mix = [coverage](std::uint8_t from, std::uint8_t to) {
                return static_cast<std::uint8_t>(std::lround(from + (to - from) * coverage));
            };
            const std::uint8_t alpha = std::max(below.a, static_cast<std::uint8_t>(coverage * 255));
            page.setPixel(left + x, top + y,
                          Color4B(mix(below.r, color.r), mix(below.g, color.g),
                                  mix(below.b, color.b), alpha));
        }
    }
}

// The signed distance to an ellipse centred in a box (approximate, good near the edge).
std::function<float(float, float)> ellipse(float centreX, float centreY, float radiusX,
                                           float radiusY) {
    return [=](float x, float y) {
        const float dx = (x - centreX) / radiusX;
        const float dy = (y - centreY) / radiusY;
        return (std::sqrt(dx * dx + dy * dy) - 1) * std::min(radiusX, radiusY);
    };
}

// The signed distance to a rectangle with round ends.
std::function<float(float, float)> capsule(float width, float height, float inset) {
    const float radius = width / 2 - inset;
    return [=](float x, float y) {
        const float cy = std::clamp(y, radius + inset, height - radius - inset);
        const float dx = x - width / 2;
        const float dy = y - cy;
        return std::sqrt(dx * dx + dy * dy) - radius;
    };
}

}  // namespace

Image armPage() {
    Image page;
    page.initWithSize(64, 64);
    paintMarked(page, 0, 0, 32, 16, kWhite);
    paintMarkedTurned(page, 32, 0, 32, 16, kWhite);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            page.setPixel(48 + x, y, x < 8 ? kCyan : kMagenta);
        }
    }
    paintMarked(page, 0, 16, 32, 16, kOrange);
    return page;
}

Image characterPage() {
    Image page;
    page.initWithSize(256, 128);
    const Color4B outline(90, 40, 20, 255);
    paintShape(page, 0, 0, 64, 80, outline, ellipse(32, 40, 31, 39));
    paintShape(page, 0, 0, 64, 80, Color4B(245, 130, 50, 255), ellipse(32, 40, 28, 36));
    paintShape(page, 0, 0, 64, 80, Color4B(255, 200, 140, 255), ellipse(32, 48, 16, 20));
    paintShape(page, 64, 0, 72, 72, outline, ellipse(36, 36, 35, 35));
    paintShape(page, 64, 0, 72, 72, Color4B(255, 210, 90, 255), ellipse(36, 36, 32, 32));
    for (const float eye : {24.0f, 48.0f}) {
        paintShape(page, 64, 0, 72, 72, Color4B(255, 255, 255, 255), ellipse(eye, 30, 8, 10));
        paintShape(page, 64, 0, 72, 72, Color4B(30, 30, 40, 255), ellipse(eye + 1, 32, 4, 5));
    }
    paintShape(page, 64, 0, 72, 72, Color4B(200, 60, 60, 255), ellipse(36, 52, 10, 4));
    paintShape(page, 136, 0, 20, 56, outline, capsule(20, 56, 0));
    paintShape(page, 136, 0, 20, 56, Color4B(235, 115, 40, 255), capsule(20, 56, 2.5f));
    paintShape(page, 160, 0, 24, 48, outline, capsule(24, 48, 0));
    paintShape(page, 160, 0, 24, 48, Color4B(120, 70, 160, 255), capsule(24, 48, 2.5f));
    return page;
}

}  // namespace makeskeletons
