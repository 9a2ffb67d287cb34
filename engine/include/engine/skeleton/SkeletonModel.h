// The skeleton model: what skeleton data files describe, read once and shared by every
// skeleton posed from it. Bones, slots, skins with their attachments, events and
// animations refer to one another by index; the readers check every index, so code
// that walks a model never meets one out of range. Lengths and positions are already
// multiplied by the scale the data was loaded with. Bones are listed parents first.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::skeleton {

// How a bone takes on its parent's transform.
enum class Inherit {
    Normal,
    OnlyTranslation,
    NoRotationOrReflection,
    NoScale,
    NoScaleOrReflection
};

// How a slot's pixels combine with what is below them (premultiplied colours).
enum class BlendMode { Normal, Additive, Multiply, Screen };

// A straight-alpha colour with channels in [0, 1].
struct PLAYDOCK_API Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

struct PLAYDOCK_API BoneData {
    std::string name;
    int parent = -1;  // an index below this bone's own, or -1 for a root
    float length = 0;
    float x = 0, y = 0;
    float rotation = 0;  // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
    float shearX = 0, shearY = 0;
    Inherit inherit = Inherit::Normal;
    // Posed only while the skin shows it (it lists the bone or one of its descendants).
    bool skinRequired = false;
};

struct PLAYDOCK_API SlotData {
    std::string name;
    int bone = 0;
    Color color;
    std::optional<std::string> attachment;  // the setup attachment's name
    BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType { Region, Mesh, BoundingBox, Point, Path, Clipping };

// The vertices of a mesh-like attachment. Unweighted: one x, y pair per vertex in the
// slot's bone space. Weighted: per vertex a count of bones, then for each of them its
// index (in bones), its x, y in that bone's space (in positions) and its weight.
struct PLAYDOCK_API Vertices {
    int count = 0;
    bool weighted = false;
    std::vector<float> positions;
    std::vector<int> bones;
    std::vector<float> weights;
};

// An image sequence: a region or mesh shows one of `count` atlas regions named by its path
// and the frame number (start + frame, zero-padded to `digits`).
struct PLAYDOCK_API Sequence {
    int count = 0;  // 0: no sequence
    int start = 1;
    int digits = 0;
    int setupIndex = 0;
};

// The atlas region name of a frame of a sequence.
PLAYDOCK_API std::string sequenceRegionName(const std::string& path, const Sequence& sequence,
                                            int frame);

struct PLAYDOCK_API Attachment {
    AttachmentType type = AttachmentType::Region;
    std::string name;
    // The atlas region's name: the path when given, else the attachment's name.
    std::string path;
    Color color;
    // Region attachments: the image's centre, turn and scale in bone space, and its size.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    // Regions: the part of the image an atlas keeps after stripping its blank border, as
    // shares of the image's size from its bottom-left corner.
    float keptLeft = 0, keptBottom = 0, keptRight = 1, keptTop = 1;
    // Meshes, bounding boxes, paths and clipping: the vertices.
    Vertices vertices;
    // Meshes: texture coordinates in [0, 1] of the region (two per vertex), triangle
    // corners (indices of vertices, three per triangle) and the hull's length in floats.
    std::vector<float> uvs;
    std::vector<std::uint16_t> triangles;
    int hullLength = 0;
    // Regions and meshes: the image sequence, if any.
    Sequence sequence;
    // Meshes: the attachment whose deform keys move this one's vertices (itself, or the
    // parent of a linked mesh that takes its parent's keys).
    int deformSource = -1;
    // Clipping: the slot after which clipping ends (-1: the end of the draw order).
    int clipEnd = -1;
    // Paths: whether the last point joins the first, whether positions go by length
    // along the curve rather than by its parameter, and each curve's length from the
    // path's start in setup space.
    bool closed = false;
    bool constantSpeed = true;
    std::vector<float> lengths;
};

// Orders (slot index, attachment name) keys, and finds them by a name of any string type.
struct PLAYDOCK_API SlotNameLess {
    using is_transparent = void;
    template <class Left, class Right>
    bool operator()(const Left& left, const Right& right) const {
        if (left.first != right.first) {
            return left.first < right.first;
        }
        return std::string_view(left.second) < std::string_view(right.second);
    }
};

// Attachments for slots by name; lookups fall back to the default skin.
struct PLAYDOCK_API Skin {
    std::string name;
    // (slot index, attachment name) -> index into SkeletonModel::attachments.
    std::map<std::pair<int, std::string>, int, SlotNameLess> entries;
    // The skin-required bones and constraints the skin shows (indices in their lists).
    std::vector<int> bones, ikConstraints, transformConstraints, pathConstraints,
        physicsConstraints;
};

// Bends a chain of one or two bones so that its tip reaches a target bone.
struct PLAYDOCK_API IkConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;  // one bone, or a parent and its child
    int target = 0;
    float mix = 1;
    float softness = 0;
    int bendDirection = 1;  // 1: the joint bends counter-clockwise, -1: clockwise
    bool compress = false, stretch = false, uniform = false;
};

// Moves bones towards a target bone's transform, in world or local space, absolutely
// or adding the target's transform to theirs.
struct PLAYDOCK_API TransformConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;
    bool local = false, relative = false;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0,
          offsetShearY = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
};

enum class PositionMode { Fixed, Percent };
enum class SpacingMode { Length, Fixed, Percent, Proportional };
enum class RotateMode { Tangent, Chain, ChainScale };

// Places a chain of bones along the path attachment a slot shows.
struct PLAYDOCK_API PathConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    std::vector<int> bones;
    int target = 0;  // a slot
    PositionMode positionMode = PositionMode::Percent;
    SpacingMode spacingMode = SpacingMode::Length;
    RotateMode rotateMode = RotateMode::Tangent;
    float offsetRotation = 0;
    float position = 0, spacing = 0;
    float mixRotate = 1, mixX = 1, mixY = 1;
};

// Makes a bone trail, sway and settle after its parent moves, as if hung on a spring.
struct PLAYDOCK_API PhysicsConstraintData {
    std::string name;
    int order = 0;
    bool skinRequired = false;
    int bone = 0;
    // How strongly the spring moves the bone's x, y, rotation, x scale and x shear.
    float x = 0, y = 0, rotate = 0, scaleX = 0, shearX = 0;
    float limit = 5000;      // the fastest movement the spring takes in, per second
    float step = 1.0f / 60;  // seconds per simulation step
    float inertia = 1, strength = 100, damping = 1, massInverse = 1, wind = 0, gravity = 0;
    float mix = 1;
    // Whether each setting follows the skeleton-wide value rather than this constraint's.
    bool inertiaGlobal = false, strengthGlobal = false, dampingGlobal = false, massGlobal = false,
         windGlobal = false, gravityGlobal = false, mixGlobal = false;
};

struct PLAYDOCK_API EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    std::string audioPath;
    float volume = 1;
    float balance = 0;
};

// The curve of one value between a key and the next. Bézier curves go from (0, v0) to
// (1, v1) of (share of the time between the keys, value), through control points whose
// x is a share of that time and whose y is a value.
struct PLAYDOCK_API Curve {
    enum class Type : std::uint8_t { Linear, Stepped, Bezier };
    Type type = Type::Linear;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What a value timeline drives.
enum class Property : std::uint8_t {
    Rotate,
    X,
    Y,
    ScaleX,
    ScaleY,
    ShearX,
    ShearY,
    Red,
    Green,
    Blue,
    Alpha,
    IkMix,
    IkSoftness,
    IkBendDirection,
    IkCompress,
    IkStretch,
    TransformMixRotate,
    TransformMixX,
    TransformMixY,
    TransformMixScaleX,
    TransformMixScaleY,
    TransformMixShearY,
    PathPosition,
    PathSpacing,
    PathMixRotate,
    PathMixX,
    PathMixY,
    PhysicsInertia,
    PhysicsStrength,
    PhysicsDamping,
    PhysicsMass,
    PhysicsWind,
    PhysicsGravity,
    PhysicsMix
};

// What the target of a value timeline is an index of.
enum class TargetKind : std::uint8_t {
    Bone,
    Slot,
    IkConstraint,
    TransformConstraint,
    PathConstraint,
    PhysicsConstraint
};

// The kind of target a property belongs to.
PLAYDOCK_API TargetKind targetKindOf(Property property);
// True for the properties that switch at a key rather than blend (IK bend direction,
// compress and stretch).
PLAYDOCK_API bool isDiscreteProperty(Property property);

// Keys of one or more values of a bone (rotate, translate, scale, shear), of a slot's
// colour or of a constraint's mixes and settings. values and curves hold one entry per property per
// key, key after key; the curve of the last key is not used. Rotations are unwrapped so that plain
// interpolation takes the way the editor shows.
struct PLAYDOCK_API ValueTimeline {
    // An index in the list targetKindOf() names; for physics settings -1 keys every
    // constraint whose setting is global.
    int target = 0;
    std::vector<Property> properties;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<Curve> curves;
    bool isBoneTimeline() const;
    TargetKind targetKind() const;
};

// Attachment switches of a slot; an empty name hides the slot.
struct PLAYDOCK_API AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::optional<std::string>> names;
};

// Vertex offsets of a mesh-like attachment per key: a key moves the positions from
// `offsets[key]` on by its `deltas` (the rest stay), unweighted positions and weighted
// per-bone positions alike. The curves go from 0 to 1 and give the share of the way to
// the next key.
struct PLAYDOCK_API DeformTimeline {
    int slot = 0;
    int attachment = 0;  // index into SkeletonModel::attachments
    std::vector<float> times;
    std::vector<int> offsets;
    std::vector<std::vector<float>> deltas;
    std::vector<Curve> curves;
};

// How a sequence key plays the frames from its index on, one per `delay` seconds.
enum class SequenceMode : std::uint8_t {
    Hold,
    Once,
    Loop,
    Pingpong,
    OnceReverse,
    LoopReverse,
    PingpongReverse
};

// The frame keys of an attachment's image sequence (the attachment, or linked meshes that
// take its keys, shown on the slot).
struct PLAYDOCK_API SequenceTimeline {
    int slot = 0;
    int attachment = 0;
    std::vector<float> times;
    std::vector<SequenceMode> modes;
    std::vector<int> indices;
    std::vector<float> delays;
};

// The frame of a sequence of `count` frames a key shows `elapsed` seconds after its time.
PLAYDOCK_API int sequenceFrame(SequenceMode mode, int index, float delay, float elapsed, int count);

// Inherit mode switches of a bone: from a key's time on, the bone takes its mode.
struct PLAYDOCK_API InheritTimeline {
    int bone = 0;
    std::vector<float> times;
    std::vector<Inherit> modes;
};

// Keys at which a physics constraint's spring (-1: every constraint's) starts afresh.
struct PLAYDOCK_API PhysicsResetTimeline {
    int constraint = -1;
    std::vector<float> times;
};

// Draw orders per key: slot indices from back to front; empty for the setup order.
struct PLAYDOCK_API DrawOrderTimeline {
    std::vector<float> times;
    std::vector<std::vector<int>> orders;
};

// An event fired at a time, with the values of this firing.
struct PLAYDOCK_API EventKey {
    float time = 0;
    int event = 0;  // index into SkeletonModel::events
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    float volume = 1;
    float balance = 0;
};

struct PLAYDOCK_API Animation {
    std::string name;
    // The last key time.
    float duration = 0;
    std::vector<ValueTimeline> values;
    std::vector<AttachmentTimeline> attachments;
    std::vector<DeformTimeline> deforms;
    std::vector<SequenceTimeline> sequences;
    std::vector<InheritTimeline> inherits;
    std::vector<PhysicsResetTimeline> physicsResets;
    std::optional<DrawOrderTimeline> drawOrder;
    std::vector<EventKey> events;  // by time
};

struct PLAYDOCK_API SkeletonModel {
    std::string hash;
    std::string version;
    float x = 0, y = 0, width = 0, height = 0;
    // The size the skeleton was drawn at, which physics settings are relative to.
    float referenceScale = 100;
    std::string imagesPath;
    float fps = 30;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<Attachment> attachments;
    // The default skin, if any, comes first.
    std::vector<Skin> skins;
    std::vector<IkConstraintData> ikConstraints;
    std::vector<TransformConstraintData> transformConstraints;
    std::vector<PathConstraintData> pathConstraints;
    std::vector<PhysicsConstraintData> physicsConstraints;
    std::vector<EventData> events;
    std::vector<Animation> animations;

    // Index of a named item; -1 when there is none.
    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    int findSkin(std::string_view name) const;
    int findEvent(std::string_view name) const;
    int findAnimation(std::string_view name) const;
    // The attachment of a slot by name in a skin (-1 for none), else in the default skin;
    // -1 when neither has one.
    int findAttachment(int skin, int slot, std::string_view name) const;
    // The default skin's index, or -1.
    int defaultSkin() const;
};

// The value of a curve at a share of the time between two keys with values v0 and v1.
PLAYDOCK_API float curveValue(const Curve& curve, float share, float v0, float v1);

}  // namespace engine::skeleton
