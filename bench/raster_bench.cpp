// Software rasteriser throughput: one 750 x 1334 frame with 200 textured 64 x 64 sprites
// (scattered, some turned, some scaled, with alpha), next to the floor of copying one
// frame buffer's worth of bytes, drawn with the vector loops (the wide ones where the
// processor has them), with the portable vector loops and with the clamped scalar loop
// alone. The "fps" counter is frames per second.
#include <benchmark/benchmark.h>

#include "FrameBench.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Image.h"
#include "engine/Raster.h"

namespace {

using namespace engine;

using namespace framebench;

// One sprite of the scene: its texture, transform and opacity.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    AffineTransform transform;
    std::uint8_t opacity;
};

// 200 sprites: a third upright, a third turned, a third scaled; some faded.
std::vector<Sprite> makeScene() {
    const std::shared_ptr<Texture2D> textures[] = {
        discTexture({230, 80, 40}), discTexture({40, 180, 90}), discTexture({50, 90, 220})};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0, kWidth);
    std::uniform_real_distribution<float> down(0, kHeight);
    std::uniform_real_distribution<float> angle(0, 360);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::vector<Sprite> sprites;
    for (int i = 0; i < kSprites; ++i) {
        AffineTransform placement = AffineTransform::translation(across(random), down(random));
        if (i % 3 == 1) {
            placement = placement * AffineTransform::rotationClockwise(angle(random));
        } else if (i % 3 == 2) {
            const float factor = scale(random);
            placement = placement * AffineTransform::scale(factor, factor);
        }
        placement =
            placement * AffineTransform::translation(-kSpriteSize / 2.0f, -kSpriteSize / 2.0f);
        sprites.push_back(
            {textures[i % 3], placement, static_cast<std::uint8_t>(i % 4 == 0 ? 160 : 255)});
    }
    return sprites;
}

void drawFrame(benchmark::State& state, Sampling sampling, bool vectorLoops = true,
               bool wideLoops = true) {
    raster::setVectorLoopsEnabled(vectorLoops);
    raster::setWideVectorLoopsEnabled(wideLoops);
    FrameBuffer buffer(kWidth, kHeight);
    const std::vector<Sprite> sprites = makeScene();
    for (auto _ : state) {
        buffer.clear(Color4B(30, 30, 60, 255));
        for (const Sprite& sprite : sprites) {
            raster::drawTexture(buffer, *sprite.texture, Size(kSpriteSize, kSpriteSize),
                                sprite.transform, {Color3B::WHITE, sprite.opacity, sampling});
        }
        benchmark::DoNotOptimize(buffer.getPixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    raster::setVectorLoopsEnabled(true);
    raster::setWideVectorLoopsEnabled(true);
}

void BM_FrameOf200SpritesBilinear(benchmark::State& state) {
    drawFrame(state, Sampling::Bilinear);
}
BENCHMARK(BM_FrameOf200SpritesBilinear)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearest(benchmark::State& state) {
    drawFrame(state, Sampling::Nearest);
}
BENCHMARK(BM_FrameOf200SpritesNearest)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesBilinearPortableVectors(benchmark::State& state) {
    drawFrame(state, Sampling::Bilinear, true, false);
}
BENCHMARK(BM_FrameOf200SpritesBilinearPortableVectors)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearestPortableVectors(benchmark::State& state) {
    drawFrame(state, Sampling::Nearest, true, false);
}
BENCHMARK(BM_FrameOf200SpritesNearestPortableVectors)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesBilinearScalarLoop(benchmark::State& state) {
    drawFrame(state, Sampling::Bilinear, false);
}
BENCHMARK(BM_FrameOf200SpritesBilinearScalarLoop)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearestScalarLoop(benchmark::State& state) {
    drawFrame(state, Sampling::Nearest, false);
}
BENCHMARK(BM_FrameOf200SpritesNearestScalarLoop)->Unit(benchmark::kMillisecond);

}  // namespace
