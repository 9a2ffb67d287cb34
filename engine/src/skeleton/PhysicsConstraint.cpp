// The physics constraint's spring: the bone's world position, rotation and x scale trail
// its unconstrained pose and spring back, in fixed steps of the constraint's step up to
// the skeleton's time, pushed by wind and gravity (scaled by the data's reference scale).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "Constraints.h"

namespace engine::skeleton::detail {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The most steps one pose simulates; time past them (a long pause) is dropped.
constexpr int kMaxSteps = 3600;

// What a physics constraint moves, and the values one pose of it shares.
struct Spring {
    const PhysicsConstraintData& data;
    PhysicsConstraint& state;
    Bone& bone;
    float length;
    float referenceScale;
    bool x, y, rotateOrShearX, scaleX;
    int steps = 0;  // the steps this pose simulates
};

// A value kept within [-limit, limit] (at most the limit when the data's limit is negative).
float clampTo(float value, float limit) {
    return value > limit ? limit : value < -limit ? -limit : value;
}

// An angle in radians brought into [-pi, pi].
float wrapRadians(float radians) {
    return radians - std::ceil(radians / (2 * kPi) - 0.5f) * 2 * kPi;
}

// The bone's world x scale: the length of its x axis.
float worldScaleX(const Bone& bone) {
    return std::sqrt(bone.a * bone.a + bone.c * bone.c);
}

// Takes in the bone's movement since the last pose as x and y offsets, steps their springs
// through the time waiting and moves the bone by them.
void stepTranslation(Spring& spring, float limit, float damping) {
    PhysicsConstraint& s = spring.state;
    const float t = spring.data.step;
    if (spring.x) {
        s.xOffset += clampTo((s.ux - spring.bone.worldX) * s.inertia, limit);
        s.ux = spring.bone.worldX;
    }
    if (spring.y) {
        s.yOffset += clampTo((s.uy - spring.bone.worldY) * s.inertia, limit);
        s.uy = spring.bone.worldY;
    }
    const float m = s.massInverse * t;
    const float w = s.wind * spring.referenceScale;
    const float g = s.gravity * spring.referenceScale;
    for (int step = 0; step < spring.steps; ++step) {
        if (spring.x) {
            s.xVelocity += (w - s.xOffset * s.strength) * m;
            s.xOffset += s.xVelocity * t;
            s.xVelocity *= damping;
        }
        if (spring.y) {
            s.yVelocity -= (g + s.yOffset * s.strength) * m;
            s.yOffset += s.yVelocity * t;
            s.yVelocity *= damping;
        }
    }
}

// Adds the x and y offsets to the bone's world position.
void addTranslation(Spring& spring) {
    if (spring.x) {
        spring.bone.worldX += spring.state.xOffset * spring.state.mix * spring.data.x;
    }
    if (spring.y) {
        spring.bone.worldY += spring.state.yOffset * spring.state.mix * spring.data.y;
    }
}

// Takes in how far the bone's tip moved since the last pose as rotation and x scale
// offsets, then steps their springs through the time waiting.
void stepRotationAndScale(Spring& spring, float limit, float damping) {
    PhysicsConstraint& s = spring.state;
    const Bone& bone = spring.bone;
    const float ca = std::atan2(bone.c, bone.a);
    const float dx = clampTo(s.cx - bone.worldX, limit);
    const float dy = clampTo(s.cy - bone.worldY, limit);
    const float mr = spring.rotateOrShearX ? (spring.data.rotate + spring.data.shearX) * s.mix : 0;
    if (spring.rotateOrShearX) {
        const float r = std::atan2(dy + s.ty, dx + s.tx) - ca - s.rotateOffset * mr;
        s.rotateOffset += wrapRadians(r) * s.inertia;
    }
    float angle = s.rotateOffset * mr + ca;
    float c = std::cos(angle), sn = std::sin(angle);
    const float reach = spring.length * worldScaleX(bone);
    if (spring.scaleX && reach > 0) {
        s.scaleOffset += (dx * c + dy * sn) * s.inertia / reach;
    }
    const float t = spring.data.step;
    const float m = s.massInverse * t;
    const float w = s.wind * spring.referenceScale;
    const float g = s.gravity * spring.referenceScale;
    const float h = spring.length / spring.referenceScale;
    for (int step = 0; step < spring.steps; ++step) {
        if (spring.scaleX) {
            s.scaleVelocity += (w * c - g * sn - s.scaleOffset * s.strength) * m;
            s.scaleOffset += s.scaleVelocity * t;
            s.scaleVelocity *= damping;
        }
        if (spring.rotateOrShearX) {
            s.rotateVelocity -= ((w * sn + g * c) * h + s.rotateOffset * s.strength) * m;
            s.rotateOffset += s.rotateVelocity * t;
            s.rotateVelocity *= damping;
            angle = s.rotateOffset * mr + ca;
            c = std::cos(angle);
            sn = std::sin(angle);
        }
    }
}

// True when every offset and velocity is finite.
bool finiteState(const PhysicsConstraint& s) {
    return std::isfinite(s.xOffset + s.xVelocity + s.yOffset + s.yVelocity + s.rotateOffset +
                         s.rotateVelocity + s.scaleOffset + s.scaleVelocity);
}

// Simulates the spring up to the skeleton's time and moves the bone by it; a spring whose
// settings made it blow up starts afresh instead.
void simulate(Spring& spring, float time) {
    PhysicsConstraint& s = spring.state;
    const float delta = std::max(time - s.lastTime, 0.0f);
    s.remaining += delta;
    s.lastTime = time;
    if (s.reset) {
        s.reset = false;
        s.ux = spring.bone.worldX;
        s.uy = spring.bone.worldY;
    } else {
        const float t = spring.data.step;
        const float limit = spring.data.limit * delta;
        const float damping = std::pow(s.damping, 60 * t);
        for (; s.remaining >= t && spring.steps < kMaxSteps; ++spring.steps) {
            s.remaining -= t;
        }
        if (s.remaining >= t) {
            s.remaining = 0;
        }
        if (spring.x || spring.y) {
            stepTranslation(spring, limit, damping);
            if (!finiteState(s)) {
                s.xOffset = s.xVelocity = s.yOffset = s.yVelocity = 0;
            }
            addTranslation(spring);
        }
        if (spring.rotateOrShearX || spring.scaleX) {
            stepRotationAndScale(spring, limit, damping);
            if (!finiteState(s)) {
                s.rotateOffset = s.rotateVelocity = s.scaleOffset = s.scaleVelocity = 0;
            }
        }
    }
    s.cx = spring.bone.worldX;
    s.cy = spring.bone.worldY;
}

// Turns the bone's axes by the rotation offset: both for rotation, the x axis alone for
// the shear share.
void turnAxes(Spring& spring) {
    Bone& bone = spring.bone;
    const float offset = spring.state.rotateOffset * spring.state.mix;
    const float rotate = offset * spring.data.rotate;
    const float turnX = rotate + offset * spring.data.shearX;
    const float cy = std::cos(rotate), sy = std::sin(rotate);
    const float b = bone.b;
    bone.b = cy * b - sy * bone.d;
    bone.d = sy * b + cy * bone.d;
    const float cx = std::cos(turnX), sx = std::sin(turnX);
    const float a = bone.a;
    bone.a = cx * a - sx * bone.c;
    bone.c = sx * a + cx * bone.c;
}

}  // namespace

void applyPhysicsConstraint(Skeleton& skeleton, int index, Physics physics) {
    const SkeletonModel& model = skeleton.getModel();
    const PhysicsConstraintData& data = model.physicsConstraints[static_cast<std::size_t>(index)];
    PhysicsConstraint& state = skeleton.getPhysicsConstraints()[static_cast<std::size_t>(index)];
    if (state.mix == 0 || physics == Physics::None) {
        return;
    }
    Spring spring{data,
                  state,
                  skeleton.getBones()[static_cast<std::size_t>(data.bone)],
                  model.bones[static_cast<std::size_t>(data.bone)].length,
                  model.referenceScale,
                  data.x > 0,
                  data.y > 0,
                  data.rotate > 0 || data.shearX > 0,
                  data.scaleX > 0};
    if (physics == Physics::Reset) {
        skeleton.resetPhysics(index);
    }
    if (physics == Physics::Pose) {
        addTranslation(spring);
    } else {
        simulate(spring, skeleton.getTime());
    }
    if (spring.rotateOrShearX) {
        turnAxes(spring);
    }
    if (spring.scaleX) {
        const float scale = 1 + state.scaleOffset * state.mix * data.scaleX;
        spring.bone.a *= scale;
        spring.bone.c *= scale;
    }
    if (physics != Physics::Pose) {
        state.tx = spring.length * spring.bone.a;
        state.ty = spring.length * spring.bone.c;
    }
    skeleton.updateAppliedFromWorld(data.bone);
}

}  // namespace engine::skeleton::detail
