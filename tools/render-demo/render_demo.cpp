// render-demo: builds a scene with sprites, a scale-9 panel, labels and buttons, runs one
// frame through the director and saves the view's frame as a PNG.
// Usage: render-demo [output.png]   (default render-demo.png)
// The pictures are drawn by the program and cached under file-like names, so the demo
// needs no resource files; text uses the installed system fonts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Button.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"

namespace {

using namespace engine;

constexpr float kWidth = 600;
constexpr float kHeight = 800;

// The coverage (0..1) of a rounded rectangle at a pixel centre, with a soft edge.
float roundedRectCoverage(float x, float y, float width, float height, float radius) {
    const float dx = std::max({radius - x, x - (width - radius), 0.0f});
    const float dy = std::max({radius - y, y - (height - radius), 0.0f});
    return std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
}

// A rounded box: a fill colour inside a border of a given width.
Image roundedBox(int width, int height, float radius, float border, Color4B fill, Color4B edge) {
    Image image;
    image.initWithSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float px = x + 0.5f;
            const float py = y + 0.5f;
            const float outer = roundedRectCoverage(px, py, width, height, radius);
            const float inner = roundedRectCoverage(px - border, py - border, width - 2 * border,
                                                    height - 2 * border, radius - border);
            const Color4B& colour = inner > 0.5f ? fill : edge;
            image.setPixel(
                x, y,
                Color4B(colour.r, colour.g, colour.b, static_cast<std::uint8_t>(colour.a * outer)));
        }
    }
    return image;
}

// True when a point lies inside the five-pointed star of a given outer radius around
// the origin (y up, one point straight up).
bool insideStar(float x, float y, float radius) {
    constexpr int kCorners = 10;
    constexpr float kPi = 3.14159265f;
    float cornersX[kCorners];
    float cornersY[kCorners];
    for (int i = 0; i < kCorners; ++i) {
        const float reach = i % 2 == 0 ? radius : radius * 0.42f;
        const float angle = kPi / 2 + i * kPi / 5;
        cornersX[i] = reach * std::cos(angle);
        cornersY[i] = reach * std::sin(angle);
    }
    bool inside = false;
    for (int i = 0, j = kCorners - 1; i < kCorners; j = i++) {
        if ((cornersY[i] > y) != (cornersY[j] > y) &&
            x < (cornersX[j] - cornersX[i]) * (y - cornersY[i]) / (cornersY[j] - cornersY[i]) +
                    cornersX[i]) {
            inside = !inside;
        }
    }
    return inside;
}

// A five-pointed star, its edge smoothed by 4 x 4 samples per pixel.
Image star(int size, Color4B colour) {
    Image image;
    image.initWithSize(size, size);
    const float centre = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sample = 0; sample < 16; ++sample) {
                const float sx = x + (sample % 4 + 0.5f) / 4 - centre;
                const float sy = centre - (y + (sample / 4 + 0.5f) / 4);
                hits += insideStar(sx, sy, centre - 1) ? 1 : 0;
            }
            image.setPixel(x, y,
                           Color4B(colour.r, colour.g, colour.b,
                                   static_cast<std::uint8_t>(colour.a * hits / 16)));
        }
    }
    return image;
}

// Caches the demo's pictures under the names the nodes load them by.
void cachePictures() {
    TextureCache* cache = TextureCache::getInstance();
    cache->addImage(star(96, Color4B(255, 200, 40, 255)), "demo/star.png");
    cache->addImage(
        roundedBox(48, 48, 14, 4, Color4B(250, 246, 235, 255), Color4B(120, 90, 60, 255)),
        "demo/panel.png");
    cache->addImage(
        roundedBox(160, 56, 26, 3, Color4B(70, 170, 90, 255), Color4B(30, 100, 50, 255)),
        "demo/button.png");
    cache->addImage(roundedBox(160, 56, 26, 3, Color4B(40, 120, 60, 255), Color4B(20, 70, 35, 255)),
                    "demo/button-pressed.png");
}

// A label in the system font, or a note on stderr when no font is installed.
std::shared_ptr<Label> makeLabel(const std::string& text, float size, Color4B colour) {
    auto label = Label::createWithSystemFont(text, "Arial", size);
    if (!label) {
        std::fprintf(stderr, "render-demo: no font for \"%s\"\n", text.c_str());
        return nullptr;
    }
    label->setTextColor(colour);
    return label;
}

// Adds a node to a parent at a position, when it exists.
void place(Node& parent, const std::shared_ptr<Node>& node, float x, float y) {
    if (node) {
        node->setPosition(x, y);
        parent.addChild(node);
    }
}

// Builds the scene and runs it.
void buildScene() {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 60, 110, 255)));

    auto title = makeLabel("playdock render demo", 40, Color4B(255, 255, 255, 255));
    if (title) {
        title->enableOutline(Color4B(20, 30, 60, 255), 3);
    }
    place(*scene, title, kWidth / 2, kHeight - 60);

    auto panel = ui::Scale9Sprite::create("demo/panel.png", Rect(16, 16, 16, 16));
    panel->setContentSize(Size(480, 300));
    place(*scene, panel, kWidth / 2, kHeight - 260);
    place(*panel, makeLabel("Score: 12345", 36, Color4B(90, 60, 30, 255)), 240, 220);
    place(*panel,
          makeLabel("\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C", 44,
                    Color4B(200, 60, 40, 255)),
          240, 150);
    auto hint = makeLabel("scale-9 panel, 48 x 48 picture", 20, Color4B(120, 100, 80, 200));
    place(*panel, hint, 240, 70);

    auto star1 = Sprite::create("demo/star.png");
    place(*scene, star1, 150, 290);
    auto star2 = Sprite::create("demo/star.png");
    star2->setRotation(20);
    star2->setScale(1.5f);
    star2->setColor(Color3B{255, 120, 120});
    place(*scene, star2, 300, 290);
    auto star3 = Sprite::create("demo/star.png");
    star3->setFlippedY(true);
    star3->setOpacity(128);
    place(*scene, star3, 450, 290);

    auto start = ui::Button::create("demo/button.png", "demo/button-pressed.png");
    start->setTitleText("Start");
    start->setTitleFontSize(28);
    place(*scene, start, 180, 160);
    auto pressed = ui::Button::create("demo/button.png", "demo/button-pressed.png");
    pressed->setTitleText("Pressed");
    pressed->setTitleFontSize(28);
    place(*scene, pressed, 420, 160);

    Director::getInstance()->runWithScene(scene);
    // Holds a finger on the second button so that its pressed image shows.
    Director::getInstance()->getEventDispatcher()->dispatchTouch(EventTouch::EventCode::BEGAN, 1,
                                                                 Vec2(420, 160));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "render-demo.png";
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::create("render-demo", Size(kWidth, kHeight)));
    cachePictures();
    buildScene();
    director->mainLoop(1.0f / 60);
    const bool saved = director->getOpenGLView()->saveFrameToPNG(output);
    Director::destroyInstance();
    if (!saved) {
        std::fprintf(stderr, "render-demo: cannot write %s\n", output.c_str());
        return 1;
    }
    std::printf("render-demo: wrote %s\n", output.c_str());
    return 0;
}
