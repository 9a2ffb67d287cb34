// AVX2 kernels of the rasteriser. The whole kernel, from the texel fetch to the store, is
// compiled for AVX2 in this one file so that nothing in it calls back into code built for
// the baseline processor; the rest of the engine stays portable and asks isSupported()
// before calling in. Blending follows PixelOps.h channel for channel, so the pixels are
// the portable loops' to the bit. Scattered texels are fetched with plain loads: the
// AVX2 gathers measured slower than them on the AMD processors we build on.
#include "RasterWide.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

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
// pixels: each destination channel scaled by (255 - source alpha) / 255, rounded. The
// rounding (p + (p >> 8)) >> 8 of divideBy255 is the high half of p * 257 for every p
// below 65536.
PLAYDOCK_WIDE_KERNEL inline __m256i blendOver(__m256i destination, __m256i source) {
    const __m256i alphaBytes =
        _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                         6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    const __m256i alpha = _mm256_shuffle_epi8(source, alphaBytes);
    const __m256i product = _mm256_add_epi16(
        _mm256_mullo_epi16(destination, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)),
        _mm256_set1_epi16(128));
    return _mm256_add_epi16(source, _mm256_mulhi_epu16(product, _mm256_set1_epi16(257)));
}

// Modulates eight texels and blends them over eight buffer pixels. There is no shortcut
// for transparent or opaque texels: the blend gives those exactly too, and a branch on the
// fetched texels would stall every time a run crosses an edge of the texture's shapes.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL inline void blendEight(std::uint32_t* pixels, __m256i texels,
                                            __m256i factors) {
    // Widening and packing stay within 128-bit halves: `low` holds pixels 0, 1, 4 and 5,
    // `high` pixels 2, 3, 6 and 7, and packing them puts every pixel back in its place.
    const __m256i zero = _mm256_setzero_si256();
    __m256i low = _mm256_unpacklo_epi8(texels, zero);
    __m256i high = _mm256_unpackhi_epi8(texels, zero);
    if constexpr (scaled) {
        low = _mm256_srli_epi16(_mm256_mullo_epi16(low, factors), 8);
        high = _mm256_srli_epi16(_mm256_mullo_epi16(high, factors), 8);
    }
    const __m256i destination = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    low = blendOver(_mm256_unpacklo_epi8(destination, zero), low);
    high = blendOver(_mm256_unpackhi_epi8(destination, zero), high);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_packus_epi16(low, high));
}

// The texels at eight offsets from `base`, side by side.
PLAYDOCK_WIDE_KERNEL inline __m256i loadTexels(const std::uint32_t* base, __m256i offsets) {
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
    return _mm256_setr_epi32(static_cast<int>(base[at[0]]), static_cast<int>(base[at[1]]),
                             static_cast<int>(base[at[2]]), static_cast<int>(base[at[3]]),
                             static_cast<int>(base[at[4]]), static_cast<int>(base[at[5]]),
                             static_cast<int>(base[at[6]]), static_cast<int>(base[at[7]]));
}

// The nearest kernel for one walk through the texels and one modulation.
template <Walk walk, bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeNearestRun(const InteriorRun& run, __m256i factors) {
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
    const std::uint32_t* levelRow = run.levelRow;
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
                texels = loadTexels(levelRow, columns);
            }
        } else if constexpr (walk == Walk::Level) {
            texels = loadTexels(levelRow, _mm256_srli_epi32(sourceX, 16));
        } else {
            const __m256i index =
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(sourceY, 16), stride),
                                 _mm256_srli_epi32(sourceX, 16));
            texels = loadTexels(run.texels, index);
        }
        blendEight<scaled>(run.pixels + x, texels, factors);
        sourceX = _mm256_add_epi32(sourceX, advanceX);
        sourceY = _mm256_add_epi32(sourceY, advanceY);
    }
    return drawn;
}

// The nearest kernel for a run's walk.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeNearestWalk(const InteriorRun& run, __m256i factors) {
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

// Four pixels read from (possibly unaligned) memory, widened.
PLAYDOCK_WIDE_KERNEL inline __m256i loadWidened(const std::uint32_t* pixels) {
    return widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)));
}

// The 16-bit weights (0..255) of four pixels' 16.16 coordinates, offset by half a texel,
// each repeated over its pixel's four channel lanes.
PLAYDOCK_WIDE_KERNEL inline __m256i weightLanes(__m128i coordinates) {
    const __m128i weights = _mm_and_si128(_mm_srli_epi32(coordinates, 8), _mm_set1_epi32(0xFF));
    const __m256i repeat = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0,
                                            1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    return _mm256_shuffle_epi8(_mm256_cvtepu32_epi64(weights), repeat);
}

// The texel pairs at four offsets from `base`, side by side.
PLAYDOCK_WIDE_KERNEL inline __m256i loadPairs(const std::uint32_t* base,
                                              const std::uint32_t* offsets) {
    const auto pair = [base](std::uint32_t offset) {
        long long texels;
        std::memcpy(&texels, base + offset, sizeof texels);
        return texels;
    };
    return _mm256_setr_epi64x(pair(offsets[0]), pair(offsets[1]), pair(offsets[2]),
                              pair(offsets[3]));
}

// Four pixels' left and right texels, widened, from their texel pairs as they lie in
// memory (left, right, left, right...).
PLAYDOCK_WIDE_KERNEL inline void splitPairs(__m256i pairs, __m256i& left, __m256i& right) {
    const __m256i sorted =
        _mm256_permutevar8x32_epi32(pairs, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
    left = widen(_mm256_castsi256_si128(sorted));
    right = widen(_mm256_extracti128_si256(sorted, 1));
}

// Four pixels' left and right texels, widened, picked from the eight texels at `texels`
// (the left texels' offsets in the low half of `picks`, the right ones' in the high half).
PLAYDOCK_WIDE_KERNEL inline void splitNear(const std::uint32_t* texels, __m256i picks,
                                           __m256i& left, __m256i& right) {
    const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
    const __m256i sorted = _mm256_permutevar8x32_epi32(near, picks);
    left = widen(_mm256_castsi256_si128(sorted));
    right = widen(_mm256_extracti128_si256(sorted, 1));
}

// The weights of the four texels of 2 x 2 blocks, as mixFourPixels finds them.
struct BlockWeights {
    __m256i first, right, lower, diagonal;
};

// The block weights for the horizontal and vertical weights (0..255) in each channel lane.
PLAYDOCK_WIDE_KERNEL inline BlockWeights blockWeights(__m256i weightX, __m256i weightY) {
    const __m256i full = _mm256_set1_epi16(256);
    // (a * b) >> 8 of two weights is the high half of (a << 8) * b.
    const __m256i shiftedX = _mm256_slli_epi16(weightX, 8);
    const __m256i right = _mm256_mulhi_epu16(shiftedX, _mm256_sub_epi16(full, weightY));
    const __m256i lower =
        _mm256_mulhi_epu16(_mm256_slli_epi16(weightY, 8), _mm256_sub_epi16(full, weightX));
    const __m256i diagonal = _mm256_mulhi_epu16(shiftedX, weightY);
    const __m256i first =
        _mm256_sub_epi16(_mm256_sub_epi16(_mm256_sub_epi16(full, right), lower), diagonal);
    return {first, right, lower, diagonal};
}

// The mixed texels of four widened 2 x 2 blocks, in 16-bit lanes whose sums of four
// products never exceed 255 * 256.
PLAYDOCK_WIDE_KERNEL inline __m256i mixBlocks(__m256i topLeft, __m256i topRight, __m256i bottomLeft,
                                              __m256i bottomRight, const BlockWeights& weights) {
    const __m256i sums =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(topLeft, weights.first),
                                          _mm256_mullo_epi16(topRight, weights.right)),
                         _mm256_add_epi16(_mm256_mullo_epi16(bottomLeft, weights.lower),
                                          _mm256_mullo_epi16(bottomRight, weights.diagonal)));
    return _mm256_srli_epi16(sums, 8);
}

// Scales widened texels by the channel factors when the run is modulated.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL inline __m256i modulate(__m256i texels, __m256i factors) {
    if constexpr (scaled) {
        return _mm256_srli_epi16(_mm256_mullo_epi16(texels, factors), 8);
    }
    return texels;
}

// The 16.16 coordinates of four pixels in a row, the first at `start`.
PLAYDOCK_WIDE_KERNEL inline __m128i fourCoordinates(std::uint32_t start, std::uint32_t step) {
    return _mm_add_epi32(
        _mm_set1_epi32(static_cast<int>(start)),
        _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(static_cast<int>(step))));
}

// Four widened texels blended over four buffer pixels, packed, for the caller to store.
PLAYDOCK_WIDE_KERNEL inline __m128i blendFour(const std::uint32_t* pixels, __m256i texels) {
    const __m256i blended = blendOver(loadWidened(pixels), texels);
    return _mm256_castsi256_si128(
        _mm256_permute4x64_epi64(_mm256_packus_epi16(blended, blended), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Writes four pixels to (possibly unaligned) memory.
PLAYDOCK_WIDE_KERNEL inline void storeFour(std::uint32_t* pixels, __m128i four) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), four);
}

// The bilinear kernel for one walk through the texels and one modulation, four pixels at a
// time.
template <Walk walk, bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeBilinearRun(const InteriorRun& run, __m256i factors) {
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const std::uint32_t startX = run.sourceX - 32768;
    const std::uint32_t startY = run.sourceY - 32768;
    __m128i sourceX =
        _mm_add_epi32(_mm_set1_epi32(static_cast<int>(startX)),
                      _mm_mullo_epi32(lanes, _mm_set1_epi32(static_cast<int>(run.stepX))));
    __m128i sourceY =
        _mm_add_epi32(_mm_set1_epi32(static_cast<int>(startY)),
                      _mm_mullo_epi32(lanes, _mm_set1_epi32(static_cast<int>(run.stepY))));
    const __m128i advanceX = _mm_set1_epi32(static_cast<int>(4 * run.stepX));
    const __m128i advanceY = _mm_set1_epi32(static_cast<int>(4 * run.stepY));
    const __m128i stride = _mm_set1_epi32(static_cast<int>(run.stride));
    const std::uint32_t* levelRow = run.levelRow;
    const std::size_t below = walk == Walk::Any ? run.stride : run.below;
    __m256i weightX = weightLanes(sourceX);
    const __m256i weightY = weightLanes(sourceY);
    const int drawn = run.count & ~3;
    // A run that does not end on a whole group ends with the group of its last four pixels,
    // blended before the groups before it overwrite the pixels they share and stored after.
    const int last = run.count - 4;
    const bool closes = drawn != run.count && last >= 0;
    __m128i closing = _mm_setzero_si128();
    if (closes) {
        const auto skipped = static_cast<std::uint32_t>(last);
        const __m128i closeX = fourCoordinates(startX + skipped * run.stepX, run.stepX);
        const __m128i closeY = fourCoordinates(startY + skipped * run.stepY, run.stepY);
        const __m128i columns = _mm_srli_epi32(closeX, 16);
        alignas(16) std::uint32_t offsets[4];
        _mm_store_si128(
            reinterpret_cast<__m128i*>(offsets),
            walk == Walk::Any
                ? _mm_add_epi32(_mm_mullo_epi32(_mm_srli_epi32(closeY, 16), stride), columns)
                : columns);
        const std::uint32_t* base = walk == Walk::Any ? run.texels : levelRow;
        __m256i topLeft, topRight, bottomLeft, bottomRight;
        splitPairs(loadPairs(base, offsets), topLeft, topRight);
        splitPairs(loadPairs(base + below, offsets), bottomLeft, bottomRight);
        closing = blendFour(
            run.pixels + last,
            modulate<scaled>(mixBlocks(topLeft, topRight, bottomLeft, bottomRight,
                                       blockWeights(weightLanes(closeX), weightLanes(closeY))),
                             factors));
    }
    for (int x = 0; x < drawn; x += 4) {
        __m256i topLeft, topRight, bottomLeft, bottomRight;
        if constexpr (walk == Walk::LevelUnitStep) {
            const std::uint32_t* texels =
                levelRow + (static_cast<std::uint32_t>(_mm_cvtsi128_si32(sourceX)) >> 16);
            topLeft = loadWidened(texels);
            topRight = loadWidened(texels + 1);
            bottomLeft = loadWidened(texels + below);
            bottomRight = loadWidened(texels + below + 1);
        } else {
            const __m128i columns = _mm_srli_epi32(sourceX, 16);
            const std::uint32_t* base = levelRow;
            __m128i index = columns;
            if constexpr (walk == Walk::Any) {
                base = run.texels;
                index =
                    _mm_add_epi32(_mm_mullo_epi32(_mm_srli_epi32(sourceY, 16), stride), columns);
            }
            const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(columns));
            if (walk == Walk::LevelNarrow && first + 8 <= run.stride) {
                // Four pixels at most one texel apart read within eight neighbouring texels.
                const __m128i near =
                    _mm_sub_epi32(columns, _mm_set1_epi32(static_cast<int>(first)));
                const __m256i picks = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(near), _mm_add_epi32(near, _mm_set1_epi32(1)), 1);
                splitNear(levelRow + first, picks, topLeft, topRight);
                splitNear(levelRow + first + below, picks, bottomLeft, bottomRight);
            } else {
                alignas(16) std::uint32_t offsets[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(offsets), index);
                splitPairs(loadPairs(base, offsets), topLeft, topRight);
                splitPairs(loadPairs(base + below, offsets), bottomLeft, bottomRight);
            }
            weightX = weightLanes(sourceX);
        }
        const __m256i currentY = walk == Walk::Any ? weightLanes(sourceY) : weightY;
        const __m256i mixed = modulate<scaled>(
            mixBlocks(topLeft, topRight, bottomLeft, bottomRight, blockWeights(weightX, currentY)),
            factors);
        storeFour(run.pixels + x, blendFour(run.pixels + x, mixed));
        sourceX = _mm_add_epi32(sourceX, advanceX);
        sourceY = _mm_add_epi32(sourceY, advanceY);
    }
    if (closes) {
        storeFour(run.pixels + last, closing);
    }
    return closes ? run.count : drawn;
}

// The bilinear kernel for a run's walk.
template <bool scaled>
PLAYDOCK_WIDE_KERNEL int shadeBilinearWalk(const InteriorRun& run, __m256i factors) {
    if (run.stepY == 0 && run.stepX == 65536) {
        return shadeBilinearRun<Walk::LevelUnitStep, scaled>(run, factors);
    }
    if (run.stepY == 0 && run.stepX <= 65536) {
        return shadeBilinearRun<Walk::LevelNarrow, scaled>(run, factors);
    }
    if (run.stepY == 0) {
        return shadeBilinearRun<Walk::Level, scaled>(run, factors);
    }
    return shadeBilinearRun<Walk::Any, scaled>(run, factors);
}

// The channel factors repeated over four pixels' lanes.
PLAYDOCK_WIDE_KERNEL inline __m256i repeatFactors(const std::uint16_t* factors) {
    return _mm256_set1_epi64x(static_cast<long long>(
        factors[0] | (std::uint64_t{factors[1]} << 16) | (std::uint64_t{factors[2]} << 32) |
        (std::uint64_t{factors[3]} << 48)));
}

// shadeNearest on an AVX2 processor.
PLAYDOCK_WIDE_KERNEL int shadeNearestWide(const InteriorRun& run, const std::uint16_t* factors) {
    if (factors == nullptr) {
        return shadeNearestWalk<false>(run, _mm256_setzero_si256());
    }
    return shadeNearestWalk<true>(run, repeatFactors(factors));
}

// shadeBilinear on an AVX2 processor.
PLAYDOCK_WIDE_KERNEL int shadeBilinearWide(const InteriorRun& run, const std::uint16_t* factors) {
    if (factors == nullptr) {
        return shadeBilinearWalk<false>(run, _mm256_setzero_si256());
    }
    return shadeBilinearWalk<true>(run, repeatFactors(factors));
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

int shadeNearest(const InteriorRun& run, const std::uint16_t* factors) {
    return isSupported() ? shadeNearestWide(run, factors) : 0;
}

int shadeBilinear(const InteriorRun& run, const std::uint16_t* factors) {
    return isSupported() ? shadeBilinearWide(run, factors) : 0;
}

}  // namespace engine::raster::wide

#else

namespace engine::raster::wide {

bool isSupported() {
    return false;
}

int shadeNearest(const InteriorRun&, const std::uint16_t*) {
    return 0;
}

int shadeBilinear(const InteriorRun&, const std::uint16_t*) {
    return 0;
}

}  // namespace engine::raster::wide

#endif
