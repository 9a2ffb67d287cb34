// The constraints' solvers. IK turns one bone to point at its target, or solves the
// triangle of a parent, its child and the target for two (law of cosines in the space of
// the parent's parent, bend direction choosing the side, softness easing the last stretch
// of reach, stretch and compress scaling the bones). Transform constraints move world or
// local transforms towards the target's, or add the target's to them. Path constraints
// place bones at points along the Bézier curves of a path attachment: positions fixed or
// a share of the length, spacing by bone length, fixed, a share of the length or
// proportional to the bones, rotation to the tangent or to the next bone. A single IK
// bone that inherits only part of its parent's transform is aimed by measuring its world
// turn; in a two-bone chain such bones are solved as if they inherited all of it.
#include "Constraints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "BoneMath.h"

namespace engine::skeleton::detail {

namespace {

constexpr float kEpsilon = 0.0001f;
// Passes of the two-bone solver under a parent of non-uniform scale.
constexpr int kIkPasses = 8;
// Passes aiming a bone that inherits only part of its parent's transform.
constexpr int kAimPasses = 3;

// The world transform a bone's local transform is placed in: its parent's (or the
// skeleton's for a root), without the linear part for a bone that inherits only
// translation.
Bone parentFrame(const Skeleton& skeleton, int bone) {
    const BoneData& data = skeleton.getModel().bones[static_cast<std::size_t>(bone)];
    Bone frame;
    if (data.parent >= 0) {
        frame = skeleton.getBones()[static_cast<std::size_t>(data.parent)];
    }
    if (data.inherit == Inherit::OnlyTranslation) {
        frame.a = 1, frame.b = 0, frame.c = 0, frame.d = 1;
    }
    return frame;
}

// Turns a bone's world axes by an angle in degrees.
void rotateWorld(Bone& bone, float degrees) {
    const float cosine = cosDegrees(degrees);
    const float sine = sinDegrees(degrees);
    const float a = bone.a, b = bone.b, c = bone.c, d = bone.d;
    bone.a = cosine * a - sine * c;
    bone.b = cosine * b - sine * d;
    bone.c = sine * a + cosine * c;
    bone.d = sine * b + cosine * d;
}

// Scales a bone's world x axis (or y axis) by a factor.
void scaleAxis(Bone& bone, bool yAxis, float factor) {
    (yAxis ? bone.b : bone.a) *= factor;
    (yAxis ? bone.d : bone.c) *= factor;
}

// The length of a bone's world x axis (or y axis).
float axisLength(const Bone& bone, bool yAxis) {
    return yAxis ? std::hypot(bone.b, bone.d) : std::hypot(bone.a, bone.c);
}

// The local rotation that turns a bone's world x axis towards a world point, from a first
// guess: kept for bones that inherit their parent's whole transform (or only its
// translation), where it is exact; refined by measuring the world turn for the others.
float aimedRotation(Skeleton& skeleton, int index, float rotation, float targetX, float targetY) {
    const Inherit inherit = skeleton.getModel().bones[static_cast<std::size_t>(index)].inherit;
    if (inherit == Inherit::Normal || inherit == Inherit::OnlyTranslation) {
        return rotation;
    }
    Bone& bone = skeleton.getBones()[static_cast<std::size_t>(index)];
    const float kept = bone.applied.rotation;
    const auto worldAngle = [&](float turn) {
        bone.applied.rotation = turn;
        skeleton.updateBoneWorld(index);
        return angleOf(bone.a, bone.c);
    };
    for (int pass = 0; pass < kAimPasses; ++pass) {
        const float now = worldAngle(rotation);
        const float wanted = angleOf(targetX - bone.worldX, targetY - bone.worldY);
        const float slope = wrapDegrees(worldAngle(rotation + 1) - now);
        if (std::fabs(slope) < 0.01f) {
            break;
        }
        rotation += wrapDegrees(wanted - now) / slope;
    }
    bone.applied.rotation = kept;
    return rotation;
}

// Points one bone at a world position.
void solveOneBone(Skeleton& skeleton, int index, float targetX, float targetY,
                  const IkConstraintData& data, const IkConstraint& state) {
    Bone& bone = skeleton.getBones()[static_cast<std::size_t>(index)];
    LocalPose& pose = bone.applied;
    float localX;
    float localY;
    toLocal(parentFrame(skeleton, index), targetX, targetY, localX, localY);
    const float dx = localX - pose.x;
    const float dy = localY - pose.y;
    const float rotation = aimedRotation(
        skeleton, index, angleOf(dx, dy) - pose.shearX + (pose.scaleX < 0 ? 180.0f : 0.0f), targetX,
        targetY);
    pose.rotation += wrapDegrees(rotation - pose.rotation) * state.mix;
    const float length =
        skeleton.getModel().bones[static_cast<std::size_t>(index)].length * std::fabs(pose.scaleX);
    const float distance = std::hypot(dx, dy);
    if ((state.compress || state.stretch) && length > kEpsilon &&
        ((state.compress && distance < length) || (state.stretch && distance > length))) {
        const float factor = (distance / length - 1) * state.mix + 1;
        pose.scaleX *= factor;
        if (data.uniform) {
            pose.scaleY *= factor;
        }
    }
    skeleton.updateBoneWorld(index);
}

// A matrix times a vector.
void apply(const Linear& m, float x, float y, float& outX, float& outY) {
    outX = m.a * x + m.b * y;
    outY = m.c * x + m.d * y;
}

// The reach of a distance eased by softness: unchanged up to `reach - softness`, then
// approaching `reach` smoothly, which it meets at `reach + softness`.
float softened(float distance, float reach, float softness) {
    const float start = reach - softness;
    if (softness <= 0 || distance <= start) {
        return distance;
    }
    const float share = std::min(1.0f, (distance - start) / (2 * softness));
    return start + softness * (1 - (1 - share) * (1 - share));
}

// Bends a parent and its child so that the child's tip reaches a world position.
void solveTwoBones(Skeleton& skeleton, int parentIndex, int childIndex, float targetX,
                   float targetY, const IkConstraintData& data, const IkConstraint& state) {
    const SkeletonModel& model = skeleton.getModel();
    Bone& parent = skeleton.getBones()[static_cast<std::size_t>(parentIndex)];
    Bone& child = skeleton.getBones()[static_cast<std::size_t>(childIndex)];
    LocalPose& top = parent.applied;
    LocalPose& bottom = child.applied;
    float localX;
    float localY;
    toLocal(parentFrame(skeleton, parentIndex), targetX, targetY, localX, localY);
    float dx = localX - top.x;
    float dy = localY - top.y;
    const float length = model.bones[static_cast<std::size_t>(childIndex)].length;
    const auto reachOf = [&](const Linear& shape, float& first, float& second, float& kx,
                             float& ky) {
        apply(shape, bottom.x, bottom.y, kx, ky);
        first = std::hypot(kx, ky);
        float ux;
        float uy;
        const float turn = bottom.rotation + bottom.shearX;
        apply(shape, cosDegrees(turn) * length * bottom.scaleX,
              sinDegrees(turn) * length * bottom.scaleX, ux, uy);
        second = std::hypot(ux, uy);
    };
    Linear shape = localLinear(0, top.scaleX, top.scaleY, top.shearX, top.shearY);
    float first, second, kx, ky;
    reachOf(shape, first, second, kx, ky);
    float distance = std::hypot(dx, dy);
    const float reach = first + second;
    if (state.stretch && distance > reach && reach > kEpsilon) {
        const float factor = (distance / reach - 1) * state.mix + 1;
        top.scaleX *= factor;
        if (data.uniform) {
            top.scaleY *= factor;
        }
        shape = localLinear(0, top.scaleX, top.scaleY, top.shearX, top.shearY);
        reachOf(shape, first, second, kx, ky);
    } else if (distance > kEpsilon) {
        const float eased = softened(distance, reach, state.softness);
        dx *= eased / distance;
        dy *= eased / distance;
        distance = eased;
    }
    // The second side's length depends on the way the child turns when the parent's
    // scale is not uniform: a few passes settle it (one is exact for uniform scale).
    const float determinant = shape.a * shape.d - shape.b * shape.c;
    const float childLength = length * std::fabs(bottom.scaleX);
    float bend = 0;
    float firstAngle = 0;
    float parentRotation = 0;
    float inParent = 0;
    for (int pass = 0; pass < kIkPasses; ++pass) {
        bend = 0;
        firstAngle = angleOf(dx, dy);
        if (first > kEpsilon && second > kEpsilon) {
            const float cosine = std::clamp(
                (distance * distance - first * first - second * second) / (2 * first * second),
                -1.0f, 1.0f);
            bend = std::acos(cosine) * kDegrees * static_cast<float>(state.bendDirection);
            firstAngle -= angleOf(first + second * cosDegrees(bend), second * sinDegrees(bend));
        }
        parentRotation = firstAngle - angleOf(kx, ky);
        inParent = firstAngle + bend - parentRotation;
        if (std::fabs(determinant) > 1e-12f) {
            const float ux = (shape.d * cosDegrees(inParent) - shape.b * sinDegrees(inParent));
            const float uy = (shape.a * sinDegrees(inParent) - shape.c * cosDegrees(inParent));
            const float stretch = std::hypot(ux, uy) / std::fabs(determinant);
            second = stretch > 0 ? childLength / stretch : second;
        }
    }
    // The child's x axis must point along the second side: its direction in the parent's
    // space is the shape's inverse applied to that side's direction.
    float childRotation = bottom.rotation;
    if (std::fabs(determinant) > 1e-12f) {
        const float cx = cosDegrees(inParent);
        const float cy = sinDegrees(inParent);
        childRotation = angleOf((shape.d * cx - shape.b * cy) / determinant,
                                (shape.a * cy - shape.c * cx) / determinant) -
                        bottom.shearX + (bottom.scaleX < 0 ? 180.0f : 0.0f);
    }
    top.rotation += wrapDegrees(parentRotation - top.rotation) * state.mix;
    bottom.rotation += wrapDegrees(childRotation - bottom.rotation) * state.mix;
    skeleton.updateBoneWorld(parentIndex);
    skeleton.updateBoneWorld(childIndex);
}

// Moves a bone's world transform towards the target's (or adds the target's to it).
void transformWorld(Skeleton& skeleton, int index, const Bone& target,
                    const TransformConstraintData& data, const TransformConstraint& state) {
    Bone& bone = skeleton.getBones()[static_cast<std::size_t>(index)];
    const bool reflected = target.a * target.d - target.b * target.c < 0;
    const float offsetRotation = reflected ? -data.offsetRotation : data.offsetRotation;
    const float offsetShearY = reflected ? -data.offsetShearY : data.offsetShearY;
    const float targetAngle = angleOf(target.a, target.c);
    if (state.mixRotate != 0) {
        const float turn = data.relative ? targetAngle + offsetRotation
                                         : targetAngle - angleOf(bone.a, bone.c) + offsetRotation;
        rotateWorld(bone, wrapDegrees(turn) * state.mixRotate);
    }
    if (state.mixX != 0 || state.mixY != 0) {
        float x;
        float y;
        toWorld(target, data.offsetX, data.offsetY, x, y);
        bone.worldX += (data.relative ? x : x - bone.worldX) * state.mixX;
        bone.worldY += (data.relative ? y : y - bone.worldY) * state.mixY;
    }
    const float mixes[2] = {state.mixScaleX, state.mixScaleY};
    const float offsets[2] = {data.offsetScaleX, data.offsetScaleY};
    for (int axis = 0; axis < 2; ++axis) {
        const float current = axisLength(bone, axis == 1);
        const float wanted = axisLength(target, axis == 1);
        if (mixes[axis] == 0) {
            continue;
        }
        if (data.relative) {
            scaleAxis(bone, axis == 1, (wanted - 1 + offsets[axis]) * mixes[axis] + 1);
        } else if (current > kEpsilon) {
            scaleAxis(bone, axis == 1,
                      (current + (wanted - current + offsets[axis]) * mixes[axis]) / current);
        }
    }
    if (state.mixShearY != 0) {
        const float targetShear = angleOf(target.b, target.d) - targetAngle;
        const float boneY = angleOf(bone.b, bone.d);
        const float turn = data.relative
                               ? targetShear - 90 + offsetShearY
                               : targetShear + offsetShearY - (boneY - angleOf(bone.a, bone.c));
        const float angle = boneY + wrapDegrees(turn) * state.mixShearY;
        const float yLength = axisLength(bone, true);
        bone.b = cosDegrees(angle) * yLength;
        bone.d = sinDegrees(angle) * yLength;
    }
    skeleton.updateAppliedFromWorld(index);
}

// Moves a bone's applied local transform towards the target's (or adds it).
void transformLocal(Skeleton& skeleton, int index, const LocalPose& target,
                    const TransformConstraintData& data, const TransformConstraint& state) {
    LocalPose& pose = skeleton.getBones()[static_cast<std::size_t>(index)].applied;
    if (data.relative) {
        pose.rotation += (target.rotation + data.offsetRotation) * state.mixRotate;
        pose.x += (target.x + data.offsetX) * state.mixX;
        pose.y += (target.y + data.offsetY) * state.mixY;
        pose.scaleX *= (target.scaleX - 1 + data.offsetScaleX) * state.mixScaleX + 1;
        pose.scaleY *= (target.scaleY - 1 + data.offsetScaleY) * state.mixScaleY + 1;
        pose.shearY += (target.shearY + data.offsetShearY) * state.mixShearY;
    } else {
        pose.rotation +=
            wrapDegrees(target.rotation + data.offsetRotation - pose.rotation) * state.mixRotate;
        pose.x += (target.x + data.offsetX - pose.x) * state.mixX;
        pose.y += (target.y + data.offsetY - pose.y) * state.mixY;
        pose.scaleX += (target.scaleX + data.offsetScaleX - pose.scaleX) * state.mixScaleX;
        pose.scaleY += (target.scaleY + data.offsetScaleY - pose.scaleY) * state.mixScaleY;
        pose.shearY +=
            wrapDegrees(target.shearY + data.offsetShearY - pose.shearY) * state.mixShearY;
    }
    skeleton.updateBoneWorld(index);
}

// A point of a path with the direction the path takes there (degrees).
struct PathPoint {
    float x, y, angle;
};

// The Bézier curves of a path attachment in world space, with their lengths.
class WorldPath {
public:
    WorldPath(const Attachment& path, std::vector<float> points)
        : points_(std::move(points)), closed_(path.closed), constantSpeed_(path.constantSpeed) {
        const int vertices = path.vertices.count;
        curves_ = vertices / 3 - (closed_ ? 0 : 1);
        if (curves_ <= 0 || points_.size() < static_cast<std::size_t>(vertices) * 2) {
            curves_ = 0;
            return;
        }
        const bool stored =
            !constantSpeed_ && path.lengths.size() == static_cast<std::size_t>(curves_);
        float total = 0;
        for (int curve = 0; curve < curves_; ++curve) {
            total = stored ? path.lengths[static_cast<std::size_t>(curve)]
                           : total + sampledLength(curve);
            ends_.push_back(total);
        }
    }

    bool empty() const { return curves_ == 0 || !(ends_.back() > 0); }
    float length() const { return ends_.back(); }

    // The point a distance along the path; beyond an open path's ends the path goes on
    // straight along its end directions, a closed path goes round again.
    PathPoint at(float distance) const {
        const float total = length();
        if (closed_) {
            distance = std::fmod(distance, total);
            distance += distance < 0 ? total : 0;
        } else if (distance < 0 || distance > total) {
            const PathPoint end = distance < 0 ? onCurve(0, 0) : onCurve(curves_ - 1, 1);
            const float beyond = distance < 0 ? distance : distance - total;
            return {end.x + cosDegrees(end.angle) * beyond, end.y + sinDegrees(end.angle) * beyond,
                    end.angle};
        }
        const auto found = std::lower_bound(ends_.begin(), ends_.end(), distance);
        const int curve = std::min(static_cast<int>(found - ends_.begin()), curves_ - 1);
        const float start = curve > 0 ? ends_[static_cast<std::size_t>(curve) - 1] : 0;
        const float span = ends_[static_cast<std::size_t>(curve)] - start;
        const float share = span > 0 ? std::clamp((distance - start) / span, 0.0f, 1.0f) : 0.0f;
        return onCurve(curve, constantSpeed_ ? parameterAt(curve, share) : share);
    }

private:
    static constexpr int kSamples = 16;

    // The x, y of control point `k` (0 to 3) of a curve.
    void control(int curve, int k, float& x, float& y) const {
        const std::size_t count = points_.size() / 2;
        const std::size_t index = (static_cast<std::size_t>(curve) * 3 + 1 + k) % count;
        x = points_[2 * index];
        y = points_[2 * index + 1];
    }

    // The point and direction of a curve at a parameter.
    PathPoint onCurve(int curve, float t) const {
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            control(curve, k, x[k], y[k]);
        }
        const float u = 1 - t;
        const float px =
            u * u * u * x[0] + 3 * u * u * t * x[1] + 3 * u * t * t * x[2] + t * t * t * x[3];
        const float py =
            u * u * u * y[0] + 3 * u * u * t * y[1] + 3 * u * t * t * y[2] + t * t * t * y[3];
        float dx =
            3 * u * u * (x[1] - x[0]) + 6 * u * t * (x[2] - x[1]) + 3 * t * t * (x[3] - x[2]);
        float dy =
            3 * u * u * (y[1] - y[0]) + 6 * u * t * (y[2] - y[1]) + 3 * t * t * (y[3] - y[2]);
        if (std::hypot(dx, dy) < kEpsilon) {
            dx = x[3] - x[0];
            dy = y[3] - y[0];
        }
        return {px, py, angleOf(dx, dy)};
    }

    // A curve's length, summed over short chords.
    float sampledLength(int curve) const {
        float length = 0;
        PathPoint last = onCurve(curve, 0);
        for (int i = 1; i <= kSamples; ++i) {
            const PathPoint next = onCurve(curve, static_cast<float>(i) / kSamples);
            length += std::hypot(next.x - last.x, next.y - last.y);
            last = next;
        }
        return length;
    }

    // The parameter a share of a curve's length along it.
    float parameterAt(int curve, float share) const {
        float chords[kSamples];
        float length = 0;
        PathPoint last = onCurve(curve, 0);
        for (int i = 0; i < kSamples; ++i) {
            const PathPoint next = onCurve(curve, static_cast<float>(i + 1) / kSamples);
            chords[i] = std::hypot(next.x - last.x, next.y - last.y);
            length += chords[i];
            last = next;
        }
        float wanted = share * length;
        for (int i = 0; i < kSamples; ++i) {
            if (wanted <= chords[i] || i + 1 == kSamples) {
                const float within =
                    chords[i] > 0 ? std::clamp(wanted / chords[i], 0.0f, 1.0f) : 0.0f;
                return (static_cast<float>(i) + within) / kSamples;
            }
            wanted -= chords[i];
        }
        return 1;
    }

    std::vector<float> points_;
    bool closed_;
    bool constantSpeed_;
    int curves_ = 0;
    std::vector<float> ends_;
};

// The distance from each bone of a path constraint to the next along the path.
std::vector<float> pathSpaces(const Skeleton& skeleton, const PathConstraintData& data,
                              const PathConstraint& state, float total) {
    std::vector<float> spaces;
    std::vector<float> lengths;
    float sum = 0;
    for (const int index : data.bones) {
        const Bone& bone = skeleton.getBones()[static_cast<std::size_t>(index)];
        const float length = skeleton.getModel().bones[static_cast<std::size_t>(index)].length *
                             axisLength(bone, false);
        lengths.push_back(length);
        sum += length;
    }
    for (const float length : lengths) {
        switch (data.spacingMode) {
            case SpacingMode::Length:
                spaces.push_back(length + state.spacing);
                break;
            case SpacingMode::Fixed:
                spaces.push_back(state.spacing);
                break;
            case SpacingMode::Percent:
                spaces.push_back(state.spacing * total);
                break;
            case SpacingMode::Proportional:
                spaces.push_back((sum > 0 ? length / sum : 0) * total + state.spacing * total);
                break;
        }
    }
    return spaces;
}

}  // namespace

void applyIkConstraint(Skeleton& skeleton, int constraint) {
    const IkConstraintData& data =
        skeleton.getModel().ikConstraints[static_cast<std::size_t>(constraint)];
    const IkConstraint& state = skeleton.getIkConstraints()[static_cast<std::size_t>(constraint)];
    if (state.mix == 0 || data.bones.empty()) {
        return;
    }
    const Bone& target = skeleton.getBones()[static_cast<std::size_t>(data.target)];
    if (data.bones.size() == 1) {
        solveOneBone(skeleton, data.bones[0], target.worldX, target.worldY, data, state);
    } else {
        solveTwoBones(skeleton, data.bones[0], data.bones[1], target.worldX, target.worldY, data,
                      state);
    }
}

void applyTransformConstraint(Skeleton& skeleton, int constraint) {
    const TransformConstraintData& data =
        skeleton.getModel().transformConstraints[static_cast<std::size_t>(constraint)];
    const TransformConstraint& state =
        skeleton.getTransformConstraints()[static_cast<std::size_t>(constraint)];
    const Bone target = skeleton.getBones()[static_cast<std::size_t>(data.target)];
    for (const int bone : data.bones) {
        if (bone == data.target) {
            continue;
        }
        if (data.local) {
            transformLocal(skeleton, bone, target.applied, data, state);
        } else {
            transformWorld(skeleton, bone, target, data, state);
        }
    }
}

void applyPathConstraint(Skeleton& skeleton, int constraint) {
    const SkeletonModel& model = skeleton.getModel();
    const PathConstraintData& data = model.pathConstraints[static_cast<std::size_t>(constraint)];
    const PathConstraint& state =
        skeleton.getPathConstraints()[static_cast<std::size_t>(constraint)];
    const int shown = skeleton.getSlots()[static_cast<std::size_t>(data.target)].attachment;
    if (shown < 0 || (state.mixRotate == 0 && state.mixX == 0 && state.mixY == 0)) {
        return;
    }
    const Attachment& attachment = model.attachments[static_cast<std::size_t>(shown)];
    if (attachment.type != AttachmentType::Path) {
        return;
    }
    std::vector<float> points;
    skeleton.computeWorldVertices(data.target, points);
    const WorldPath path(attachment, std::move(points));
    if (path.empty()) {
        return;
    }
    const float total = path.length();
    const std::vector<float> spaces = pathSpaces(skeleton, data, state, total);
    float distance =
        data.positionMode == PositionMode::Percent ? state.position * total : state.position;
    const bool chain = data.rotateMode != RotateMode::Tangent;
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const int index = data.bones[i];
        Bone& bone = skeleton.getBones()[static_cast<std::size_t>(index)];
        const PathPoint point = path.at(distance);
        distance += spaces[i];
        bone.worldX += (point.x - bone.worldX) * state.mixX;
        bone.worldY += (point.y - bone.worldY) * state.mixY;
        float angle = point.angle;
        if (chain) {
            const PathPoint next = path.at(distance);
            const float dx = next.x - bone.worldX;
            const float dy = next.y - bone.worldY;
            const float reach = std::hypot(dx, dy);
            if (reach > kEpsilon) {
                angle = angleOf(dx, dy);
            }
            const float length =
                model.bones[static_cast<std::size_t>(index)].length * axisLength(bone, false);
            if (data.rotateMode == RotateMode::ChainScale && length > kEpsilon) {
                scaleAxis(bone, false, (reach / length - 1) * state.mixRotate + 1);
            }
        }
        if (state.mixRotate != 0) {
            rotateWorld(bone, wrapDegrees(angle + data.offsetRotation - angleOf(bone.a, bone.c)) *
                                  state.mixRotate);
        }
        skeleton.updateAppliedFromWorld(index);
    }
}

}  // namespace engine::skeleton::detail
