// Software rasteriser throughput: one 750 x 1334 frame with 200 textured 64 x 64 sprites
// (scattered, some turned, some scaled, with alpha), drawn with the vector loops (the wide
// ones where the processor has them), with the portable vector loops and with the clamped
// scalar loop alone. Two floors stand beside it: copying one frame buffer's bytes once (a
// unit), and the memory traffic the frame cannot avoid (the bandwidth floor): the clear
// writes every pixel once, and every pixel a sprite covers is read and written once per
// sprite covering it (and the same bytes streamed in one pass). The frame is also drawn in
// bands on 1, 2 and 4 threads, timed in real time (with the CPU time of all threads). The
// "fps" counter is frames per second; "covered" is the covered pixels per frame in frames.
#include <benchmark/benchmark.h>

#include "FrameBench.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/BandedFrame.h"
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

// One run of covered pixels on a buffer row (top row first in memory).
struct CoveredRun {
    std::uint32_t* begin;
    std::uint32_t* end;
};

// The runs of pixels each sprite covers, in drawing order, found by filling each sprite's
// quad alone into a blank buffer with the rasteriser's own coverage rule.
std::vector<CoveredRun> coveredRuns(FrameBuffer& buffer, const std::vector<Sprite>& sprites) {
    FrameBuffer scratch(kWidth, kHeight);
    std::vector<CoveredRun> runs;
    for (const Sprite& sprite : sprites) {
        scratch.clear(Color4B(0, 0, 0, 0));
        raster::drawSolidQuad(scratch, Size(kSpriteSize, kSpriteSize), sprite.transform,
                              Color4B::WHITE);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint32_t* row = scratch.rowAt(y);
            for (int x = 0; x < kWidth;) {
                if (row[x] == 0) {
                    ++x;
                    continue;
                }
                const int begin = x;
                while (x < kWidth && row[x] != 0) {
                    ++x;
                }
                runs.push_back({buffer.rowAt(y) + begin, buffer.rowAt(y) + x});
            }
        }
    }
    return runs;
}

// Reads and writes back every pixel of a run with a trivial change, 16 bytes at a time
// where it can, so the loop runs at the memory's speed rather than one pixel a step.
void touchRun(const CoveredRun& run) {
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    std::uint32_t* pixel = run.begin;
    for (; run.end - pixel >= 4; pixel += 4) {
        Lanes lanes;
        std::memcpy(&lanes, pixel, sizeof lanes);
        lanes ^= 0x00010101u;
        std::memcpy(pixel, &lanes, sizeof lanes);
    }
    for (; pixel != run.end; ++pixel) {
        *pixel ^= 0x00010101u;
    }
}

// The bandwidth floor: the clear, then one read and one write of every covered pixel per
// sprite that covers it.
void BM_FrameOf200SpritesBandwidthFloor(benchmark::State& state) {
    FrameBuffer buffer(kWidth, kHeight);
    const std::vector<CoveredRun> runs = coveredRuns(buffer, makeScene());
    std::size_t covered = 0;
    for (const CoveredRun& run : runs) {
        covered += static_cast<std::size_t>(run.end - run.begin);
    }
    for (auto _ : state) {
        buffer.clear(Color4B(30, 30, 60, 255));
        for (const CoveredRun& run : runs) {
            touchRun(run);
        }
        benchmark::DoNotOptimize(buffer.getPixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["covered"] = static_cast<double>(covered) / (double{kWidth} * kHeight);
}
BENCHMARK(BM_FrameOf200SpritesBandwidthFloor)->Unit(benchmark::kMillisecond);

// The same number of bytes streamed in buffer order: the clear, then the covered pixel
// count read and written from the top row down (wrapping round), with no run boundaries
// and no jumps between rows: what the traffic would cost if it were one sequential pass.
void BM_FrameOf200SpritesStreamedBandwidthFloor(benchmark::State& state) {
    FrameBuffer buffer(kWidth, kHeight);
    std::size_t covered = 0;
    for (const CoveredRun& run : coveredRuns(buffer, makeScene())) {
        covered += static_cast<std::size_t>(run.end - run.begin);
    }
    std::uint32_t* const first = buffer.rowAt(kHeight - 1);
    const std::size_t frame = static_cast<std::size_t>(kWidth) * kHeight;
    for (auto _ : state) {
        buffer.clear(Color4B(30, 30, 60, 255));
        for (std::size_t done = 0; done < covered;) {
            const std::size_t count = std::min(frame, covered - done);
            touchRun({first, first + count});
            done += count;
        }
        benchmark::DoNotOptimize(buffer.getPixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameOf200SpritesStreamedBandwidthFloor)->Unit(benchmark::kMillisecond);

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

// The same frame recorded and drawn in bands by a number of threads (the benchmark's
// argument). Real time is what a frame takes; CPU time is that of every thread together.
void drawBandedFrame(benchmark::State& state, Sampling sampling) {
    FrameBuffer buffer(kWidth, kHeight);
    const std::vector<Sprite> sprites = makeScene();
    raster::BandedFrame frame(static_cast<int>(state.range(0)));
    const PixelRect clip = buffer.getDrawableRect();
    for (auto _ : state) {
        frame.addClear(Color4B(30, 30, 60, 255));
        for (const Sprite& sprite : sprites) {
            const Rect whole(Vec2(), sprite.texture->getContentSize());
            frame.addTexturedQuad(*sprite.texture, whole, false, Size(kSpriteSize, kSpriteSize),
                                  sprite.transform, {Color3B::WHITE, sprite.opacity, sampling},
                                  clip);
        }
        frame.draw(buffer);
        benchmark::DoNotOptimize(buffer.getPixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FrameOf200SpritesBilinearInBands(benchmark::State& state) {
    drawBandedFrame(state, Sampling::Bilinear);
}
BENCHMARK(BM_FrameOf200SpritesBilinearInBands)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearestInBands(benchmark::State& state) {
    drawBandedFrame(state, Sampling::Nearest);
}
BENCHMARK(BM_FrameOf200SpritesNearestInBands)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesBilinearScalarLoop(benchmark::State& state) {
    drawFrame(state, Sampling::Bilinear, false);
}
BENCHMARK(BM_FrameOf200SpritesBilinearScalarLoop)->Unit(benchmark::kMillisecond);

void BM_FrameOf200SpritesNearestScalarLoop(benchmark::State& state) {
    drawFrame(state, Sampling::Nearest, false);
}
BENCHMARK(BM_FrameOf200SpritesNearestScalarLoop)->Unit(benchmark::kMillisecond);

}  // namespace
