// make-overlay-images: draws the pictures of the scene base's overlays shipped in res/:
// back.png (a white arrow on a dark round badge), mark/mark.png (the small round corner
// mark) and ai_btn.png (the rounded AI help button with its "AI" letters and a sparkle).
// Shapes are distance functions, sampled 4 × 4 times per pixel for smooth edges, and
// painted over one another. Usage: make-overlay-images <res folder>; the shipped files come
// from build/default/tools/make-overlay-images/make-overlay-images res.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/Image.h"

namespace {

// A point of the picture, in pixels from the top left.
struct Point {
    double x;
    double y;
};

// The signed distance of a point from a shape's edge: negative inside.
using Shape = std::function<double(Point)>;

// A disc.
Shape disc(Point centre, double radius) {
    return [=](Point p) { return std::hypot(p.x - centre.x, p.y - centre.y) - radius; };
}

// A ring: the band of the given width around a circle.
Shape ring(Point centre, double radius, double width) {
    return [=](Point p) {
        return std::abs(std::hypot(p.x - centre.x, p.y - centre.y) - radius) - width / 2;
    };
}

// A stroke of the given width from a to b, with round ends.
Shape stroke(Point a, Point b, double width) {
    return [=](Point p) {
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double along =
            std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(p.x - a.x - along * dx, p.y - a.y - along * dy) - width / 2;
    };
}

// A rectangle with rounded corners, from its top left corner and size.
Shape roundedBox(Point corner, double width, double height, double radius) {
    return [=](Point p) {
        const double halfWidth = width / 2 - radius;
        const double halfHeight = height / 2 - radius;
        const double qx = std::abs(p.x - corner.x - width / 2) - halfWidth;
        const double qy = std::abs(p.y - corner.y - height / 2) - halfHeight;
        return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
               radius;
    };
}

// A four-pointed sparkle: two thin crossing diamonds.
Shape sparkle(Point centre, double size) {
    return [=](Point p) {
        const double dx = std::abs(p.x - centre.x);
        const double dy = std::abs(p.y - centre.y);
        const double upright = dx * 4 + dy - size;
        const double flat = dx + dy * 4 - size;
        return std::min(upright, flat) / 4;
    };
}

// The colour of a point: a fixed colour, or one that varies over the picture.
using Paint = std::function<engine::Color4B(Point)>;

Paint solid(engine::Color4B colour) {
    return [=](Point) { return colour; };
}

// A vertical blend from the top colour (at y = 0) to the bottom colour (at y = height).
Paint vertical(engine::Color4B top, engine::Color4B bottom, double height) {
    return [=](Point p) {
        const double t = std::clamp(p.y / height, 0.0, 1.0);
        auto mix = [t](std::uint8_t a, std::uint8_t b) {
            return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
        };
        return engine::Color4B(mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b),
                               mix(top.a, bottom.a));
    };
}

// The share of a pixel a shape covers, from 4 × 4 samples.
double coverage(const Shape& shape, int x, int y) {
    constexpr int kSamples = 4;
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const Point p{x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples};
            inside += shape(p) <= 0 ? 1 : 0;
        }
    }
    return static_cast<double>(inside) / (kSamples * kSamples);
}

// Paints a shape over the image ("source over", straight alpha).
void paint(engine::Image& image, const Shape& shape, const Paint& colour) {
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const double cover = coverage(shape, x, y);
            if (cover <= 0) {
                continue;
            }
            const engine::Color4B source = colour(Point{x + 0.5, y + 0.5});
            const engine::Color4B below = image.getPixel(x, y);
            const double sourceAlpha = source.a / 255.0 * cover;
            const double belowAlpha = below.a / 255.0;
            const double alpha = sourceAlpha + belowAlpha * (1 - sourceAlpha);
            auto channel = [&](std::uint8_t top, std::uint8_t bottom) {
                const double value =
                    (top * sourceAlpha + bottom * belowAlpha * (1 - sourceAlpha)) / alpha;
                return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
            };
            image.setPixel(x, y,
                           engine::Color4B(channel(source.r, below.r), channel(source.g, below.g),
                                           channel(source.b, below.b),
                                           static_cast<std::uint8_t>(std::lround(alpha * 255))));
        }
    }
}

// The back picture: a white arrow pointing left on a dark, half-transparent badge.
engine::Image backPicture() {
    engine::Image image;
    image.initWithSize(72, 72);
    paint(image, disc({36, 36}, 33), solid({20, 28, 40, 150}));
    paint(image, ring({36, 36}, 32, 2.5), solid({255, 255, 255, 190}));
    const engine::Color4B white(255, 255, 255, 255);
    paint(image, stroke({25, 36}, {47, 36}, 6), solid(white));
    paint(image, stroke({25, 36}, {35, 26}, 6), solid(white));
    paint(image, stroke({25, 36}, {35, 46}, 6), solid(white));
    return image;
}

// The corner mark: a small warm dot with a white rim.
engine::Image cornerMark() {
    engine::Image image;
    image.initWithSize(24, 24);
    paint(image, disc({12, 12}, 11), solid({255, 255, 255, 220}));
    paint(image, disc({12, 12}, 8.5), vertical({255, 190, 60, 255}, {240, 120, 40, 255}, 24));
    return image;
}

// The AI entry: a rounded violet-to-blue button with "AI" in white and a sparkle.
engine::Image aiButton() {
    engine::Image image;
    image.initWithSize(112, 112);
    paint(image, roundedBox({4, 6}, 104, 104, 28), solid({30, 20, 60, 70}));
    paint(image, roundedBox({4, 2}, 104, 104, 28),
          vertical({150, 90, 250, 255}, {60, 120, 240, 255}, 112));
    paint(image, roundedBox({8, 6}, 96, 44, 22), solid({255, 255, 255, 40}));
    const Paint white = solid({255, 255, 255, 255});
    paint(image, stroke({26, 82}, {42, 34}, 9), white);
    paint(image, stroke({42, 34}, {58, 82}, 9), white);
    paint(image, stroke({33, 66}, {51, 66}, 8), white);
    paint(image, stroke({74, 34}, {74, 82}, 9), white);
    paint(image, sparkle({90, 28}, 14), solid({255, 240, 150, 255}));
    return image;
}

// Writes one picture under the folder; false (with a message) on failure.
bool write(const engine::Image& image, const std::filesystem::path& folder,
           const std::string& name) {
    const std::filesystem::path path = folder / name;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error || !image.saveToPNG(path.string())) {
        std::fprintf(stderr, "make-overlay-images: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Writes every overlay picture into the resource folder named on the command line.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-overlay-images <res folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const bool ok = write(backPicture(), folder, "back.png") &&
                    write(cornerMark(), folder, "mark/mark.png") &&
                    write(aiButton(), folder, "ai_btn.png");
    return ok ? 0 : 1;
}
