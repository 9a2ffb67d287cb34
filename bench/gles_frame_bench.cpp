// A frame drawn through OpenGL ES next to the same frame drawn in software: the director
// draws a 750 x 1334 view of 200 sprite nodes of 64 x 64 discs (scattered, a third
// turned, a third scaled, a quarter faded), either of three textures in turn (no two
// neighbours share a draw call) or all of one texture (one draw call), into a pbuffer of
// Mesa's EGL. The GL frame waits for glFinish, so its time includes llvmpipe's
// rasterising, which is CPU work here: both are process CPU time (llvmpipe draws on
// threads of its own). The floor (FrameBench.h) is copying one frame buffer's bytes.
// The render-texture frame draws the 200 sprites (one texture) into a render texture of
// the view's size at every frame, then shows that picture turned and at half size: in
// software both are rasterised in memory, through GL ES the render texture is a
// framebuffer object that the frame draws into before the scene.
#include <benchmark/benchmark.h>

#include "../tests/gles/EglContext.h"
#include "FrameBench.h"

#include <memory>
#include <vector>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace {

using namespace engine;
using namespace framebench;

// Runs the scene of `textureCount` textures and draws its first frame.
void buildScene(int textureCount) {
    runSpriteScene(textureCount);
    Director::getInstance()->mainLoop(0);
}

// Draws the scene of state.range(0) textures with a backend, one frame per iteration.
void drawFrames(benchmark::State& state, DrawingBackend backend) {
    gles_test::EglContext context(kWidth, kHeight);
    if (!context.isOpen()) {
        state.SkipWithError("no EGL display with GL ES 2.0");
        return;
    }
    buildScene(static_cast<int>(state.range(0)));
    Director* director = Director::getInstance();
    director->setDrawingBackend(backend);
    for (auto _ : state) {
        director->drawScene();
        if (backend == DrawingBackend::OpenGLES) {
            glFinish();
        }
        benchmark::ClobberMemory();
    }
    state.counters["drawCalls"] =
        backend == DrawingBackend::OpenGLES
            ? static_cast<double>(GlesRenderer::getInstance().getLastFrameStats().drawCalls)
            : 0;
    Director::destroyInstance();
    GlesRenderer::getInstance().contextLost();
}

// Moves the running scene's sprites into a render texture's content and shows the render
// texture instead; returns the render texture.
std::shared_ptr<RenderTexture> showThroughRenderTexture(std::shared_ptr<Node>& content) {
    const std::shared_ptr<Scene> scene = Director::getInstance()->getRunningScene();
    content = Node::create();
    const std::vector<std::shared_ptr<Node>> sprites = scene->getChildren();
    scene->removeAllChildren();
    for (const std::shared_ptr<Node>& sprite : sprites) {
        content->addChild(sprite);
    }
    auto target = RenderTexture::create(kWidth, kHeight);
    target->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    target->setScale(0.5f);
    target->setRotation(10);
    scene->addChild(target);
    return target;
}

// Draws the sprites into a render texture and the scene showing it, one frame per
// iteration, with the backend state.range(0) names (0 software, 1 GL ES).
void BM_RenderTextureFrame(benchmark::State& state) {
    gles_test::EglContext context(kWidth, kHeight);
    if (!context.isOpen()) {
        state.SkipWithError("no EGL display with GL ES 2.0");
        return;
    }
    const bool gles = state.range(0) == 1;
    buildScene(1);
    Director* director = Director::getInstance();
    director->setDrawingBackend(gles ? DrawingBackend::OpenGLES : DrawingBackend::Software);
    std::shared_ptr<Node> content;
    const std::shared_ptr<RenderTexture> target = showThroughRenderTexture(content);
    for (auto _ : state) {
        target->beginWithClear(0, 0, 0, 0);
        content->visit();
        target->end();
        director->drawScene();
        if (gles) {
            glFinish();
        }
        benchmark::ClobberMemory();
    }
    state.counters["drawCalls"] =
        gles ? static_cast<double>(GlesRenderer::getInstance().getLastFrameStats().drawCalls) : 0;
    director->setDrawingBackend(DrawingBackend::Software);
    Director::destroyInstance();
    GlesRenderer::getInstance().contextLost();
}
BENCHMARK(BM_RenderTextureFrame)
    ->Arg(0)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_SoftwareFrame(benchmark::State& state) {
    drawFrames(state, DrawingBackend::Software);
}
BENCHMARK(BM_SoftwareFrame)->Arg(3)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_GlesFrameOnLlvmpipe(benchmark::State& state) {
    drawFrames(state, DrawingBackend::OpenGLES);
}
BENCHMARK(BM_GlesFrameOnLlvmpipe)
    ->Arg(3)
    ->Arg(1)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
