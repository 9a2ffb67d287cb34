// Software rasteriser throughput: one 750 x 1334 frame with 200 textured 64 x 64 sprites
// (scattered, some turned, some scaled, with alpha), next to the floor of copying one
// frame buffer's worth of bytes. The "fps" counter is frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/FrameBuffer.h"
#include "engine/Image.h"
#include "engine/Raster.h"

namespace {

using namespace engine;

constexpr int kWidth = 750;
constexpr int kHeight = 1334;
constexpr int kSprites = 200;
constexpr int kSpriteSize = 64;

// A 64 x 64 disc with a soft edge: opaque centre, translucent rim, transparent corners.
std::shared_ptr<Texture2D> discTexture(Color3B color) {
    Image image;
    image.initWithSize(kSpriteSize, kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            const float dx = x + 0.5f - kSpriteSize / 2.0f;
            const float dy = y + 0.5f - kSpriteSize / 2.0f;
            const float edge =
                std::clamp((32.0f - std::sqrt(dx * dx + dy * dy)) / 6.0f, 0.0f, 1.0f);
            image.setPixel(x, y, Color4B(color, static_cast<std::uint8_t>(edge * 255)));
        }
    }
    return Texture2D::createWithImage(image);
}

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

void drawFrame(benchmark::State& state, Sampling sampling) {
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
}

void BM_FrameOf200SpritesBilinear(benchmark::State& state) {
    drawFrame(state, Sampling::Bilinear);
}
BENCHMARK(BM_FrameOf200SpritesBilinear)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearest(benchmark::State& state) {
    drawFrame(state, Sampling::Nearest);
}
BENCHMARK(BM_FrameOf200SpritesNearest)->Unit(benchmark::kMillisecond);

// The floor: copying one frame buffer's bytes once.
void BM_FrameBufferMemcpyFloor(benchmark::State& state) {
    std::vector<std::uint32_t> source(static_cast<std::size_t>(kWidth) * kHeight, 0x12345678u);
    std::vector<std::uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameBufferMemcpyFloor)->Unit(benchmark::kMillisecond);

}  // namespace
