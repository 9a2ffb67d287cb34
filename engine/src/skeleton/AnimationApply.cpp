// Applying an animation at one time to a skeleton: value timelines by their curves (bone
// transforms relative to the setup pose, slot colours and constraint settings as keyed),
// attachment switches, inherit modes, image sequence frames, vertex deformation and the
// draw order; and the physics resets keyed between two times.
#include <algorithm>
#include <cmath>

#include "engine/skeleton/AnimationState.h"

namespace engine::skeleton {

namespace {

// The index of the last key at or before a time; -1 before the first key.
int keyBefore(const std::vector<float>& times, float time) {
    // Needs ascending times. For keys at 0, 1 and 2, a time of 1 gives 1, a time of 1.5 also gives
    // 1, and -0.5 gives -1. Where keys share a time, the last of them counts.
    return static_cast<int>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
}

// The share of the way from key `key` to the next at a time.
float shareAfter(const std::vector<float>& times, int key, float time) {
    // Reads the key after this one, so callers must handle the last key themselves.
    const float span =
        times[static_cast<std::size_t>(key) + 1] - times[static_cast<std::size_t>(key)];
    // Two keys at the same time have no span; a share of 0 avoids the division by zero.
    return span > 0 ? std::clamp((time - times[static_cast<std::size_t>(key)]) / span, 0.0f, 1.0f)
                    : 0.0f;
}

// An angle difference brought into [-180, 180).
float shortestTurn(float degrees) {
    // For example 270 becomes 270 - 360 * floor(1.25) = -90, and 180 becomes -180.
    return degrees - 360 * std::floor((degrees + 180) / 360);
}

// Moves a value a share of the way towards a target.
void mixTowards(float& value, float target, float alpha) {
    // At full weight the target is assigned directly, so the result is exact and does not depend
    // on the old value.
    value = alpha >= 1 ? target : value + (target - value) * alpha;
}

// The setting of a constraint a property keys.
float* constraintSetting(Property property, int target, Skeleton& skeleton) {
    const auto at = static_cast<std::size_t>(target);
    switch (targetKindOf(property)) {
        case TargetKind::IkConstraint: {
            IkConstraint& ik = skeleton.getIkConstraints()[at];
            return property == Property::IkMix ? &ik.mix : &ik.softness;
        }
        case TargetKind::TransformConstraint: {
            TransformConstraint& transform = skeleton.getTransformConstraints()[at];
            // The array must follow the order of the Property enumerators from TransformMixRotate
            // on, since the index is the distance from that one.
            float* settings[] = {&transform.mixRotate, &transform.mixX,      &transform.mixY,
                                 &transform.mixScaleX, &transform.mixScaleY, &transform.mixShearY};
            return settings[static_cast<int>(property) -
                            static_cast<int>(Property::TransformMixRotate)];
        }
        default: {
            PathConstraint& path = skeleton.getPathConstraints()[at];
            // Indexed by the distance from PathPosition, so the order here must match the
            // enumerators. The default case takes whatever kind is left, so callers must have
            // dealt with bones, slots and physics constraints first.
            float* settings[] = {&path.position, &path.spacing, &path.mixRotate, &path.mixX,
                                 &path.mixY};
            return settings[static_cast<int>(property) - static_cast<int>(Property::PathPosition)];
        }
    }
}

// Whether a physics constraint's setting follows the skeleton-wide keys.
bool isGlobal(const PhysicsConstraintData& data, Property property) {
    // Same order as the physics enumerators from PhysicsInertia on; a new physics property needs a
    // place here and in mixPhysicsSetting().
    const bool flags[] = {data.inertiaGlobal, data.strengthGlobal, data.dampingGlobal,
                          data.massGlobal,    data.windGlobal,     data.gravityGlobal,
                          data.mixGlobal};
    return flags[static_cast<int>(property) - static_cast<int>(Property::PhysicsInertia)];
}

// Moves one physics constraint's setting towards a keyed value; mass keys the inverse.
void mixPhysicsSetting(PhysicsConstraint& constraint, Property property, float value, float alpha) {
    if (property == Property::PhysicsMass) {
        // The mix is done on the mass itself, because mixing inverses gives another result. From
        // inverse 0.5 (mass 2) halfway to a keyed 4, the mass becomes 3 and the inverse 1/3, not
        // 0.375.
        float mass = 1 / constraint.massInverse;
        mixTowards(mass, value, alpha);
        // A mass that is zero, negative or NaN, or whose inverse overflows, leaves the old setting
        // in place.
        if (mass > 0 && std::isfinite(1 / mass)) {
            constraint.massInverse = 1 / mass;
        }
        return;
    }
    // The null entry holds the place of mass, which has returned above, so that the other indices
    // match the enumerators.
    float* settings[] = {&constraint.inertia, &constraint.strength, &constraint.damping, nullptr,
                         &constraint.wind,    &constraint.gravity,  &constraint.mix};
    mixTowards(*settings[static_cast<int>(property) - static_cast<int>(Property::PhysicsInertia)],
               value, alpha);
}

// Moves a physics setting of one constraint, or (target -1) of every active constraint
// whose setting is global, towards a keyed value.
void applyPhysicsSetting(Property property, float value, int target, Skeleton& skeleton,
                         float alpha) {
    std::vector<PhysicsConstraint>& constraints = skeleton.getPhysicsConstraints();
    if (target >= 0) {
        mixPhysicsSetting(constraints[static_cast<std::size_t>(target)], property, value, alpha);
        return;
    }
    // The model's data and the skeleton's constraints are parallel arrays: index i means the same
    // constraint in both.
    const std::vector<PhysicsConstraintData>& data = skeleton.getModel().physicsConstraints;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (constraints[i].active && isGlobal(data[i], property)) {
            mixPhysicsSetting(constraints[i], property, value, alpha);
        }
    }
}

// Switches an IK constraint's bend direction, compress or stretch to a keyed value.
void applySwitch(Property property, float value, int target, Skeleton& skeleton) {
    IkConstraint& ik = skeleton.getIkConstraints()[static_cast<std::size_t>(target)];
    if (property == Property::IkBendDirection) {
        // Only the sign of the key counts, and zero bends the positive way.
        ik.bendDirection = value < 0 ? -1 : 1;
    } else if (property == Property::IkCompress) {
        ik.compress = value != 0;
    } else {
        ik.stretch = value != 0;
    }
}

// Sets one property of a bone, slot or constraint towards the animation's value;
// switches change only when `discrete` is set.
void applyProperty(Property property, float value, int target, Skeleton& skeleton, float alpha,
                   bool discrete) {
    const TargetKind kind = targetKindOf(property);
    // Switches have no halfway state, so they leave here before any mixing and ignore alpha.
    if (isDiscreteProperty(property)) {
        if (discrete) {
            applySwitch(property, value, target, skeleton);
        }
        return;
    }
    if (kind == TargetKind::PhysicsConstraint) {
        applyPhysicsSetting(property, value, target, skeleton, alpha);
        return;
    }
    // What remains besides bones and slots is the IK, transform and path constraints, whose
    // settings are mixed towards the keyed value itself, without the setup pose.
    if (kind != TargetKind::Bone && kind != TargetKind::Slot) {
        mixTowards(*constraintSetting(property, target, skeleton), value, alpha);
        return;
    }
    if (kind == TargetKind::Slot) {
        Color& color = skeleton.getSlots()[static_cast<std::size_t>(target)].color;
        // Limits the keyed channel to the valid colour range before it is mixed in.
        const float clamped = std::clamp(value, 0.0f, 1.0f);
        float* channels[] = {&color.r, &color.g, &color.b, &color.a};
        mixTowards(*channels[static_cast<int>(property) - static_cast<int>(Property::Red)], clamped,
                   alpha);
        return;
    }
    Bone& bone = skeleton.getBones()[static_cast<std::size_t>(target)];
    // Bone keys are relative to this setup pose: rotation, position and shear are added to it,
    // scale multiplies it. A setup scaleX of 2 with a key of 1.5 aims at 3.
    const BoneData& setup = skeleton.getModel().bones[static_cast<std::size_t>(target)];
    switch (property) {
        case Property::Rotate:
            if (alpha >= 1) {
                bone.rotation = setup.rotation + value;
            } else {
                // Partial weights turn the short way round. From 170 towards -170 the difference
                // of -340 becomes 20, so half weight gives 180 instead of swinging back through 0.
                bone.rotation += shortestTurn(setup.rotation + value - bone.rotation) * alpha;
            }
            break;
        case Property::X:
            mixTowards(bone.x, setup.x + value, alpha);
            break;
        case Property::Y:
            mixTowards(bone.y, setup.y + value, alpha);
            break;
        case Property::ScaleX:
            mixTowards(bone.scaleX, setup.scaleX * value, alpha);
            break;
        case Property::ScaleY:
            mixTowards(bone.scaleY, setup.scaleY * value, alpha);
            break;
        case Property::ShearX:
            mixTowards(bone.shearX, setup.shearX + value, alpha);
            break;
        case Property::ShearY:
            mixTowards(bone.shearY, setup.shearY + value, alpha);
            break;
        default:
            break;
    }
}

// Finds the key span around the time, evaluates each channel's curve there and hands the result to
// applyProperty(). Before the first key nothing is touched, so the skeleton keeps what it had.
void applyValues(const ValueTimeline& timeline, Skeleton& skeleton, float time, float alpha,
                 bool discrete) {
    const int key = keyBefore(timeline.times, time);
    if (key < 0) {
        return;
    }
    const std::size_t channels = timeline.properties.size();
    // From the last key on there is nothing to interpolate towards, so its values are held and
    // neither a next key nor a curve is read.
    const bool last = static_cast<std::size_t>(key) + 1 == timeline.times.size();
    const float share = last ? 0 : shareAfter(timeline.times, key, time);
    for (std::size_t channel = 0; channel < channels; ++channel) {
        // Values and curves are stored key by key with the channels side by side. With three
        // channels, key 2 and channel 1 sit at 7, and the same channel of the next key at 10.
        const std::size_t at = static_cast<std::size_t>(key) * channels + channel;
        const float value = last ? timeline.values[at]
                                 : curveValue(timeline.curves[at], share, timeline.values[at],
                                              timeline.values[at + channels]);
        applyProperty(timeline.properties[channel], value, timeline.target, skeleton, alpha,
                      discrete);
    }
}

// The offset a deform key gives to one position.
float deltaAt(const DeformTimeline& timeline, std::size_t key, std::size_t position) {
    const auto offset = static_cast<std::size_t>(timeline.offsets[key]);
    const std::vector<float>& deltas = timeline.deltas[key];
    // A key stores only one run of changed positions. With offset 4 and three deltas, positions 4
    // to 6 move and the others get 0. The first test also keeps the unsigned subtraction from
    // wrapping.
    return position >= offset && position - offset < deltas.size() ? deltas[position - offset] : 0;
}

// The attachment whose keys move or switch what a slot shows: the slot's attachment, or
// the parent of a linked mesh that takes its parent's keys; -1 for none.
int keyedAttachment(const Skeleton& skeleton, int slot) {
    const int shown = skeleton.getSlots()[static_cast<std::size_t>(slot)].attachment;
    if (shown < 0) {
        return -1;
    }
    // A source of -1 means the shown attachment answers to its own keys.
    const int source =
        skeleton.getModel().attachments[static_cast<std::size_t>(shown)].deformSource;
    return source >= 0 ? source : shown;
}

// Writes the slot's deformed positions as the shown attachment's own positions plus the offsets
// interpolated between two keys, mixed in by alpha.
void applyDeform(const DeformTimeline& timeline, Skeleton& skeleton, float time, float alpha) {
    const int key = keyBefore(timeline.times, time);
    Slot& slot = skeleton.getSlots()[static_cast<std::size_t>(timeline.slot)];
    // Keys made for another attachment must not move the one now shown; their offsets belong to
    // its positions.
    if (key < 0 || keyedAttachment(skeleton, timeline.slot) != timeline.attachment) {
        return;
    }
    const Attachment& shown =
        skeleton.getModel().attachments[static_cast<std::size_t>(slot.attachment)];
    // Taken from the attachment actually shown, so a linked mesh uses its parent's offsets on its
    // own positions.
    const std::vector<float>& base = shown.vertices.positions;
    // The stored deformation still belongs to an earlier attachment. Starting from the undeformed
    // positions gives the mix a sensible origin and the array its right size for the loop below.
    if (slot.deformAttachment != slot.attachment) {
        slot.deform = base;
        slot.deformAttachment = slot.attachment;
    }
    const auto from = static_cast<std::size_t>(key);
    const bool last = from + 1 == timeline.times.size();
    // The curve runs from 0 to 1 here, giving one eased share for all positions instead of a curve
    // per position.
    const float share =
        last ? 0 : curveValue(timeline.curves[from], shareAfter(timeline.times, key, time), 0, 1);
    for (std::size_t i = 0; i < base.size(); ++i) {
        const float start = deltaAt(timeline, from, i);
        const float offset =
            last ? start : start + (deltaAt(timeline, from + 1, i) - start) * share;
        // With base 10, offset 4 and a current value of 10, half weight gives 12.
        mixTowards(slot.deform[i], base[i] + offset, alpha);
    }
}

// Picks the image of a sequence from the key's mode, start index and delay and the time since that
// key. As with deformation, it applies only while the slot shows the keyed attachment or a mesh
// linked to it.
void applySequence(const SequenceTimeline& timeline, Skeleton& skeleton, float time) {
    const int key = keyBefore(timeline.times, time);
    if (key < 0 || keyedAttachment(skeleton, timeline.slot) != timeline.attachment) {
        return;
    }
    Slot& slot = skeleton.getSlots()[static_cast<std::size_t>(timeline.slot)];
    const Attachment& shown =
        skeleton.getModel().attachments[static_cast<std::size_t>(slot.attachment)];
    const auto at = static_cast<std::size_t>(key);
    slot.sequenceIndex =
        sequenceFrame(timeline.modes[at], timeline.indices[at], timeline.delays[at],
                      time - timeline.times[at], shown.sequence.count);
}

// Inherit modes are stepped: each key holds until the next, and the bone keeps its current mode
// before the first.
void applyInherit(const InheritTimeline& timeline, Skeleton& skeleton, float time) {
    const int key = keyBefore(timeline.times, time);
    if (key >= 0) {
        skeleton.getBones()[static_cast<std::size_t>(timeline.bone)].inherit =
            timeline.modes[static_cast<std::size_t>(key)];
    }
}

// True when a key lies after one time and at or before another.
bool keyBetween(const std::vector<float>& times, float after, float upTo) {
    // Excluding the start and including the end means that back-to-back intervals report each key
    // once. A key at 1 falls in (0.5, 1] but not in (1, 1.5].
    const auto first = std::upper_bound(times.begin(), times.end(), after);
    return first != times.end() && *first <= upTo;
}

// Restarts the springs of a reset timeline.
void resetPhysics(const PhysicsResetTimeline& timeline, Skeleton& skeleton) {
    // A negative constraint index stands for the whole skeleton. Either way inactive constraints
    // are left alone.
    if (timeline.constraint >= 0) {
        if (skeleton.getPhysicsConstraints()[static_cast<std::size_t>(timeline.constraint)]
                .active) {
            skeleton.resetPhysics(timeline.constraint);
        }
        return;
    }
    const auto& constraints = skeleton.getPhysicsConstraints();
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (constraints[i].active) {
            skeleton.resetPhysics(static_cast<int>(i));
        }
    }
}

// Stepped like the other switches: the order of the last key reached holds until the next one.
void applyDrawOrder(const DrawOrderTimeline& timeline, Skeleton& skeleton, float time) {
    const int key = keyBefore(timeline.times, time);
    if (key < 0) {
        return;
    }
    std::vector<int>& order = skeleton.getDrawOrder();
    const std::vector<int>& keyed = timeline.orders[static_cast<std::size_t>(key)];
    // An empty key stands for the setup order, in which each slot is drawn at its own index.
    if (keyed.empty()) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
    } else {
        order = keyed;
    }
}

}  // namespace

// Poses the skeleton for one time. An alpha below 1 blends from the skeleton's current values, so
// several animations can be layered by calling this in turn; with `discrete` unset, only what can
// be blended changes and the switches are left to another call.
void applyAnimation(const Animation& animation, Skeleton& skeleton, float time, float alpha,
                    bool discrete) {
    // A NaN or infinite time has no usable key span, so the pose stays as it is.
    if (!std::isfinite(time)) {
        return;
    }
    for (const ValueTimeline& timeline : animation.values) {
        applyValues(timeline, skeleton, time, alpha, discrete);
    }
    if (discrete) {
        // Attachments go before sequences and deformations, because both look at what the slot
        // shows and skip keys meant for another attachment. Applied later, a switch would leave
        // them matched to the old attachment for this call.
        for (const AttachmentTimeline& timeline : animation.attachments) {
            const int key = keyBefore(timeline.times, time);
            if (key >= 0) {
                skeleton.setAttachment(timeline.slot,
                                       timeline.names[static_cast<std::size_t>(key)]);
            }
        }
        if (animation.drawOrder) {
            applyDrawOrder(*animation.drawOrder, skeleton, time);
        }
        for (const SequenceTimeline& timeline : animation.sequences) {
            applySequence(timeline, skeleton, time);
        }
        for (const InheritTimeline& timeline : animation.inherits) {
            applyInherit(timeline, skeleton, time);
        }
    }
    // Deformation blends by alpha, so it also runs when switches are held back.
    for (const DeformTimeline& timeline : animation.deforms) {
        applyDeform(timeline, skeleton, time, alpha);
    }
}

// Restarts physics for reset keys passed since the last call. Each timeline resets at most once
// per call, however many of its keys were passed.
void applyPhysicsResets(const Animation& animation, Skeleton& skeleton, float lastTime,
                        float time) {
    if (!std::isfinite(lastTime) || !std::isfinite(time)) {
        return;
    }
    for (const PhysicsResetTimeline& timeline : animation.physicsResets) {
        // A time that ran backwards is taken as a loop, so the end and the start of the animation
        // are both searched. With duration 2, going from 1.8 to 0.1 catches keys at 1.9, 2 and 0
        // but not at 1. Starting from -1 includes a key at 0, which the open lower bound would
        // otherwise miss.
        const bool crossed = lastTime <= time
                                 ? keyBetween(timeline.times, lastTime, time)
                                 : keyBetween(timeline.times, lastTime, animation.duration) ||
                                       keyBetween(timeline.times, -1, time);
        if (crossed) {
            resetPhysics(timeline, skeleton);
        }
    }
}

}  // namespace engine::skeleton
