// Angle and transform arithmetic the skeleton's bones and constraints share: degrees,
// the 2 x 2 linear part of a local transform, and points between a bone's space and the
// world.
#pragma once

#include <cmath>
#include <numbers>

#include "engine/skeleton/Skeleton.h"

namespace engine::skeleton::detail {

inline constexpr float kRadians = std::numbers::pi_v<float> / 180;
inline constexpr float kDegrees = 180 / std::numbers::pi_v<float>;

// The cosine of an angle in degrees.
inline float cosDegrees(float degrees) {
    return std::cos(degrees * kRadians);
}

// The sine of an angle in degrees.
inline float sinDegrees(float degrees) {
    return std::sin(degrees * kRadians);
}

// The angle of a direction in degrees.
inline float angleOf(float x, float y) {
    return std::atan2(y, x) * kDegrees;
}

// An angle difference brought into [-180, 180).
inline float wrapDegrees(float degrees) {
    return degrees - 360 * std::floor((degrees + 180) / 360);
}

// A 2 x 2 matrix: (x, y) -> (a*x + b*y, c*x + d*y).
struct Linear {
    float a, b, c, d;
};

// The local linear transform of a rotation, scale and shear (degrees).
inline Linear localLinear(float rotation, float scaleX, float scaleY, float shearX, float shearY) {
    const float rotationY = rotation + 90 + shearY;
    return {cosDegrees(rotation + shearX) * scaleX, cosDegrees(rotationY) * scaleY,
            sinDegrees(rotation + shearX) * scaleX, sinDegrees(rotationY) * scaleY};
}

// A point of bone space in world space.
inline void toWorld(const Bone& bone, float x, float y, float& worldX, float& worldY) {
    worldX = bone.a * x + bone.b * y + bone.worldX;
    worldY = bone.c * x + bone.d * y + bone.worldY;
}

// A world point in a bone's space (the bone's origin for a degenerate transform).
inline void toLocal(const Bone& bone, float worldX, float worldY, float& x, float& y) {
    const float determinant = bone.a * bone.d - bone.b * bone.c;
    if (std::fabs(determinant) < 1e-12f) {
        x = 0;
        y = 0;
        return;
    }
    const float dx = worldX - bone.worldX;
    const float dy = worldY - bone.worldY;
    x = (dx * bone.d - dy * bone.b) / determinant;
    y = (dy * bone.a - dx * bone.c) / determinant;
}

}  // namespace engine::skeleton::detail
