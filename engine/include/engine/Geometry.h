// Geometry and colour value types shared by the whole engine: points, sizes, rectangles,
// 2D affine transforms and RGB/RGBA colours. All are plain values, cheap to copy.
#pragma once

#include "engine/Export.h"

#include <cstdint>

namespace engine {

// A point or a vector in 2D space.
struct PLAYDOCK_API Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float xValue, float yValue) : x(xValue), y(yValue) {}

    constexpr Vec2 operator+(const Vec2& other) const { return {x + other.x, y + other.y}; }
    constexpr Vec2 operator-(const Vec2& other) const { return {x - other.x, y - other.y}; }
    constexpr Vec2 operator*(float factor) const { return {x * factor, y * factor}; }
    constexpr Vec2 operator/(float divisor) const { return {x / divisor, y / divisor}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(const Vec2& other);
    Vec2& operator-=(const Vec2& other);
    constexpr bool operator==(const Vec2&) const = default;

    // Length of the vector.
    float length() const;
    // Distance to another point.
    float distance(const Vec2& other) const;
    // True when both coordinates are within epsilon of the other's.
    bool fuzzyEquals(const Vec2& other, float epsilon) const;
};

using Point = Vec2;

// A width and a height.
struct PLAYDOCK_API Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    constexpr Size operator*(float factor) const { return {width * factor, height * factor}; }
    constexpr Size operator/(float divisor) const { return {width / divisor, height / divisor}; }
    constexpr bool operator==(const Size&) const = default;
};

// An axis-aligned rectangle: origin is its lower-left corner.
struct PLAYDOCK_API Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height)
        : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& o, const Size& s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float getMinX() const { return origin.x; }
    constexpr float getMidX() const { return origin.x + size.width / 2; }
    constexpr float getMaxX() const { return origin.x + size.width; }
    constexpr float getMinY() const { return origin.y; }
    constexpr float getMidY() const { return origin.y + size.height / 2; }
    constexpr float getMaxY() const { return origin.y + size.height; }

    // True when the point lies inside or on the border.
    bool containsPoint(const Vec2& point) const;
    // True when the two rectangles overlap (touching borders count).
    bool intersectsRect(const Rect& other) const;
    // The smallest rectangle holding both.
    Rect unionWithRect(const Rect& other) const;
};

// A 2D affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct PLAYDOCK_API AffineTransform {
    float a = 1, b = 0, c = 0, d = 1;
    float tx = 0, ty = 0;

    static constexpr AffineTransform identity() { return {}; }
    static AffineTransform translation(float x, float y);
    static AffineTransform scale(float sx, float sy);
    // Rotation by an angle in degrees, clockwise on screen (y up), as nodes rotate.
    static AffineTransform rotationClockwise(float degrees);

    // The transform that applies `first`, then this one.
    AffineTransform operator*(const AffineTransform& first) const;
    constexpr bool operator==(const AffineTransform&) const = default;

    Vec2 apply(const Vec2& point) const;
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& rect) const;
    // The inverse; identity when the transform cannot be inverted.
    AffineTransform inverse() const;
};

// An opaque RGB colour with 8 bits per channel.
struct PLAYDOCK_API Color3B {
    std::uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    static const Color3B WHITE;
    static const Color3B BLACK;
    static const Color3B RED;
    static const Color3B GREEN;
    static const Color3B BLUE;
};

// An RGBA colour with 8 bits per channel; alpha 255 is opaque.
struct PLAYDOCK_API Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& rgb, std::uint8_t alpha)
        : r(rgb.r), g(rgb.g), b(rgb.b), a(alpha) {}
    constexpr bool operator==(const Color4B&) const = default;

    static const Color4B WHITE;
    static const Color4B BLACK;
    static const Color4B TRANSPARENT;
};

// An RGBA colour with float channels in [0, 1].
struct PLAYDOCK_API Color4F {
    float r = 1, g = 1, b = 1, a = 1;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    explicit Color4F(const Color4B& color);
    constexpr bool operator==(const Color4F&) const = default;
};

}  // namespace engine
