// AVX2 kernels of the rasteriser. The whole kernel, from the texel fetch to the store, is
// compiled for AVX2 in this one file so that nothing in it calls back into code built for
// the baseline processor; the rest of the engine stays portable and asks isSupported()
// before calling in. Blending follows PixelOps.h channel for channel, so the pixels are
// the portable loops' to the bit.
#include "RasterWide.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Compiles a function of the kernel for AVX2.
#define PLAYDOCK_WIDE_KERNEL [[gnu::target("avx2")]]

namespace engine::raster::wide {

namespace {

// Which texels a run reads: from one row it never leaves; from one row, at most one texel
// further per pixel, so that eight pixels read within eight neighbouring texels; from one
// row with texels side by side, one per pixel; or any texel, row and column following
// the run.
enum class Walk { Level, LevelNarrow, LevelUnitStep, Any };

// The 16-bit channels of four pixels, widened from their bytes.
PLAYDOCK_WIDE_KERNEL inline __m256i widen(__m128i pixels) {
    return _mm256_cvtepu8_epi16(pixels);
}

// Source-over of four widened premultiplied source pixels onto four widened destination
// pixels: each destination channel scaled by (255 - source alpha) / 255, rounded.
PLAYDOCK_WIDE_KERNEL inline __m256i blendOver(__m256i destination, __m256i source) {
    const __m256i alphaBytes =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                         6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i alpha = _mm256_shuffle_epi8(source, alphaBytes);
    __m256i product = _mm256_add_epi16(
        _mm256_mullo_epi16(destination, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
        _mm256_set1_epi16(128));
    product = _mm256_srli_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), 8);
    return _mm256_add_epi16(source, product);
}

// Modulates eight texels and blends them over eight buffer pixels. There is no shortcut
// for transparent or opaque texels: the blend gives those exactly too, and a branch on the
// fetched texels would stall every time a run crosses an edge of the texture's shapes.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL inline void blendEight(std::uint32_t* pixels, __m256i texels,
                                            __m256i factors) {
    __m256i low = widen(_mm256_castsi256_si128(texels));
    __m256i high = widen(_mm256_extracti128_si256(texels, 1));
    if constexpr (scaled) {
        low = _mm256_srli_epi16(_mm256_mullo_epi16(low, factors), 8);
        high = _mm256_srli_epi16(_mm256_mullo_epi16(high, factors), 8);
    }
    const __m256i destination = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    low = blendOver(widen(_mm256_castsi256_si128(destination)), low);
    high = blendOver(widen(_mm256_extracti128_si256(destination, 1)), high);
    // Packing works within 128-bit halves; the permute puts the pixels back in order.
    const __m256i packed = _mm256_packus_epi16(low, high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels),
                        _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The nearest kernel for one walk through the texels and one modulation.
template <Walk walk, bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeNearestRun(const NearestRun& run, __m256i factors) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i sourceX =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.sourceX)),
                         _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(run.stepX))));
    __m256i sourceY =
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(run.sourceY)),
                         _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(run.stepY))));
    const __m256i advanceX = _mm256_set1_epi32(static_cast<int>(8 * run.stepX));
    const __m256i advanceY = _mm256_set1_epi32(static_cast<int>(8 * run.stepY));
    const __m256i stride = _mm256_set1_epi32(static_cast<int>(run.stride));
    const std::uint32_t* levelRow = run.texels + (run.sourceY >> 16) * run.stride;
    std::uint32_t unitX = run.sourceX;
    const int drawn = run.count & ~7;
    for (int x = 0; x < drawn; x += 8) {
        __m256i texels;
        if constexpr (walk == Walk::LevelUnitStep) {
            texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levelRow + (unitX >> 16)));
            unitX += 8 * run.stepX;
        } else if constexpr (walk == Walk::LevelNarrow) {
            const __m256i columns = _mm256_srli_epi32(sourceX, 16);
            const auto first = static_cast<std::uint32_t>(_mm256_extract_epi32(columns, 0));
            if (first + 8 <= run.stride) {
                const __m256i near =
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(levelRow + first));
                texels = _mm256_permutevar8x32_epi32(
                    near, _mm256_sub_epi32(columns, _mm256_set1_epi32(static_cast<int>(first))));
            } else {
                texels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(levelRow), columns, 4);
            }
        } else if constexpr (walk == Walk::Level) {
            texels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(levelRow),
                                            _mm256_srli_epi32(sourceX, 16), 4);
        } else {
            const __m256i index =
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sourceY, 16), stride),
                                 _mm256_srli_epi32(sourceX, 16));
            texels = _mm256_i32gather_epi32(reinterpret_cast<const int*>(run.texels), index, 4);
        }
        blendEight<scaled>(run.pixels + x, texels, factors);
        sourceX = _mm256_add_epi32(sourceX, advanceX);
        sourceY = _mm256_add_epi32(sourceY, advanceY);
    }
    return drawn;
}

// The nearest kernel for a run's walk.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeNearestWalk(const NearestRun& run, __m256i factors) {
    if (run.stepY == 0 && run.stepX == 65536) {
        return shadeNearestRun<Walk::LevelUnitStep, scaled>(run, factors);
    }
    if (run.stepY == 0 && run.stepX <= 65536) {
        return shadeNearestRun<Walk::LevelNarrow, scaled>(run, factors);
    }
    if (run.stepY == 0) {
        return shadeNearestRun<Walk::Level, scaled>(run, factors);
    }
    return shadeNearestRun<Walk::Any, scaled>(run, factors);
}

// shadeNearest on an AVX2 processor.
PLAYDOCK_WIDE_KERNEL int shadeNearestWide(const NearestRun& run, const std::uint16_t* factors) {
    if (factors == nullptr) {
        return shadeNearestWalk<false>(run, _mm256_setzero_si256());
    }
    const __m256i repeated = _mm256_set1_epi64x(static_cast<long long>(
        factors[0] | (std::uint64_t{factors[1]} << 16) | (std::uint64_t{factors[2]} << 32) |
        (std::uint64_t{factors[3]} << 48)));
    return shadeNearestWalk<true>(run, repeated);
}

// Whether the processor (and its operating system) runs AVX2 code.
bool detectSupport() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

bool isSupported() {
    static const bool supported = detectSupport();
    return supported;
}

int shadeNearest(const NearestRun& run, const std::uint16_t* factors) {
    return isSupported() ? shadeNearestWide(run, factors) : 0;
}

}  // namespace engine::raster::wide

#else

namespace engine::raster::wide {

bool isSupported() {
    return false;
}

int shadeNearest(const NearestRun&, const std::uint16_t*) {
    return 0;
}

}  // namespace engine::raster::wide

#endif
