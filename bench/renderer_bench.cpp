// Scene rendering through the director: one mainLoop frame of a 750 x 1334 view whose
// scene holds 200 sprite nodes of 64 x 64 discs (scattered, a third turned, a third
// scaled, a quarter faded), with the clear, the tree visit and the node transforms,
// next to the floor of copying one frame buffer's worth of bytes, drawn by one thread and
// by four (real time). "fps" counts frames per second. An empty scene shows what drawing
// adds to every frame.
#include <benchmark/benchmark.h>

#include "FrameBench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace {

using namespace engine;

using namespace framebench;

// The running scene: 200 sprites, a third upright, a third turned, a third scaled.
void buildScene() {
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::create("bench", Size(kWidth, kHeight)));
    const std::shared_ptr<Texture2D> textures[] = {
        discTexture({230, 80, 40}), discTexture({40, 180, 90}), discTexture({50, 90, 220})};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0, kWidth);
    std::uniform_real_distribution<float> down(0, kHeight);
    std::uniform_real_distribution<float> angle(0, 360);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    auto scene = Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        auto sprite = Sprite::createWithTexture(textures[i % 3]);
        sprite->setPosition(across(random), down(random));
        if (i % 3 == 1) {
            sprite->setRotation(angle(random));
        } else if (i % 3 == 2) {
            sprite->setScale(scale(random));
        }
        sprite->setOpacity(i % 4 == 0 ? 160 : 255);
        scene->addChild(sprite);
    }
    director->setClearColor(Color4B(30, 30, 60, 255));
    director->runWithScene(scene);
}

void BM_DirectorFrameOf200Sprites(benchmark::State& state) {
    buildScene();
    Director* director = Director::getInstance();
    director->setRenderThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        director->mainLoop(1.0f / 60);
        benchmark::DoNotOptimize(director->getOpenGLView()->getFrameBuffer()->getPixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Director::destroyInstance();
}
BENCHMARK(BM_DirectorFrameOf200Sprites)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// What drawing costs a frame of an empty scene: clearing the view's frame buffer.
void BM_DirectorFrameOfAnEmptyScene(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->setOpenGLView(GLView::create("bench", Size(kWidth, kHeight)));
    director->runWithScene(Scene::create());
    for (auto _ : state) {
        director->mainLoop(1.0f / 60);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    Director::destroyInstance();
}
BENCHMARK(BM_DirectorFrameOfAnEmptyScene)->Unit(benchmark::kMillisecond);

}  // namespace
