// Geometry and colour value types: the non-trivial operations.
#include "engine/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

Vec2& Vec2::operator+=(const Vec2& other) {
    x += other.x;
    y += other.y;
    return *this;
}

Vec2& Vec2::operator-=(const Vec2& other) {
    x -= other.x;
    y -= other.y;
    return *this;
}

float Vec2::length() const {
    return std::hypot(x, y);
}

float Vec2::distance(const Vec2& other) const {
    return (*this - other).length();
}

// The tolerance is per axis, so it accepts a square and not a circle: with epsilon 1, an offset of
// (1, 1) still matches although its distance is about 1.41. A NaN coordinate matches nothing.
bool Vec2::fuzzyEquals(const Vec2& other, float epsilon) const {
    return std::fabs(x - other.x) <= epsilon && std::fabs(y - other.y) <= epsilon;
}

bool Rect::containsPoint(const Vec2& point) const {
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() &&
           point.y <= getMaxY();
}

// Rectangles that only share an edge or a corner count as intersecting, in line with
// containsPoint(), which includes the edges.
bool Rect::intersectsRect(const Rect& other) const {
    return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() ||
             getMaxY() < other.getMinY() || other.getMaxY() < getMinY());
}

// A zero-size rectangle still counts as a point and stretches the result; apply(const Rect&)
// relies on this to grow its bounds corner by corner.
Rect Rect::unionWithRect(const Rect& other) const {
    const float minX = std::min(getMinX(), other.getMinX());
    const float minY = std::min(getMinY(), other.getMinY());
    const float maxX = std::max(getMaxX(), other.getMaxX());
    const float maxY = std::max(getMaxY(), other.getMaxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransform::translation(float x, float y) {
    return {1, 0, 0, 1, x, y};
}

AffineTransform AffineTransform::scale(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

AffineTransform AffineTransform::rotationClockwise(float degrees) {
    // Whole quarter turns (editors write a full turn as 360) are exact, so that their
    // edges stay level: the sine of a float full turn is not 0 but 5e-7.
    const float quarters = std::isfinite(degrees) ? std::fmod(degrees, 360.0f) / 90.0f : 0.5f;
    if (quarters == std::floor(quarters)) {
        constexpr float kCosines[] = {1, 0, -1, 0};
        // fmod keeps the sign, so adding 4 brings negative turns into 0..3: -90 gives -1, then 3.
        const int quarter = (static_cast<int>(quarters) + 4) % 4;
        const float cosine = kCosines[quarter];
        // The sine is the cosine one quarter turn earlier: for 90 degrees, quarter 1 reads index 0
        // and gives 1.
        const float sine = kCosines[(quarter + 3) % 4];
        return {cosine, -sine, sine, cosine, 0, 0};
    }
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {cosine, -sine, sine, cosine, 0, 0};
}

// The right-hand transform acts first: translation(10, 0) * scale(2, 2) takes x = 1 to 12, the
// reverse order to 22.
AffineTransform AffineTransform::operator*(const AffineTransform& first) const {
    return {a * first.a + c * first.b,        b * first.a + d * first.b,
            a * first.c + c * first.d,        b * first.c + d * first.d,
            a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
}

Vec2 AffineTransform::apply(const Vec2& point) const {
    return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
}

Rect AffineTransform::apply(const Rect& rect) const {
    const Vec2 corners[] = {
        apply(Vec2(rect.getMinX(), rect.getMinY())), apply(Vec2(rect.getMaxX(), rect.getMinY())),
        apply(Vec2(rect.getMinX(), rect.getMaxY())), apply(Vec2(rect.getMaxX(), rect.getMaxY()))};
    // Starts at a real corner, since a default rectangle could pull an unrelated point into the
    // bounds.
    Rect bounds(corners[0], Size());
    for (const Vec2& corner : corners) {
        bounds = bounds.unionWithRect(Rect(corner, Size()));
    }
    return bounds;
}

AffineTransform AffineTransform::inverse() const {
    const float determinant = a * d - b * c;
    // A transform that flattens the plane, such as a zero scale, has no inverse; callers get the
    // identity and no sign of failure.
    if (determinant == 0 || !std::isfinite(determinant)) {
        return identity();
    }
    const float inv = 1.0f / determinant;
    // The translation is undone through the inverted linear part: scale 2 with tx 10 gives scale
    // 0.5 with tx -5, so 12 returns to 1.
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};

const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};
const Color4B Color4B::TRANSPARENT{0, 0, 0, 0};

Color4F::Color4F(const Color4B& color)
    : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

}  // namespace engine
