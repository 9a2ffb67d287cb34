// Clipping of a skeleton's textured triangles to the polygon of a clipping attachment.
// The polygon (convex or concave, either winding) is cut into triangles once when
// clipping starts; every triangle drawn while it is on is cut against each of them, so
// the pieces cover exactly the part inside the polygon, with texture coordinates
// interpolated along the cut edges.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Raster.h"

namespace engine {

class SkeletonClipping {
public:
    // Starts clipping to a polygon of x, y pairs; a polygon of fewer than three points
    // clips everything away.
    void begin(std::span<const float> polygon);
    // Stops clipping.
    void end() { active_ = false; }
    bool isActive() const { return active_; }

    // The parts of indexed triangles inside the polygon, as new vertices and indices.
    void clip(std::span<const raster::TexturedVertex> vertices,
              std::span<const std::uint16_t> indices,
              std::vector<raster::TexturedVertex>& outVertices,
              std::vector<std::uint16_t>& outIndices);

private:
    // Cuts a convex polygon (in `piece_`) by the half plane left of the edge from a to b.
    void cutByEdge(const float* a, const float* b);

    bool active_ = false;
    // The polygon's triangles, counter-clockwise, six floats each.
    std::vector<float> convex_;
    std::vector<raster::TexturedVertex> piece_;
    std::vector<raster::TexturedVertex> scratch_;
};

}  // namespace engine
