// make-coin-images: draws the pictures of the coin reward shipped in res/coin/: coin.png, a
// 56 × 56 gold coin with a rim, an inner ring and a highlight, and coin_bg.png, the counter
// box background, a 93 × 93 dark translucent rounded box with a light edge whose 1 × 1
// centre pixel (46, 46) is the part that stretches. Edges are anti-aliased from the exact
// distance to each shape. Usage: make-coin-images <output folder>; the shipped files come
// from build/default/tools/make-coin-images/make-coin-images res/coin.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Image.h"

namespace {

using engine::Color4B;

constexpr int kCoinSize = 56;
constexpr int kBoxSize = 93;
constexpr double kBoxRadius = 44;

// A colour with straight alpha as floating-point channels, 0 to 1.
struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

// The colour of a hex RGB value at an opacity.
Colour hex(unsigned rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha};
}

// Straight mix of two colours, t = 0 gives a.
Colour mix(const Colour& a, const Colour& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Paints `top` over `bottom` with an extra coverage factor (source-over, straight alpha).
Colour over(const Colour& bottom, const Colour& top, double coverage) {
    const double alpha = top.a * coverage;
    const double out = alpha + bottom.a * (1 - alpha);
    if (out <= 0) {
        return {};
    }
    auto channel = [&](double t, double b) {
        return (t * alpha + b * bottom.a * (1 - alpha)) / out;
    };
    return {channel(top.r, bottom.r), channel(top.g, bottom.g), channel(top.b, bottom.b), out};
}

// The share of a pixel inside a shape, from the signed distance of its centre (negative
// inside).
double coverage(double distance) {
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

// The signed distance from a point to a circle's edge.
double circleDistance(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

// The signed distance from a point to the edge of a rounded square [0, size]².
double roundedSquareDistance(double x, double y, double size, double radius) {
    const double half = size / 2;
    const double qx = std::abs(x - half) - (half - radius);
    const double qy = std::abs(y - half) - (half - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Stores a colour at a pixel.
void put(engine::Image& image, int x, int y, const Colour& colour) {
    auto byte = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    image.setPixel(x, y, Color4B(byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)));
}

// The coin's colour at a pixel centre.
Colour coinPixel(double x, double y) {
    const double centre = kCoinSize / 2.0;
    const double distance = circleDistance(x, y, centre, centre, 0);
    Colour colour;
    colour = over(colour, hex(0xB8750A), coverage(distance - 27.5));
    const double shade = std::clamp((y - 4) / (kCoinSize - 8), 0.0, 1.0);
    colour = over(colour, mix(hex(0xFFE27A), hex(0xF2A516), shade), coverage(distance - 24.5));
    colour = over(colour, hex(0xD98C0F), coverage(distance - 19) * (1 - coverage(distance - 17)));
    colour = over(colour, mix(hex(0xFFD23F), hex(0xF7B928), shade), coverage(distance - 17));
    const double highlight = circleDistance(x, y, centre - 7, centre - 8, 6);
    colour = over(colour, hex(0xFFFFFF, 0.55), coverage(highlight));
    return colour;
}

// The box background's colour at a pixel centre: a light edge 2 pixels wide around a dark
// translucent fill.
Colour boxPixel(double x, double y) {
    const double outer = coverage(roundedSquareDistance(x, y, kBoxSize, kBoxRadius));
    const double inner =
        coverage(roundedSquareDistance(x - 2, y - 2, kBoxSize - 4, kBoxRadius - 2));
    Colour colour = mix(hex(0xFFFFFF, 0.45), hex(0x1E1E2E, 0.55), inner);
    colour.a *= outer;
    return colour;
}

// Draws a picture of a size pixel by pixel and writes it; false (with a message) on failure.
template <class Shade>
bool writePicture(const std::string& path, int size, Shade shade) {
    engine::Image image;
    image.initWithSize(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            put(image, x, y, shade(x + 0.5, y + 0.5));
        }
    }
    if (!image.saveToPNG(path)) {
        std::fprintf(stderr, "make-coin-images: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Writes both pictures into the folder named on the command line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-coin-images <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = writePicture(folder + "/coin.png", kCoinSize, coinPixel);
    ok = writePicture(folder + "/coin_bg.png", kBoxSize, boxPixel) && ok;
    return ok ? 0 : 1;
}
