// PNG encoding of a 750 x 1334 screenshot-like image (gradients under scattered discs),
// next to the floor of one pass of libpng's simplified writer over the same pixels into a
// buffer that is already there. An encoder that compresses once runs at about 1x the floor.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/Image.h"

namespace {

using engine::Color4B;
using engine::Image;

constexpr int kWidth = 750;
constexpr int kHeight = 1334;

// A gradient background with 60 solid discs on it, like a drawn scene.
Image makeScreenshot() {
    Image image;
    image.initWithSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            image.setPixel(x, y,
                           Color4B(static_cast<std::uint8_t>(x * 255 / kWidth),
                                   static_cast<std::uint8_t>(y * 255 / kHeight), 120, 255));
        }
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> across(0, kWidth - 1);
    std::uniform_int_distribution<int> down(0, kHeight - 1);
    for (int disc = 0; disc < 60; ++disc) {
        const int cx = across(random);
        const int cy = down(random);
        const auto shade = static_cast<std::uint8_t>(disc * 4);
        for (int y = cy - 40; y <= cy + 40; ++y) {
            for (int x = cx - 40; x <= cx + 40; ++x) {
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 1600) {
                    image.setPixel(x, y, Color4B(shade, 200, 60, 255));
                }
            }
        }
    }
    return image;
}

// The floor: one simplified-writer pass into a ready buffer of the worst-case size.
void BM_LibraryWriterOnePass(benchmark::State& state) {
    const Image image = makeScreenshot();
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    header.width = kWidth;
    header.height = kHeight;
    header.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_PNG_SIZE_MAX(header));
    for (auto _ : state) {
        png_image pass = header;
        png_alloc_size_t size = buffer.size();
        png_image_write_to_memory(&pass, buffer.data(), &size, 0, image.getData().data(), 0,
                                  nullptr);
        png_image_free(&pass);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_LibraryWriterOnePass)->Unit(benchmark::kMillisecond);

// The subject: Image::encodePNG, as a screenshot is saved.
void BM_EncodePng(benchmark::State& state) {
    const Image image = makeScreenshot();
    for (auto _ : state) {
        auto bytes = image.encodePNG();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

}  // namespace
