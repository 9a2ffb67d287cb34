// Clipping a skeleton's triangles: the clipping polygon is cut into counter-clockwise
// triangles by ear clipping; each drawn triangle is cut by the three edges of each of
// them (Sutherland-Hodgman) and the convex pieces that remain are drawn as fans.
#include "SkeletonClipping.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// The most corners a polygon is ear-clipped with (ear clipping takes a time of the cube
// of the corners); larger ones are cut as a fan, which is exact when they are convex.
constexpr std::size_t kMaxEarCorners = 128;

// Twice the signed area of a triangle: positive when counter-clockwise.
float turn(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// True when a point lies inside or on the counter-clockwise triangle a, b, c.
bool inside(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    return turn(ax, ay, bx, by, px, py) >= 0 && turn(bx, by, cx, cy, px, py) >= 0 &&
           turn(cx, cy, ax, ay, px, py) >= 0;
}

// The signed area of a polygon of x, y pairs (twice it).
float polygonTurn(std::span<const float> polygon) {
    const std::size_t count = polygon.size() / 2;
    float sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t next = (i + 1) % count;
        sum += polygon[2 * i] * polygon[2 * next + 1] - polygon[2 * next] * polygon[2 * i + 1];
    }
    return sum;
}

}  // namespace

void SkeletonClipping::begin(std::span<const float> polygon) {
    active_ = true;
    convex_.clear();
    const std::size_t count = polygon.size() / 2;
    if (count < 3) {
        return;
    }
    const bool counterClockwise = polygonTurn(polygon) >= 0;
    std::vector<std::size_t> ring(count);
    for (std::size_t i = 0; i < count; ++i) {
        ring[i] = counterClockwise ? i : count - 1 - i;
    }
    const auto x = [&](std::size_t at) { return polygon[2 * ring[at]]; };
    const auto y = [&](std::size_t at) { return polygon[2 * ring[at] + 1]; };
    // Ear clipping: cut off a convex corner whose triangle holds no other corner; when
    // none is found (a polygon that crosses itself), or the polygon has more corners than
    // ear clipping does in a frame's time, the rest is cut as a fan.
    while (ring.size() > 3 && count <= kMaxEarCorners) {
        const std::size_t size = ring.size();
        std::size_t ear = size;
        for (std::size_t i = 0; i < size && ear == size; ++i) {
            const std::size_t before = (i + size - 1) % size;
            const std::size_t after = (i + 1) % size;
            if (turn(x(before), y(before), x(i), y(i), x(after), y(after)) <= 0) {
                continue;
            }
            bool empty = true;
            for (std::size_t j = 0; j < size && empty; ++j) {
                if (j != before && j != i && j != after) {
                    empty =
                        !inside(x(j), y(j), x(before), y(before), x(i), y(i), x(after), y(after));
                }
            }
            ear = empty ? i : ear;
        }
        if (ear == size) {
            break;
        }
        const std::size_t before = (ear + size - 1) % size;
        const std::size_t after = (ear + 1) % size;
        convex_.insert(convex_.end(), {x(before), y(before), x(ear), y(ear), x(after), y(after)});
        ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(ear));
    }
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) {
        if (turn(x(0), y(0), x(i), y(i), x(i + 1), y(i + 1)) > 0) {
            convex_.insert(convex_.end(), {x(0), y(0), x(i), y(i), x(i + 1), y(i + 1)});
        }
    }
}

void SkeletonClipping::cutByEdge(const float* a, const float* b) {
    scratch_.clear();
    const std::size_t count = piece_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const raster::TexturedVertex& from = piece_[i];
        const raster::TexturedVertex& to = piece_[(i + 1) % count];
        const float sideFrom = turn(a[0], a[1], b[0], b[1], from.x, from.y);
        const float sideTo = turn(a[0], a[1], b[0], b[1], to.x, to.y);
        if (sideFrom >= 0) {
            scratch_.push_back(from);
        }
        if ((sideFrom >= 0) != (sideTo >= 0)) {
            const float share = sideFrom / (sideFrom - sideTo);
            scratch_.push_back({from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share,
                                from.u + (to.u - from.u) * share,
                                from.v + (to.v - from.v) * share});
        }
    }
    piece_.swap(scratch_);
}

void SkeletonClipping::clip(std::span<const raster::TexturedVertex> vertices,
                            std::span<const std::uint16_t> indices,
                            std::vector<raster::TexturedVertex>& outVertices,
                            std::vector<std::uint16_t>& outIndices) {
    outVertices.clear();
    outIndices.clear();
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const raster::TexturedVertex* corners[] = {&vertices[indices[t]], &vertices[indices[t + 1]],
                                                   &vertices[indices[t + 2]]};
        const float left = std::min({corners[0]->x, corners[1]->x, corners[2]->x});
        const float right = std::max({corners[0]->x, corners[1]->x, corners[2]->x});
        const float bottom = std::min({corners[0]->y, corners[1]->y, corners[2]->y});
        const float top = std::max({corners[0]->y, corners[1]->y, corners[2]->y});
        for (std::size_t c = 0; c + 5 < convex_.size(); c += 6) {
            const float* piece = &convex_[c];
            if (std::max({piece[0], piece[2], piece[4]}) < left ||
                std::min({piece[0], piece[2], piece[4]}) > right ||
                std::max({piece[1], piece[3], piece[5]}) < bottom ||
                std::min({piece[1], piece[3], piece[5]}) > top) {
                continue;
            }
            piece_.assign(
                {vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]]});
            if (turn(piece_[0].x, piece_[0].y, piece_[1].x, piece_[1].y, piece_[2].x, piece_[2].y) <
                0) {
                std::swap(piece_[1], piece_[2]);
            }
            const float* corners = &convex_[c];
            for (int edge = 0; edge < 3 && piece_.size() >= 3; ++edge) {
                cutByEdge(corners + 2 * edge, corners + 2 * ((edge + 1) % 3));
            }
            if (piece_.size() < 3 ||
                outVertices.size() + piece_.size() > std::numeric_limits<std::uint16_t>::max()) {
                continue;
            }
            const auto first = static_cast<std::uint16_t>(outVertices.size());
            outVertices.insert(outVertices.end(), piece_.begin(), piece_.end());
            for (std::size_t i = 1; i + 1 < piece_.size(); ++i) {
                outIndices.insert(outIndices.end(), {first, static_cast<std::uint16_t>(first + i),
                                                     static_cast<std::uint16_t>(first + i + 1)});
            }
        }
    }
}

}  // namespace engine
