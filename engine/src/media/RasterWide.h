// The rasteriser's kernels for processors with 256-bit integer vectors (AVX2 on x86),
// chosen at run time. They draw the unclamped interior of textured runs eight pixels at
// a time and give exactly the pixels of the portable loops; on any other processor they
// draw nothing and the portable loops do all the work.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine::raster::wide {

// The unclamped interior of one run: every sample (nearest texel, or bilinear 2 x 2 block)
// lies inside the texels, its 16.16 source coordinates below 2^31, followed in 32 bits.
struct InteriorRun {
    // The run's first buffer pixel and its length in pixels.
    std::uint32_t* pixels;
    int count;
    std::uint32_t sourceX;
    std::uint32_t sourceY;
    std::uint32_t stepX;
    std::uint32_t stepY;
    const std::uint32_t* texels;
    std::size_t stride;
    // For runs whose source y does not change: the texel row they read (the upper one of
    // bilinear blocks, whose source y may then lie within half a texel outside the texels)
    // and the offset from it to the lower one.
    const std::uint32_t* levelRow;
    std::size_t below;
};

// Whether this processor runs the wide kernels.
bool isSupported();

// Draws the leading pixels of a run in groups of eight and returns how many it drew
// (0 when the kernels are not supported). `factors` scales each texel's red, green, blue
// and alpha by factor / 256 before blending; nullptr leaves the texels as they are.
int shadeNearest(const InteriorRun& run, const std::uint16_t* factors);

// The same for bilinear sampling, in groups of four; a run of four pixels or more is drawn
// whole, its last group overlapping the one before when its length is not a multiple of
// four (the last group is blended before the others overwrite the pixels they share).
int shadeBilinear(const InteriorRun& run, const std::uint16_t* factors);

}  // namespace engine::raster::wide
