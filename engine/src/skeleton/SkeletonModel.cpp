// Lookups by name in a skeleton model, and the evaluation of timeline curves.
#include "engine/skeleton/SkeletonModel.h"

#include <algorithm>

namespace engine::skeleton {

namespace {

// Bisection steps that pin a Bézier curve's parameter to well below a float's precision.
constexpr int kBezierSteps = 24;

// The index of the first item whose name matches; -1 when none does.
template <class Item>
int indexByName(const std::vector<Item>& items, std::string_view name) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [name](const Item& item) { return item.name == name; });
    return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// One coordinate of a cubic Bézier from p0 over p1 and p2 to p3 at parameter s.
float bezier(float p0, float p1, float p2, float p3, float s) {
    const float rest = 1 - s;
    return rest * rest * rest * p0 + 3 * rest * rest * s * p1 + 3 * rest * s * s * p2 +
           s * s * s * p3;
}

}  // namespace

// Classifies by position in the Property enum: each test names the last member of a group, so a
// new member belongs inside its group's range. Alpha fails the first test, passes the second and
// gives Slot.
TargetKind targetKindOf(Property property) {
    if (property <= Property::ShearY) {
        return TargetKind::Bone;
    }
    if (property <= Property::Alpha) {
        return TargetKind::Slot;
    }
    if (property <= Property::IkStretch) {
        return TargetKind::IkConstraint;
    }
    if (property <= Property::TransformMixShearY) {
        return TargetKind::TransformConstraint;
    }
    if (property <= Property::PathMixY) {
        return TargetKind::PathConstraint;
    }
    return TargetKind::PhysicsConstraint;
}

bool isDiscreteProperty(Property property) {
    return property == Property::IkBendDirection || property == Property::IkCompress ||
           property == Property::IkStretch;
}

bool ValueTimeline::isBoneTimeline() const {
    return targetKind() == TargetKind::Bone;
}

// Only the first property is asked, so all properties of one timeline must share a target kind; an
// empty list counts as Slot.
TargetKind ValueTimeline::targetKind() const {
    return properties.empty() ? TargetKind::Slot : targetKindOf(properties.front());
}

int SkeletonModel::findBone(std::string_view name) const {
    return indexByName(bones, name);
}

int SkeletonModel::findSlot(std::string_view name) const {
    return indexByName(slots, name);
}

int SkeletonModel::findSkin(std::string_view name) const {
    return indexByName(skins, name);
}

int SkeletonModel::findEvent(std::string_view name) const {
    return indexByName(events, name);
}

int SkeletonModel::findAnimation(std::string_view name) const {
    return indexByName(animations, name);
}

int SkeletonModel::defaultSkin() const {
    return !skins.empty() && skins.front().name == "default" ? 0 : -1;
}

// Searches the given skin first and the default skin second, so a skin overrides the default entry
// by entry. With skin -1 only the default is searched.
int SkeletonModel::findAttachment(int skin, int slot, std::string_view name) const {
    for (const int candidate : {skin, defaultSkin()}) {
        if (candidate < 0 || candidate >= static_cast<int>(skins.size())) {
            continue;
        }
        const auto& entries = skins[static_cast<std::size_t>(candidate)].entries;
        const auto found = entries.find(std::pair<int, std::string_view>(slot, name));
        if (found != entries.end()) {
            return found->second;
        }
    }
    return -1;
}

std::string sequenceRegionName(const std::string& path, const Sequence& sequence, int frame) {
    // Adding in long long keeps a large start from overflowing. With path "run", start 1 and 4
    // digits, frame 2 gives 3, padded to "run0003"; a number already that long is left as it is.
    std::string number = std::to_string(static_cast<long long>(sequence.start) + frame);
    if (number.size() < static_cast<std::size_t>(std::max(sequence.digits, 0))) {
        number.insert(0, static_cast<std::size_t>(sequence.digits) - number.size(), '0');
    }
    return path + number;
}

int sequenceFrame(SequenceMode mode, int index, float delay, float elapsed, int count) {
    if (count <= 0) {
        return 0;
    }
    long long frame = index;
    if (mode != SequenceMode::Hold && delay > 0 && elapsed > 0) {
        // The small addend lets a quotient that rounding left just under a whole number still
        // count as that step, and the cap keeps the conversion in range. A delay of 0.1 with 0.25
        // elapsed adds 2 steps.
        frame += static_cast<long long>(std::min(elapsed / delay + 0.0001f, 1e9f));
    }
    const long long last = count - 1;
    const long long bounce = 2 * last;
    switch (mode) {
        case SequenceMode::Hold:
            break;
        case SequenceMode::Once:
            frame = std::min(frame, last);
            break;
        case SequenceMode::Loop:
            frame %= count;
            break;
        case SequenceMode::Pingpong:
            // With 4 frames the cycle is 6, and steps 0 to 6 show 0, 1, 2, 3, 2, 1, 0. A single
            // frame has a cycle of 0, which must not reach the remainder.
            frame = bounce > 0 ? frame % bounce : 0;
            frame = frame > last ? bounce - frame : frame;
            break;
        case SequenceMode::OnceReverse:
            frame = std::max(last - frame, 0LL);
            break;
        case SequenceMode::LoopReverse:
            frame = last - frame % count;
            break;
        case SequenceMode::PingpongReverse:
            // Starting half a cycle on makes step 0 show the last frame: 3, 2, 1, 0, 1 for 4
            // frames.
            frame = bounce > 0 ? (frame + last) % bounce : 0;
            frame = frame > last ? bounce - frame : frame;
            break;
    }
    // Catches what a mode leaves out of range, such as a Hold index past the last frame.
    return static_cast<int>(std::clamp(frame, 0LL, last));
}

float curveValue(const Curve& curve, float share, float v0, float v1) {
    switch (curve.type) {
        case Curve::Type::Stepped:
            return v0;
        case Curve::Type::Linear:
            return v0 + (v1 - v0) * share;
        case Curve::Type::Bezier:
            break;
    }
    // The curve gives x and y by a parameter, so the parameter where x equals share is found
    // first, by halving the range 0 to 1. This relies on x never falling along the curve, which
    // holds with x1 and x2 between 0 and 1.
    float low = 0;
    float high = 1;
    for (int step = 0; step < kBezierSteps; ++step) {
        const float middle = (low + high) / 2;
        if (bezier(0, curve.x1, curve.x2, 1, middle) < share) {
            low = middle;
        } else {
            high = middle;
        }
    }
    // y1 and y2 are in the units of v0 and v1, not shares. With x1 = 1/3 and x2 = 2/3 a share of
    // 0.5 finds parameter 0.5, and the values 0, 0, 10, 10 then give 5.
    return bezier(v0, curve.y1, curve.y2, v1, (low + high) / 2);
}

}  // namespace engine::skeleton
