// make-demo-images: draws the pictures of DemoIP's main scene, shipped in
// examples/DemoIP/res/: a sky gradient stretched over the screen (bg.png), a rounded panel
// for nine-slice scaling with 24-pixel borders (panel.png), a rounded button (button.png),
// a grass strip stretched along the bottom (ground.png) and a round badge for the edge
// markers (badge.png). Usage: make-demo-images <output folder>; the shipped files come
// from build/default/tools/make-demo-images/make-demo-images examples/DemoIP/res.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Image.h"

namespace {

using engine::Color4B;

// A channel between two values at a fraction t from 0 to 1.
std::uint8_t mix(std::uint8_t from, std::uint8_t to, double t) {
    return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

// A vertical gradient from the top colour to the bottom colour.
engine::Image gradient(int width, int height, Color4B top, Color4B bottom) {
    engine::Image image;
    image.initWithSize(width, height);
    for (int y = 0; y < height; ++y) {
        const double t = static_cast<double>(y) / (height - 1);
        const Color4B color(mix(top.r, bottom.r, t), mix(top.g, bottom.g, t),
                            mix(top.b, bottom.b, t), 255);
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, color);
        }
    }
    return image;
}

// Coverage of a pixel by a rounded rectangle filling the image: 1 inside, 0 outside,
// smoothed over one pixel at the rounded corners.
double roundedCoverage(int x, int y, int width, int height, double radius) {
    const double cx = std::clamp(x + 0.5, radius, width - radius);
    const double cy = std::clamp(y + 0.5, radius, height - radius);
    const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
    return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

// A rounded rectangle with a border: fill inside, border colour in the outer band.
engine::Image roundedBox(int width, int height, double radius, int border, Color4B fill,
                         Color4B edge) {
    engine::Image image;
    image.initWithSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double outer = roundedCoverage(x, y, width, height, radius);
            const bool inBand = x < border || y < border || x >= width - border ||
                                y >= height - border ||
                                roundedCoverage(x - border, y - border, width - 2 * border,
                                                height - 2 * border, radius - border) < 0.5;
            const Color4B color = inBand ? edge : fill;
            image.setPixel(x, y,
                           Color4B(color.r, color.g, color.b,
                                   static_cast<std::uint8_t>(std::lround(color.a * outer))));
        }
    }
    return image;
}

// Writes one picture; false, with a message, on failure.
bool save(const engine::Image& image, const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    if (!image.saveToPNG(path)) {
        std::fprintf(stderr, "make-demo-images: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s (%dx%d)\n", path.c_str(), image.getWidth(), image.getHeight());
    return true;
}

}  // namespace

// Draws every picture into the folder given as the only argument.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-images <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool saved =
        save(gradient(16, 128, Color4B(40, 90, 160, 255), Color4B(150, 200, 235, 255)), folder,
             "bg.png") &&
        save(roundedBox(64, 64, 20, 4, Color4B(255, 255, 255, 200), Color4B(40, 60, 110, 255)),
             folder, "panel.png") &&
        save(roundedBox(240, 80, 30, 5, Color4B(245, 160, 40, 255), Color4B(170, 90, 20, 255)),
             folder, "button.png") &&
        save(gradient(8, 32, Color4B(90, 175, 80, 255), Color4B(45, 120, 50, 255)), folder,
             "ground.png") &&
        save(roundedBox(48, 48, 24, 6, Color4B(250, 220, 60, 255), Color4B(200, 60, 60, 255)),
             folder, "badge.png");
    return saved ? 0 : 1;
}
