// What the frame benchmarks share: the 750 x 1334 frame, the 64 x 64 soft-edged disc
// sprite texture, and the floor of copying one frame buffer's bytes once (registered in
// every benchmark program that includes this file).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/Image.h"
#include "engine/Texture2D.h"

namespace framebench {

constexpr int kWidth = 750;
constexpr int kHeight = 1334;
constexpr int kSprites = 200;
constexpr int kSpriteSize = 64;

// A 64 x 64 disc with a soft edge: opaque centre, translucent rim, transparent corners.
inline std::shared_ptr<engine::Texture2D> discTexture(engine::Color3B color) {
    engine::Image image;
    image.initWithSize(kSpriteSize, kSpriteSize);
    for (int y = 0; y < kSpriteSize; ++y) {
        for (int x = 0; x < kSpriteSize; ++x) {
            const float dx = x + 0.5f - kSpriteSize / 2.0f;
            const float dy = y + 0.5f - kSpriteSize / 2.0f;
            const float edge =
                std::clamp((32.0f - std::sqrt(dx * dx + dy * dy)) / 6.0f, 0.0f, 1.0f);
            image.setPixel(x, y, engine::Color4B(color, static_cast<std::uint8_t>(edge * 255)));
        }
    }
    return engine::Texture2D::createWithImage(image);
}

// The floor: copying one frame buffer's bytes once.
inline void BM_FrameBufferMemcpyFloor(benchmark::State& state) {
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

}  // namespace framebench
