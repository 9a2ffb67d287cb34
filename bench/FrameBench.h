// What the frame benchmarks share: the 750 x 1334 frame, the 64 x 64 soft-edged disc
// sprite texture, the director's scene of 200 such sprites, and the floor of copying one frame
// buffer's bytes once (registered in every benchmark program that includes this file).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Image.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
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

// Runs the director's scene: 200 sprites of `textureCount` (1 to 3) disc textures taken in
// turn, scattered, a third upright, a third turned, a third scaled, a quarter faded.
inline void runSpriteScene(int textureCount) {
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(engine::GLView::create("bench", engine::Size(kWidth, kHeight)));
    const std::shared_ptr<engine::Texture2D> textures[] = {
        discTexture({230, 80, 40}), discTexture({40, 180, 90}), discTexture({50, 90, 220})};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0, kWidth);
    std::uniform_real_distribution<float> down(0, kHeight);
    std::uniform_real_distribution<float> angle(0, 360);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    auto scene = engine::Scene::create();
    for (int i = 0; i < kSprites; ++i) {
        auto sprite = engine::Sprite::createWithTexture(textures[i % textureCount]);
        sprite->setPosition(across(random), down(random));
        if (i % 3 == 1) {
            sprite->setRotation(angle(random));
        } else if (i % 3 == 2) {
            sprite->setScale(scale(random));
        }
        sprite->setOpacity(i % 4 == 0 ? 160 : 255);
        scene->addChild(sprite);
    }
    director->setClearColor(engine::Color4B(30, 30, 60, 255));
    director->runWithScene(scene);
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
