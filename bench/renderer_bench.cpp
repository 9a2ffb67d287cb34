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

void BM_DirectorFrameOf200Sprites(benchmark::State& state) {
    runSpriteScene(3);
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
