// The skeleton readers' shared conversions and the checks that complete a model.
#include "ReadSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace engine::skeleton::detail {

namespace {

// A share of the time between two keys, kept within them so a curve never turns back.
float clampShare(float share) {
    // std::clamp would pass NaN straight through, because both of its comparisons are false for
    // NaN, so non-finite shares are replaced with 0 first.
    return std::isfinite(share) ? std::clamp(share, 0.0f, 1.0f) : 0.0f;
}

// Limits of an image sequence: no atlas holds more frames, no name needs more digits.
constexpr int kMaxSequenceFrames = 65536;
constexpr int kMaxSequenceDigits = 16;
// With start at most 16777216 and at most 65536 frames, the sum of the two stays far inside the
// range of an int.
constexpr int kMaxSequenceStart = 1 << 24;

// The vertex count a mesh's parts call for, checked against one another.
void checkMesh(const Attachment& mesh, const std::string& where) {
    const auto count = static_cast<std::size_t>(mesh.vertices.count);
    // Each vertex has two texture coordinates, so a mesh of 4 vertices needs exactly 8 floats
    // here.
    if (mesh.uvs.size() != count * 2) {
        fail(where + ": " + std::to_string(mesh.uvs.size()) + " texture coordinates for " +
             std::to_string(count) + " vertices");
    }
    if (mesh.triangles.size() % 3 != 0) {
        fail(where + ": the triangle list is not a multiple of three long");
    }
    // Corners are unsigned, so only the upper bound needs testing. A mesh of 4 vertices accepts
    // corners 0 to 3.
    for (const std::uint16_t corner : mesh.triangles) {
        if (corner >= count) {
            fail(where + ": a triangle uses vertex " + std::to_string(corner) + " of " +
                 std::to_string(count));
        }
    }
    // The bound is twice the vertex count, so 4 vertices permit a hull length of up to 8. The sign
    // is tested before the cast, which would turn a negative length into a huge one.
    if (mesh.hullLength < 0 || static_cast<std::size_t>(mesh.hullLength) > count * 2) {
        fail(where + ": the hull is longer than the vertex list");
    }
}

// The vertex lists' parts agree with the count, and weighted ones name known bones.
void checkVertices(const Vertices& vertices, int boneCount, const std::string& where) {
    const auto count = static_cast<std::size_t>(vertices.count);
    // Without weights the positions are plain pairs, two floats to a vertex, and the bone and
    // weight lists are not looked at.
    if (!vertices.weighted) {
        if (vertices.positions.size() != count * 2) {
            fail(where + ": " + std::to_string(vertices.positions.size() / 2) + " positions for " +
                 std::to_string(count) + " vertices");
        }
        return;
    }
    // The bones list is a run of records, one per vertex: a bone count followed by that many bone
    // indices. For two vertices, {2, 0, 3, 1, 0} means bones 0 and 3 for the first and bone 0 for
    // the second. That makes 3 influences, which call for 3 weights and 6 position floats.
    std::size_t cursor = 0;
    std::size_t influences = 0;
    for (std::size_t vertex = 0; vertex < count; ++vertex) {
        if (cursor >= vertices.bones.size()) {
            fail(where + ": the weights end before the last vertex");
        }
        const int bonesOfVertex = vertices.bones[cursor++];
        // The cursor never passes the end of the list, so the subtraction cannot wrap. Testing
        // what is left before the inner loop lets that loop read its indices without a bounds
        // check of its own. A count of 0 is accepted.
        if (bonesOfVertex < 0 || vertices.bones.size() - cursor < std::size_t(bonesOfVertex)) {
            fail(where + ": a vertex has a bad number of bones");
        }
        for (int i = 0; i < bonesOfVertex; ++i) {
            const int bone = vertices.bones[cursor++];
            if (bone < 0 || bone >= boneCount) {
                fail(where + ": a weight names bone " + std::to_string(bone) + " of " +
                     std::to_string(boneCount));
            }
        }
        influences += static_cast<std::size_t>(bonesOfVertex);
    }
    // The records must use up the bones list exactly, so entries left over after the last vertex
    // fail as well. Positions are stored per influence here, not per vertex.
    if (cursor != vertices.bones.size() || vertices.weights.size() != influences ||
        vertices.positions.size() != influences * 2) {
        fail(where + ": the weights do not match the vertex count");
    }
}

// Checks one attachment in the context of its slot.
void checkAttachment(const SkeletonModel& model, const Attachment& attachment,
                     const std::string& where) {
    // Both indices accept -1 besides a real index, so code using them must test for a negative
    // value before indexing.
    if (attachment.clipEnd < -1 || attachment.clipEnd >= static_cast<int>(model.slots.size()) ||
        attachment.deformSource < -1 ||
        attachment.deformSource >= static_cast<int>(model.attachments.size())) {
        fail(where + ": it names an unknown slot or attachment");
    }
    const Sequence& sequence = attachment.sequence;
    // The setup index is compared with the frame count only when there are frames; with a count of
    // 0 no index could pass.
    if (sequence.count < 0 || sequence.count > kMaxSequenceFrames || sequence.digits < 0 ||
        sequence.digits > kMaxSequenceDigits || sequence.start < 0 ||
        sequence.start > kMaxSequenceStart ||
        (sequence.count > 0 &&
         (sequence.setupIndex < 0 || sequence.setupIndex >= sequence.count))) {
        fail(where + ": its image sequence is out of range");
    }
    // Regions and points leave before the vertex checks, so nothing is established here about
    // their vertex lists.
    if (attachment.type == AttachmentType::Region || attachment.type == AttachmentType::Point) {
        return;
    }
    // The vertex lists are checked for each remaining type, and before checkMesh, which measures
    // the texture coordinates, triangles and hull against the same vertex count.
    checkVertices(attachment.vertices, static_cast<int>(model.bones.size()), where);
    if (attachment.type == AttachmentType::Mesh) {
        checkMesh(attachment, where);
    }
}

// The length of an attachment's position list, which deform keys must stay within.
std::size_t positionCount(const Attachment& attachment) {
    // This counts floats, not vertices. An unweighted mesh of 4 vertices gives 8, while a weighted
    // one gives two for each influence and so can be longer.
    return attachment.vertices.positions.size();
}

// How many targets a value timeline may name.
int targetCount(const SkeletonModel& model, const ValueTimeline& timeline) {
    switch (timeline.targetKind()) {
        case TargetKind::Bone:
            return static_cast<int>(model.bones.size());
        case TargetKind::Slot:
            return static_cast<int>(model.slots.size());
        case TargetKind::IkConstraint:
            return static_cast<int>(model.ikConstraints.size());
        case TargetKind::TransformConstraint:
            return static_cast<int>(model.transformConstraints.size());
        case TargetKind::PathConstraint:
            return static_cast<int>(model.pathConstraints.size());
        case TargetKind::PhysicsConstraint:
            return static_cast<int>(model.physicsConstraints.size());
    }
    // A kind outside the cases gets no targets, so checkAnimation rejects whatever index the
    // timeline names.
    return 0;
}

// True when an index lies in [0, count).
bool inRange(int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// A constraint's bones are known and listed once each.
void checkConstraintBones(const SkeletonModel& model, const std::vector<int>& bones,
                          const std::string& where) {
    std::set<int> seen;
    for (const int bone : bones) {
        // The range test comes first, so only known bones enter the set; insert then reports false
        // in second when the bone was already there.
        if (!inRange(bone, model.bones.size()) || !seen.insert(bone).second) {
            fail(where + ": an unknown or repeated bone");
        }
    }
}

// The constraints name known bones and slots; an IK chain is one bone or a parent and
// its child; a constraint never moves its own target.
void checkConstraints(const SkeletonModel& model) {
    for (const IkConstraintData& ik : model.ikConstraints) {
        const std::string where = "IK constraint " + inQuotes(ik.name);
        checkConstraintBones(model, ik.bones, where);
        // The bones have passed checkConstraintBones by now, so ik.bones[1] can index the model,
        // and the size test before it ensures that the entry exists. Bones {3, 5} pass only if the
        // parent of bone 5 is bone 3.
        if (ik.bones.empty() || ik.bones.size() > 2 || !inRange(ik.target, model.bones.size()) ||
            (ik.bones.size() == 2 &&
             model.bones[static_cast<std::size_t>(ik.bones[1])].parent != ik.bones[0])) {
            fail(where + ": it needs one bone, or a bone and its child, and a known target");
        }
        if (std::find(ik.bones.begin(), ik.bones.end(), ik.target) != ik.bones.end()) {
            fail(where + ": its target is one of its bones");
        }
    }
    for (const TransformConstraintData& transform : model.transformConstraints) {
        const std::string where = "transform constraint " + inQuotes(transform.name);
        checkConstraintBones(model, transform.bones, where);
        if (!inRange(transform.target, model.bones.size())) {
            fail(where + ": an unknown target");
        }
    }
    for (const PathConstraintData& path : model.pathConstraints) {
        const std::string where = "path constraint " + inQuotes(path.name);
        checkConstraintBones(model, path.bones, where);
        // The target of a path constraint indexes the slots, whereas IK and transform constraints
        // index the bones.
        if (!inRange(path.target, model.slots.size())) {
            fail(where + ": an unknown target slot");
        }
    }
    for (const PhysicsConstraintData& physics : model.physicsConstraints) {
        if (!inRange(physics.bone, model.bones.size())) {
            fail("physics constraint " + inQuotes(physics.name) + ": an unknown bone");
        }
    }
    for (const Skin& skin : model.skins) {
        // Each index list is paired with the size of the list it points into, so one loop covers
        // all five. The pairs hold pointers to the skin's own vectors and are used only within
        // this pass.
        const std::pair<const std::vector<int>*, std::size_t> lists[] = {
            {&skin.bones, model.bones.size()},
            {&skin.ikConstraints, model.ikConstraints.size()},
            {&skin.transformConstraints, model.transformConstraints.size()},
            {&skin.pathConstraints, model.pathConstraints.size()},
            {&skin.physicsConstraints, model.physicsConstraints.size()}};
        for (const auto& [list, count] : lists) {
            for (const int index : *list) {
                if (!inRange(index, count)) {
                    fail("skin " + inQuotes(skin.name) + " names an unknown bone or constraint");
                }
            }
        }
    }
}

// Checks the timelines of one animation against the model and returns its last key time.
float checkAnimation(const SkeletonModel& model, const Animation& animation) {
    const std::string where = "animation " + inQuotes(animation.name);
    float last = 0;
    // Equal neighbouring times are allowed, so {0, 0.5, 0.5, 1} passes. As the times never fall,
    // the last one is the largest and is enough to raise the running maximum.
    const auto keyTimes = [&](const std::vector<float>& times) {
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (!std::isfinite(times[i]) || times[i] < 0 || (i > 0 && times[i] < times[i - 1])) {
                fail(where + ": key times must be finite, not negative and in order");
            }
        }
        if (!times.empty()) {
            last = std::max(last, times.back());
        }
    };
    const auto slots = static_cast<int>(model.slots.size());
    for (const ValueTimeline& timeline : animation.values) {
        const int targets = targetCount(model, timeline);
        // For physics constraints a target of -1 passes too. It is not an index, so readers of the
        // timeline must handle it before looking up a constraint.
        const int lowest = timeline.targetKind() == TargetKind::PhysicsConstraint ? -1 : 0;
        // Values and curves are stored key by key with one entry per property: 3 keys of 2
        // properties need 6 of each. An empty property list is refused separately, since empty
        // values and curves would otherwise match it for any number of keys.
        if (timeline.properties.empty() ||
            std::any_of(timeline.properties.begin(), timeline.properties.end(),
                        [&](Property property) {
                            return targetKindOf(property) != timeline.targetKind();
                        }) ||
            timeline.target < lowest || timeline.target >= targets ||
            timeline.values.size() != timeline.times.size() * timeline.properties.size() ||
            timeline.curves.size() != timeline.values.size()) {
            fail(where + ": a value timeline is malformed");
        }
        keyTimes(timeline.times);
    }
    for (const AttachmentTimeline& timeline : animation.attachments) {
        if (timeline.slot < 0 || timeline.slot >= slots ||
            timeline.names.size() != timeline.times.size()) {
            fail(where + ": an attachment timeline is malformed");
        }
        keyTimes(timeline.times);
    }
    for (const DeformTimeline& timeline : animation.deforms) {
        if (timeline.slot < 0 || timeline.slot >= slots || timeline.attachment < 0 ||
            timeline.attachment >= static_cast<int>(model.attachments.size()) ||
            timeline.offsets.size() != timeline.times.size() ||
            timeline.deltas.size() != timeline.times.size() ||
            timeline.curves.size() != timeline.times.size()) {
            fail(where + ": a deform timeline is malformed");
        }
        // The limit is in floats of the position list, the same unit as the key offsets and
        // deltas.
        const std::size_t limit =
            positionCount(model.attachments[static_cast<std::size_t>(timeline.attachment)]);
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            const int offset = timeline.offsets[key];
            // Testing the offset against the limit first keeps the subtraction from wrapping. With
            // a limit of 8, an offset of 6 leaves room for 2 deltas, and an offset of 8 passes
            // only with none.
            if (offset < 0 || static_cast<std::size_t>(offset) > limit ||
                timeline.deltas[key].size() > limit - static_cast<std::size_t>(offset)) {
                fail(where + ": deform keys reach past the attachment's vertices");
            }
        }
        keyTimes(timeline.times);
    }
    for (const SequenceTimeline& timeline : animation.sequences) {
        const std::size_t keys = timeline.times.size();
        // Modes, indices and delays run parallel to the key times, so all three must have one
        // entry per key.
        if (timeline.slot < 0 || timeline.slot >= slots || timeline.attachment < 0 ||
            timeline.attachment >= static_cast<int>(model.attachments.size()) ||
            timeline.modes.size() != keys || timeline.indices.size() != keys ||
            timeline.delays.size() != keys ||
            std::any_of(timeline.indices.begin(), timeline.indices.end(),
                        [](int index) { return index < 0; }) ||
            std::any_of(timeline.delays.begin(), timeline.delays.end(),
                        [](float delay) { return !std::isfinite(delay) || delay < 0; })) {
            fail(where + ": a sequence timeline is malformed");
        }
        keyTimes(timeline.times);
    }
    for (const InheritTimeline& timeline : animation.inherits) {
        if (!inRange(timeline.bone, model.bones.size()) ||
            timeline.modes.size() != timeline.times.size()) {
            fail(where + ": an inherit timeline is malformed");
        }
        keyTimes(timeline.times);
    }
    for (const PhysicsResetTimeline& timeline : animation.physicsResets) {
        // As with physics value timelines, -1 is accepted besides a real constraint index.
        if (timeline.constraint < -1 ||
            timeline.constraint >= static_cast<int>(model.physicsConstraints.size())) {
            fail(where + ": a physics reset timeline names an unknown constraint");
        }
        keyTimes(timeline.times);
    }
    if (animation.drawOrder) {
        if (animation.drawOrder->orders.size() != animation.drawOrder->times.size()) {
            fail(where + ": the draw order timeline is malformed");
        }
        keyTimes(animation.drawOrder->times);
    }
    // Event keys carry their times one by one, so the times are gathered into a list that the
    // shared check can take. completeModel sorts the events before calling this, so keys that were
    // read out of order do not fail for that.
    std::vector<float> eventTimes;
    for (const EventKey& key : animation.events) {
        if (key.event < 0 || key.event >= static_cast<int>(model.events.size())) {
            fail(where + ": an event key names an unknown event");
        }
        eventTimes.push_back(key.time);
    }
    keyTimes(eventTimes);
    // An animation without a single key returns 0.
    return last;
}

// Names must be unique within each list of a model.
template <class Item>
void checkUniqueNames(const std::vector<Item>& items, const char* kind) {
    // The set holds views of the items' own names, not copies, so the items must stay unchanged
    // while it is in use.
    std::set<std::string_view> names;
    for (const Item& item : items) {
        if (!names.insert(item.name).second) {
            fail(std::string("two ") + kind + " are named " + inQuotes(item.name));
        }
    }
}

}  // namespace

// This does not return. The checks rely on that: code after a failed test would otherwise index
// with the very value that was refused.
void fail(const std::string& message) {
    throw FormatError(message);
}

std::string inQuotes(const std::string& name) {
    return "\"" + name + "\"";
}

// Only the part after the last slash is kept: "a/b/c" gives "c", a name without a slash comes back
// whole, and one ending in a slash gives an empty string.
std::string withoutFolder(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Only the x shares are clamped, as they stand for time. The y shares pass unchanged, so a curve
// may overshoot its end values. They remain shares until resolveShareCurves turns them into
// values.
Curve shareBezier(float x1, float y1, float x2, float y2) {
    return {Curve::Type::Bezier, clampShare(x1), y1, clampShare(x2), y2};
}

// Turns handle times into shares of the span between the keys, leaving the y values as they are.
// Between keys at 2 and 4, handles at 2.5 and 5 give 0.25 and 1.5, and the latter is clamped to 1.
Curve absoluteBezier(float x1, float y1, float x2, float y2, float time0, float time1) {
    const float span = time1 - time0;
    // Written as a negation so that a NaN span is caught along with zero and negative ones. No
    // division takes place then, and the curve becomes stepped.
    if (!(span > 0)) {
        return {Curve::Type::Stepped};
    }
    return {Curve::Type::Bezier, clampShare((x1 - time0) / span), y1,
            clampShare((x2 - time0) / span), y2};
}

// Replaces the y shares of each Bezier curve with values between its key and the next. From 10 to
// 30, shares of 0.25 and 0.5 become 15 and 20. Run it once per timeline, since a second pass would
// take the results for shares again.
void resolveShareCurves(ValueTimeline& timeline) {
    const std::size_t channels = timeline.properties.size();
    // One step of channels further on lies the same property at the next key. The last key has no
    // next one, so its curves are left alone, and adding on the left avoids an unsigned underflow
    // when the list is empty.
    for (std::size_t i = 0; i + channels < timeline.values.size(); ++i) {
        Curve& curve = timeline.curves[i];
        if (curve.type == Curve::Type::Bezier) {
            const float from = timeline.values[i];
            const float change = timeline.values[i + channels] - from;
            curve.y1 = from + curve.y1 * change;
            curve.y2 = from + curve.y2 * change;
        }
    }
}

// Makes each rotation continue from the one before by the shorter way round. After 170, a value of
// -170 is a step of -340, which becomes 20, so 190 is stored. Neighbouring entries are compared,
// so the timeline must have a single property. Curves are not touched, so share curves must be
// resolved after this, from the new values.
void unwrapRotations(ValueTimeline& timeline) {
    for (std::size_t i = 1; i < timeline.values.size(); ++i) {
        const float step = timeline.values[i] - timeline.values[i - 1];
        // The previous entry has already been unwrapped, so turns add up along the list.
        // std::round rounds halves away from zero, so a step of exactly 180 becomes -180.
        timeline.values[i] = timeline.values[i - 1] + (step - 360 * std::round(step / 360));
    }
}

// Places the moved slots first, then fills the gaps with the others in their old order. With 4
// slots and the single pair (3, -2), slot 3 goes to place 1 and slots 0, 1 and 2 take the rest,
// giving {0, 3, 1, 2}.
std::vector<int> drawOrderFromOffsets(int slotCount, std::vector<std::pair<int, int>> offsets) {
    // The walk below goes through the slots once in ascending order, so the pairs must be sorted
    // by slot; callers may pass them in any order.
    std::sort(offsets.begin(), offsets.end());
    std::vector<int> order(static_cast<std::size_t>(slotCount), -1);
    std::vector<int> unchanged;
    int original = 0;
    for (const auto& [slot, offset] : offsets) {
        // After a slot is handled, original stands one past it, so a second pair for the same slot
        // falls below it and is refused, as is a negative slot.
        if (slot < original || slot >= slotCount) {
            fail("a draw order key moves an unknown or repeated slot");
        }
        while (original < slot) {
            unchanged.push_back(original++);
        }
        const long target = long{original} + offset;
        // The range is tested before the lookup, and -1 marks a place that is still free.
        if (target < 0 || target >= slotCount || order[static_cast<std::size_t>(target)] != -1) {
            fail("a draw order key moves a slot out of the order or onto another");
        }
        order[static_cast<std::size_t>(target)] = original++;
    }
    while (original < slotCount) {
        unchanged.push_back(original++);
    }
    // Filling from the last place while taking from the back of the list keeps the unmoved slots
    // in their original order.
    for (int i = slotCount - 1; i >= 0; --i) {
        if (order[static_cast<std::size_t>(i)] == -1) {
            // Each moved slot holds a place of its own, so the free places and the unmoved slots
            // are equal in number. The test guards back(), which is undefined on an empty vector.
            if (unchanged.empty()) {
                fail("a draw order key leaves a place empty");
            }
            order[static_cast<std::size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
    }
    return order;
}

// Copies the geometry of the named parent mesh into the attachment. It returns false and changes
// nothing if the parent is not found, is the attachment itself or is not a mesh. The copy is taken
// at once, so a parent that borrows its own shape must be completed first.
bool shareParentMesh(SkeletonModel& model, int skin, int slot, int attachment,
                     const std::string& parent, bool inheritsDeform) {
    const int source = model.findAttachment(skin, slot, parent);
    if (source < 0 || source == attachment ||
        model.attachments[static_cast<std::size_t>(source)].type != AttachmentType::Mesh) {
        return false;
    }
    // Both references point into the same vector, so nothing may be added to the attachments while
    // they are in use.
    const Attachment& shape = model.attachments[static_cast<std::size_t>(source)];
    Attachment& mesh = model.attachments[static_cast<std::size_t>(attachment)];
    mesh.vertices = shape.vertices;
    mesh.uvs = shape.uvs;
    mesh.triangles = shape.triangles;
    mesh.hullLength = shape.hullLength;
    if (inheritsDeform) {
        // A parent that follows another mesh passes on that mesh's index, so a chain shrinks to
        // one step: if the parent's source is 7, this mesh also gets 7. Without inheritance the
        // field keeps its value.
        mesh.deformSource = shape.deformSource >= 0 ? shape.deformSource : source;
    }
    return true;
}

// Meant to run once the model's lists are filled. It throws on the first inconsistency; all it
// changes is the order of the events and the animations' durations.
void completeModel(SkeletonModel& model) {
    checkUniqueNames(model.bones, "bones");
    checkUniqueNames(model.slots, "slots");
    checkUniqueNames(model.skins, "skins");
    checkUniqueNames(model.animations, "animations");
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
        const int parent = model.bones[i].parent;
        // A parent must have a lower index than its child, so the first bone can only have -1.
        // This rules out cycles and lets a single pass from front to back meet each parent before
        // its children.
        if (parent < -1 || parent >= static_cast<int>(i)) {
            fail("bone " + inQuotes(model.bones[i].name) + " comes before its parent");
        }
    }
    for (const SlotData& slot : model.slots) {
        if (slot.bone < 0 || slot.bone >= static_cast<int>(model.bones.size())) {
            fail("slot " + inQuotes(slot.name) + " names an unknown bone");
        }
    }
    checkConstraints(model);
    for (const Skin& skin : model.skins) {
        for (const auto& [key, index] : skin.entries) {
            // The index is tested here because the next statement uses it to fetch the attachment.
            if (key.first < 0 || key.first >= static_cast<int>(model.slots.size()) || index < 0 ||
                index >= static_cast<int>(model.attachments.size())) {
                fail("skin " + inQuotes(skin.name) + " refers to an unknown slot or attachment");
            }
            checkAttachment(
                model, model.attachments[static_cast<std::size_t>(index)],
                "attachment " + inQuotes(key.second) + " of skin " + inQuotes(skin.name));
        }
    }
    for (Animation& animation : model.animations) {
        // A stable sort keeps events with equal times in the order they were read. It has to come
        // before checkAnimation, which refuses falling times.
        std::stable_sort(
            animation.events.begin(), animation.events.end(),
            [](const EventKey& left, const EventKey& right) { return left.time < right.time; });
        // The duration is only ever raised: a stated 2 with a last key at 1.5 stays 2, while a
        // last key at 3 makes it 3.
        animation.duration = std::max(animation.duration, checkAnimation(model, animation));
    }
}

}  // namespace engine::skeleton::detail
