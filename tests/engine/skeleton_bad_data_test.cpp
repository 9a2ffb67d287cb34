// Hostile skeleton data and atlases: truncated, wrong counts, indices out of range,
// cycles in the bone tree, huge sizes and bad numbers all fail with a message that says
// what is wrong, and never crash (the sanitizer builds run these too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/SkeletonData.h"
#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonReader.h"
#include "media_test_util.h"
#include "skeleton_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engine::skeleton::readBinarySkeleton;
using engine::skeleton::readJsonSkeleton;

// A JSON skeleton of two bones and a mesh slot, with extra members spliced in.
std::string meshSkeleton(const std::string& mesh, const std::string& animations = "{}") {
    // The mesh becomes attachment "m" of slot "s" in the default skin, and both arguments are
    // pasted in as raw JSON, so they must be complete values. "arm" is bone 1, the index used in
    // weighted vertices.
    return R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
               "slots": [{"name": "s", "bone": "arm", "attachment": "m"}],
               "skins": {"default": {"s": {"m": )" +
           mesh + R"(}}}, "animations": )" + animations + "}";
}

// Three vertices: six texture coordinates and six position numbers. Equal counts mean plain x, y
// pairs; a different count means weighted vertices, which list bones first.
const std::string kMesh =
    R"({"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
        "vertices": [0, 0, 10, 0, 10, 10]})";

// Each case breaks one thing, and the reader must return no model and name that thing in its
// message.
TEST(SkeletonBadDataTest, BadJsonFailsWithAReason) {
    struct Case {
        const char* name;
        std::string json;
        // A part of the expected message. Matching only a part leaves the rest of the wording free
        // to change.
        const char* reason;
    };
    // Weighted vertices read as a bone count, then bone, x, y and weight for each. So [1, 7, 0, 0,
    // 1] asks for bone 7 of two, and [2, 1, 0, 0, 1] promises two bones but holds one. Deform keys
    // count single numbers: offset 4 plus 3 values reaches 7, past the mesh's 6. The draw order
    // has one slot, so moving it by 1 leaves the list. 70000 does not fit 16 bits, and 1e300 does
    // not fit a float.
    const Case cases[] = {
        {"a parent listed after its child",
         R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
         "is not listed before it"},
        {"a bone its own parent", R"({"bones": [{"name": "a", "parent": "a"}]})",
         "is not listed before it"},
        {"two bones of one name", R"({"bones": [{"name": "a"}, {"name": "a"}]})", "two bones"},
        {"a slot on an unknown bone", R"({"slots": [{"name": "s", "bone": "x"}]})", "unknown bone"},
        {"a triangle past the vertices",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3],
                          "vertices": [0, 0, 10, 0, 10, 10]})"),
         "a triangle uses vertex 3"},
        {"a triangle index past 16 bits",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0], "triangles": [70000],
                          "vertices": [0, 0]})"),
         "out of range"},
        {"an odd texture coordinate list",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0, 1], "triangles": [],
                          "vertices": [0, 0]})"),
         "odd number"},
        {"a weight on an unknown bone",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0], "triangles": [],
                          "vertices": [1, 7, 0, 0, 1]})"),
         "names bone 7"},
        {"weights that end early",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0, 1, 1], "triangles": [],
                          "vertices": [2, 1, 0, 0, 1]})"),
         "end early"},
        {"a huge bone count in the weights",
         meshSkeleton(R"({"type": "mesh", "uvs": [0, 0], "triangles": [],
                          "vertices": [60000, 1, 0, 0, 1]})"),
         "end early"},
        {"deform keys past the vertices",
         meshSkeleton(kMesh, R"({"a": {"deform": {"default": {"s": {"m": [
                                 {"offset": 4, "vertices": [1, 2, 3]}]}}}}})"),
         "reach past"},
        {"a negative deform offset",
         meshSkeleton(kMesh, R"({"a": {"deform": {"default": {"s": {"m": [
                                 {"offset": -2, "vertices": [1]}]}}}}})"),
         "reach past"},
        {"a draw order key out of the order",
         meshSkeleton(kMesh,
                      R"({"a": {"drawOrder": [{"offsets": [{"slot": "s", "offset": 1}]}]}})"),
         "out of the order"},
        {"keys out of order",
         meshSkeleton(kMesh,
                      R"({"a": {"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}}})"),
         "in order"},
        {"a timeline of an unknown bone",
         meshSkeleton(kMesh, R"({"a": {"bones": {"leg": {"rotate": []}}}})"), "unknown bone"},
        {"an unknown event", meshSkeleton(kMesh, R"({"a": {"events": [{"name": "boom"}]}})"),
         "unknown event"},
        {"a number too large for a float", R"({"bones": [{"name": "a", "x": 1e300}]})",
         "is not a number"},
        {"a colour that is not hexadecimal",
         R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "zz00zz00"}]})",
         "not hexadecimal"},
        {"an unknown attachment type", meshSkeleton(R"({"type": "sphere"})"),
         "unknown attachment type"},
        {"a linked mesh without its parent",
         meshSkeleton(R"({"type": "linkedmesh", "parent": "nothing"})"), "parent mesh"},
        {"an unknown curve", meshSkeleton(kMesh, R"({"a": {"bones": {"arm": {"rotate": [
                                 {"time": 0, "curve": "wobbly"}, {"time": 1}]}}}})"),
         "unknown curve"},
        {"a curve list too short", meshSkeleton(kMesh, R"({"a": {"bones": {"arm": {"rotate": [
                                 {"time": 0, "curve": [0.5]}, {"time": 1}]}}}})"),
         "too short"},
        {"not JSON", "{\"bones\": [", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readJsonSkeleton(c.json);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // The unchanged skeleton must load. Otherwise the cases built on it could fail for a reason
    // they share.
    EXPECT_NE(readJsonSkeleton(meshSkeleton(kMesh)).model, nullptr) << "the base is sound";
}

// The start of binary data: hash "h", version 3.8.99, zero bounds, no extras, no strings.
Bytes binaryHeader() {
    // A string is stored as its length plus one and then its characters: 2 for "h", 7 for the six
    // characters of "3.8.99".
    Bytes bytes = {2, 'h', 7, '3', '.', '8', '.', '9', '9'};
    // The bounds are four 4-byte floats, hence 16 bytes.
    bytes.insert(bytes.end(), 16, 0);
    // The flag for extras and the string count, both zero. The bone count comes next, so callers
    // append it first.
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

// A bone in binary form: name, parent (for all but the first), eight zero numbers,
// normal inherit mode, not skin-bound.
void appendBone(Bytes& bytes, char name, int parent) {
    // Only one-character names fit here, since the length byte is fixed at 2.
    bytes.insert(bytes.end(), {2, static_cast<std::uint8_t>(name)});
    // The first bone in the data has no parent field at all. Pass -1 for it, because writing an
    // index would shift all the bytes that follow.
    if (parent >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(parent));
    }
    // Eight 4-byte floats, all zero.
    bytes.insert(bytes.end(), 32, 0);
    bytes.insert(bytes.end(), {0, 0});
}

TEST(SkeletonBadDataTest, BadBinaryFailsWithAReason) {
    Bytes hugeCount = binaryHeader();
    // Counts are stored seven bits to a byte, lowest first, with the top bit set when more follow.
    // These five bytes give 2147483647, the largest 32-bit signed value, which has to be refused
    // before memory is reserved for that many bones.
    hugeCount.insert(hugeCount.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0x07});
    Bytes cycle = binaryHeader();
    cycle.push_back(2);
    appendBone(cycle, 'a', -1);
    // Bone "b" has index 1 and names 1 as its parent. Only bones already read may be parents, so 0
    // is the one valid index here, and that order rule is what rules out cycles.
    appendBone(cycle, 'b', 1);
    Bytes slotBone = binaryHeader();
    slotBone.push_back(1);
    appendBone(slotBone, 'a', -1);
    // One slot named "s" on bone 5, while the data has only bone 0.
    slotBone.insert(slotBone.end(), {1, 2, 's', 5});
    Bytes hugeString = binaryHeader();
    // Drops the zero string count so that a count of 1 can take its place. The length after it
    // decodes to 33554431, and no characters follow.
    hugeString.resize(hugeString.size() - 1);
    hugeString.insert(hugeString.end(), {1, 0xFF, 0xFF, 0xFF, 0x0F});
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"a bone count larger than the data", hugeCount, "larger than the data"},
        {"a bone its own parent", cycle, "a parent bone index 1 is out of range"},
        {"a slot on an unknown bone", slotBone, "a slot's bone index 5 is out of range"},
        {"a string longer than the data", hugeString, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBinarySkeleton(c.bytes);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

// Version 4.0 binary data of one bone and one animation whose slot, bone and constraint
// timelines are `timelines`; no attachment timelines, draw order or events follow.
Bytes newerAnimation(const Bytes& timelines) {
    // From 4.0 on the hash is eight plain bytes, not a string as in the 3.8 header.
    Bytes bytes(8, 0);
    bytes.insert(bytes.end(), {7, '4', '.', '0', '.', '6', '4'});
    bytes.insert(bytes.end(), 16, 0);
    // No extras, no strings, one bone.
    bytes.insert(bytes.end(), {0, 0, 1});
    appendBone(bytes, 'a', -1);
    // The seven zeros are empty lists between the bones and the animations: slots, IK, transform
    // and path constraints, default skin, other skins and events. Then comes one animation named
    // "x".
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 0, 1, 2, 'x', 1});
    bytes.insert(bytes.end(), timelines.begin(), timelines.end());
    // Closes the animation after whatever the caller passed. Timelines that end too early
    // therefore make the reader run into these bytes.
    bytes.insert(bytes.end(), {0, 0, 0});
    return bytes;
}

TEST(SkeletonBadDataTest, BadNewerBinaryTimelinesFailWithAReason) {
    // Keys of a rotation timeline of the bone: no slot timelines, one bone with one
    // timeline of type 0, then the key count, Bézier count and keys.
    const auto rotation = [](const Bytes& keys) {
        // In order: no slot timelines, one bone, its index 0, one timeline, type 0.
        Bytes bytes = {0, 1, 0, 1, 0};
        bytes.insert(bytes.end(), keys.begin(), keys.end());
        // No IK, transform or path timelines follow the bone's.
        bytes.insert(bytes.end(), {0, 0, 0});
        return bytes;
    };
    // Floats are big-endian here: 0x3F800000 is 1.
    const Bytes one = {0x3F, 0x80, 0, 0};
    const Bytes zero = {0, 0, 0, 0};
    const auto keys = [&](std::initializer_list<Bytes> parts) {
        Bytes bytes;
        for (const Bytes& part : parts) {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Key data starts with the key count and Bézier count, then time and value of the first key;
    // each later key adds time, value and a curve byte. {2, 0}, one, zero, zero, zero, {0} thus
    // puts a key at 1 s before one at 0 s. Curve byte 2 announces four floats, 16 bytes, but only
    // 10 bytes are left. The last case has both a missing slot and an unknown type; its message
    // shows that the index is checked first.
    const Case cases[] = {
        {"an unknown bone timeline", newerAnimation({0, 1, 0, 1, 10, 1, 0}),
         "unknown bone timeline type 10"},
        {"a timeline without keys", newerAnimation(rotation({0, 0})), "has no keys"},
        {"a key count larger than the data",
         newerAnimation(rotation({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0})), "larger than the data"},
        {"an unknown curve", newerAnimation(rotation(keys({{2, 0}, zero, zero, one, zero, {7}}))),
         "unknown curve type"},
        {"keys out of order", newerAnimation(rotation(keys({{2, 0}, one, zero, zero, zero, {0}}))),
         "in order"},
        {"a Bézier cut short",
         newerAnimation(rotation(keys({{2, 1}, zero, zero, one, zero, {2}, zero}))), "ends early"},
        {"keys of a constraint that does not exist", newerAnimation({0, 0, 1, 0, 1, 0, 0, 0, 0}),
         "an IK constraint index 0 is out of range"},
        {"an unknown slot timeline on a missing slot", newerAnimation({1, 0, 1, 9}),
         "a timeline's slot index 0 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBinarySkeleton(c.bytes);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    // The same layout with keys at 0 s and 1 s and a known curve byte. It must load, so the
    // failures above come from the changed bytes.
    const auto sound =
        readBinarySkeleton(newerAnimation(rotation(keys({{2, 0}, zero, zero, one, one, {1}}))));
    ASSERT_NE(sound.model, nullptr) << sound.error;
    // The duration is taken from the time of the last key.
    EXPECT_EQ(sound.model->animations[0].duration, 1) << "the base is sound";
}

// Joins byte lists.
Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// The start of 4.2 binary data: zero hash, the version, zero bounds and reference scale,
// no extras, the string "a", one bone.
Bytes header42() {
    Bytes bytes(8, 0);
    bytes.insert(bytes.end(), {7, '4', '.', '2', '.', '4', '3'});
    // Five floats: the four bounds and the reference scale that 4.2 adds after them.
    bytes.insert(bytes.end(), 20, 0);
    // No extras, one string "a" for attachments to refer to, and a bone count of one.
    bytes.insert(bytes.end(), {0, 1, 2, 'a', 1});
    appendBone(bytes, 'b', -1);
    return bytes;
}

// A 4.2 physics constraint on bone 0 with no settings given, `fps` steps per second and
// zero spring numbers.
Bytes physics42(std::uint8_t fps) {
    // The rate is a single byte, which the reader turns into a step length: 60 gives 1/60 s. Zero
    // has no such length and must be refused.
    Bytes bytes = {2, 'p', 0, 0, 0, fps};
    // Five floats of spring numbers, all zero.
    bytes.insert(bytes.end(), 20, 0);
    bytes.push_back(0);
    return bytes;
}

// 4.2 data of one bone, one physics constraint (`physics`) and one animation whose
// slot, bone, constraint and physics timelines are `timelines`.
Bytes animation42(const Bytes& timelines, const Bytes& physics = physics42(60)) {
    // The first list holds no slots and no IK, transform or path constraints, then a physics count
    // of 1. The second holds no skins or events and opens the animation "x". The closing zeros
    // stand for no attachment timelines, draw order or events.
    return joined(
        {header42(), {0, 0, 0, 0, 1}, physics, {0, 0, 0, 1, 2, 'x', 1}, timelines, {0, 0, 0}});
}

// One slot on bone 0: white, no dark colour, no attachment, normal blending.
const Bytes kSlot42 = {1, 2, 's', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};

// 4.2 data of one bone and a slot whose default skin holds the attachment "a" of
// `attachment`'s bytes.
Bytes attachment42(const Bytes& attachment) {
    // After the slot come four empty constraint lists. The default skin then has one slot, index
    // 0, with one attachment whose name is string 1. String references count from 1, since 0 means
    // none. The last zeros are no further skins, events or animations.
    return joined({header42(), kSlot42, {0, 0, 0, 0}, {1, 0, 1, 1}, attachment, {0, 0, 0}});
}

TEST(SkeletonBadData42Test, PhysicsAndInheritKeysAreRead) {
    // Big-endian floats again: 0x3F000000 is 0.5, 0x40000000 is 2 and 0x40400000 is 3.
    const Bytes half = {0x3F, 0, 0, 0};
    const Bytes two = {0x40, 0, 0, 0};
    const Bytes three = {0x40, 0x40, 0, 0};
    const Bytes zero(4, 0);
    // Bone 0's inherit keys (type 10) at 0.5 and 2; reset keys of every constraint at 3
    // and wind keys (type 5) of constraint 0 with a linear curve between them.
    const auto keys = [&](std::uint8_t inherit, std::uint8_t constraint, std::uint8_t type) {
        // The bone part opens with no slot timelines, bone 0, one timeline of type 10 and two
        // keys. The physics part opens with no IK, transform or path timelines and two groups:
        // constraint index 0 with one reset key (type 8), then the given constraint with two keys
        // of the given type. The three parameters are the bytes that the failing cases change.
        return joined({{0, 1, 0, 1, 10, 2},
                       half,
                       {1},
                       two,
                       {inherit},
                       {0, 0, 0, 2, 0, 1, 8, 1},
                       three,
                       {constraint, 1, type, 2, 0},
                       zero,
                       zero,
                       half,
                       two,
                       {0}});
    };
    const auto sound = readBinarySkeleton(animation42(keys(0, 1, 5)));
    ASSERT_NE(sound.model, nullptr) << sound.error;
    const auto& animation = sound.model->animations[0];
    // Inherit keys end at 2 s and wind keys at 0.5 s, so a duration of 3 shows that reset keys
    // count as well.
    EXPECT_EQ(animation.duration, 3) << "the reset key is the last";
    ASSERT_EQ(animation.inherits.size(), 1u);
    EXPECT_EQ(animation.inherits[0].times, (std::vector<float>{0.5f, 2}));
    // The mode bytes 1 and 0 read as OnlyTranslation and Normal.
    EXPECT_EQ(animation.inherits[0].modes,
              (std::vector<engine::skeleton::Inherit>{engine::skeleton::Inherit::OnlyTranslation,
                                                      engine::skeleton::Inherit::Normal}));
    ASSERT_EQ(animation.physicsResets.size(), 1u);
    // Physics indices in the data are one higher than in the model: 0 becomes -1, meaning all
    // constraints, and 1 becomes constraint 0.
    EXPECT_EQ(animation.physicsResets[0].constraint, -1) << "index 0: every constraint";
    EXPECT_EQ(animation.physicsResets[0].times, std::vector<float>{3});
    // Only the wind timeline is here. Inherit and reset keys have no curve to blend along and are
    // kept in lists of their own.
    ASSERT_EQ(animation.values.size(), 1u);
    EXPECT_EQ(animation.values[0].target, 0);
    EXPECT_EQ(animation.values[0].properties,
              std::vector<engine::skeleton::Property>{engine::skeleton::Property::PhysicsWind});
    EXPECT_EQ(animation.values[0].values, (std::vector<float>{0, 2}));
    ASSERT_EQ(sound.model->physicsConstraints.size(), 1u);
    EXPECT_FLOAT_EQ(sound.model->physicsConstraints[0].step, 1.0f / 60);

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // Each case changes one argument of the sound data. Index 2 fails because the data has one
    // constraint and indices count from 1, so 1 is the highest that fits.
    const Case cases[] = {
        {"an unknown inherit mode", animation42(keys(5, 1, 5)), "unknown inherit mode"},
        {"keys of a physics constraint that does not exist", animation42(keys(0, 2, 5)),
         "a physics constraint index 2 is out of range"},
        {"an unknown physics timeline", animation42(keys(0, 1, 3)),
         "unknown physics timeline type 3"},
        {"no steps per second", animation42(keys(0, 1, 5), physics42(0)), "no steps per second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBinarySkeleton(c.bytes);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

// 4.2 JSON of one bone with a physics constraint `physics` and the animation "a" of
// `timelines`.
std::string json42(const std::string& timelines,
                   const std::string& physics = R"({"name": "p", "bone": "root"})") {
    // `timelines` is the complete JSON object of animation "a". Replacing `physics` changes the
    // constraint alone, which is what the cases about rate, mass and bone do.
    return R"({"skeleton": {"spine": "4.2.43"}, "bones": [{"name": "root"}], "physics": [)" +
           physics + R"(], "animations": {"a": )" + timelines + "}}";
}

TEST(SkeletonBadData42Test, JsonPhysicsAndInheritKeysAreRead) {
    // The second inherit key names no mode and must read as Normal. The empty constraint name
    // plays the part that index 0 has in binary data.
    const auto sound = readJsonSkeleton(json42(R"({
        "bones": {"root": {"inherit": [{"time": 1, "inherit": "noScale"}, {"time": 2}]}},
        "physics": {"": {"wind": [{"time": 0, "value": 1}]}, "p": {"reset": [{"time": 3}]}}})"));
    ASSERT_NE(sound.model, nullptr) << sound.error;
    const auto& animation = sound.model->animations[0];
    EXPECT_EQ(animation.duration, 3) << "the reset key is the last";
    ASSERT_EQ(animation.inherits.size(), 1u);
    EXPECT_EQ(animation.inherits[0].modes,
              (std::vector<engine::skeleton::Inherit>{engine::skeleton::Inherit::NoScale,
                                                      engine::skeleton::Inherit::Normal}));
    ASSERT_EQ(animation.physicsResets.size(), 1u);
    EXPECT_EQ(animation.physicsResets[0].constraint, 0);
    ASSERT_EQ(animation.values.size(), 1u);
    // -1 is the same value the binary reader gives for index 0, so both formats lead to one model.
    EXPECT_EQ(animation.values[0].target, -1) << "\"\": the skeleton-wide keys";
    EXPECT_EQ(animation.values[0].values, std::vector<float>{1});

    struct Case {
        const char* name;
        std::string json;
        const char* reason;
    };
    // Names are looked up while the keys are read, so an unknown bone, constraint, timeline or
    // mode is quoted in the message. The last case writes its own skeleton, because json42 has no
    // place for skins.
    const Case cases[] = {
        {"an unknown inherit mode",
         json42(R"({"bones": {"root": {"inherit": [{"inherit": "wobbly"}]}}})"),
         "unknown transform mode \"wobbly\""},
        {"keys of an unknown physics constraint",
         json42(R"({"physics": {"q": {"wind": [{"time": 0}]}}})"),
         "unknown physics constraint \"q\""},
        {"an unknown physics timeline", json42(R"({"physics": {"p": {"spin": [{"time": 0}]}}})"),
         "unknown timeline \"spin\""},
        {"physics keys not in a list", json42(R"({"physics": {"p": {"wind": 4}}})"), "not a list"},
        {"a physics constraint on an unknown bone", json42("{}", R"({"name": "p", "bone": "x"})"),
         "unknown bone \"x\""},
        {"no steps per second", json42("{}", R"({"name": "p", "bone": "root", "fps": 0})"),
         "no steps per second"},
        {"no mass", json42("{}", R"({"name": "p", "bone": "root", "mass": 0})"), "mass is 0"},
        {"a skin of an unknown physics constraint",
         R"({"bones": [{"name": "root"}], "skins": [{"name": "s", "physics": ["q"]}]})",
         "\"physics\" names something unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readJsonSkeleton(c.json);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(SkeletonBadData42Test, BadAttachmentsFailWithAReason) {
    // A mesh (type 2) of three vertices at the origin with uvs, hull and corners given.
    const auto mesh = [](std::uint8_t hull, const Bytes& corners) {
        // After type, hull and vertex count come 24 bytes of positions and 24 of texture
        // coordinates, two floats for each of three vertices. The number of corners is not stored:
        // it follows from the hull as (2 * vertices - hull - 2) * 3, which is 3 for a hull of 3.
        return joined({{2, hull, 3}, Bytes(24, 0), Bytes(24, 0), corners});
    };
    const auto sound = readBinarySkeleton(attachment42(mesh(3, {0, 1, 2})));
    ASSERT_NE(sound.model, nullptr) << sound.error;
    const auto& triangle = sound.model->attachments[0];
    EXPECT_EQ(triangle.triangles, (std::vector<std::uint16_t>{0, 1, 2}));
    // The hull length counts coordinates, not vertices: 3 vertices make 6.
    EXPECT_EQ(triangle.hullLength, 6);
    EXPECT_EQ(triangle.color, engine::skeleton::Color{}) << "no colour flag: white";

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // For three vertices, a hull of 9 makes the corner count negative. A hull of 4 gives exactly 0
    // corners, so it passes that test and needs its own check against the vertex count. The bytes
    // 0x80, 0x80, 0x04 decode to 65536, one past what 16 bits hold; it must be refused before it
    // is narrowed, or it would turn into vertex 0. In the last case the rotate mode sits in bits 3
    // and 4 of the flags, so 0x18 gives 3.
    const Case cases[] = {
        {"a hull larger than the mesh", attachment42(mesh(9, {})), "does not fit"},
        {"a hull longer than the vertices", attachment42(mesh(4, {})), "hull is longer"},
        {"a corner past the vertices", attachment42(mesh(3, {0, 1, 3})), "uses vertex 3 of 3"},
        {"a corner past 16 bits", attachment42(mesh(3, {0, 1, 0x80, 0x80, 0x04})),
         "a mesh vertex index 65536 is out of range"},
        {"corners cut short", attachment42(mesh(3, {0, 1})), "ends early"},
        {"a linked mesh of an unknown skin", attachment42({3, 4, 1}), "linked mesh is unknown"},
        {"an unknown attachment type", attachment42({7}), "unknown attachment type 7"},
        {"an unknown rotate mode",
         joined({header42(), kSlot42, {0, 0, 1, 2, 'p', 0, 0, 0, 0, 0x18}}),
         "unknown rotate mode 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBinarySkeleton(c.bytes);
        EXPECT_EQ(result.model, nullptr);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(SkeletonBadDataTest, EveryTruncationOfRealBinaryDataFails) {
    // The list covers the older and newer binary layouts, with constraints and physics, so cuts
    // fall inside many kinds of record.
    for (const char* name : {"arm.skel", "arm-v4.skel", "arm-v41.skel", "arm-v42.skel",
                             "constraints-v42.skel", "physics-v42.skel"}) {
        SCOPED_TRACE(name);
        const std::string file = media_test::readFile(skeleton_test::dataFile(name));
        const Bytes whole(file.begin(), file.end());
        // The whole file must load first; otherwise a failing prefix would prove nothing.
        ASSERT_NE(readBinarySkeleton(whole).model, nullptr);
        // Runs from an empty input up to one byte short of the whole. All of these must fail, so
        // the reader may not accept data whose last fields are absent.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const auto result = readBinarySkeleton(part);
            // Stops at the first bad length and prints it, which is the offset to look at.
            ASSERT_EQ(result.model, nullptr) << length;
            ASSERT_FALSE(result.error.empty()) << length;
        }
        Bytes flipped = whole;
        // Inverts one byte at a time and reads the rest unchanged. Some of these inputs may still
        // be valid, so the result is not checked; the reader only has to return.
        for (std::size_t at = 0; at < flipped.size(); ++at) {
            flipped[at] ^= 0xFF;
            readBinarySkeleton(flipped);
            // A second XOR with the same mask restores the byte, so damage never adds up from one
            // round to the next.
            flipped[at] ^= 0xFF;
        }
    }
}

TEST(SkeletonBadDataTest, BadAtlasesFailWithAReason) {
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "\n\n", "names no page"},
        {"a bad number", "p.png\nr\n  xy: a, 2\n", "line 3: \"xy\" has the bad number \"a\""},
        {"too few numbers", "p.png\nr\n  size: 5\n", "needs 2 numbers"},
        {"a huge number", "p.png\nr\n  xy: 99999999999, 0\n", "bad number"},
        {"a negative size", "p.png\nr\n  size: -3, 4\n", "negative size"},
        {"an odd rotation", "p.png\nr\n  rotate: 45\n", "unsupported rotation"},
        {"a page above the folder", "../secret.png\n", "outside the atlas folder"},
        {"a page deeper up", "images/../../secret.png\n", "outside the atlas folder"},
        {"an absolute page", "/etc/secret.png\n", "outside the atlas folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The text is parsed directly and no page image is written, so these failures cannot come
        // from loading a picture.
        EXPECT_EQ(engine::skeleton::Atlas::parse(c.text, error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SkeletonBadDataTest, RegionsMustExistAndFitTheirPage) {
    const media_test::ScratchFolder folder;
    ASSERT_TRUE(
        media_test::solidImage(8, 8, engine::Color4B::WHITE).saveToPNG(folder.file("p.png")));
    // The attachment gives no path of its own, so its name "r" is also the region looked up in the
    // atlas.
    const std::string skeleton = R"({"bones": [{"name": "root"}],
        "slots": [{"name": "s", "bone": "root", "attachment": "r"}],
        "skins": {"default": {"s": {"r": {"width": 8, "height": 8}}}}})";
    struct Case {
        const char* name;
        const char* atlas;
        const char* reason;
    };
    // The page is 8 by 8. A region at 4 that is 8 wide ends at 12. A turned region swaps its sides
    // on the page, so 4 by 12 covers 12 by 4 and sticks out to the right.
    const Case cases[] = {
        {"a region past its page", "p.png\nr\n  xy: 4, 4\n  size: 8, 8\n", "lies outside its page"},
        {"a turned region past its page", "p.png\nr\n  xy: 0, 0\n  size: 4, 12\n  rotate: true\n",
         "lies outside its page"},
        {"no region for the attachment", "p.png\nother\n  xy: 0, 0\n  size: 8, 8\n",
         "has no region \"r\""},
        {"a missing page image", "missing.png\nr\n  xy: 0, 0\n  size: 8, 8\n",
         "cannot load the page image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // write() puts the case's text in p.atlas and returns the path to load, so each round
        // replaces the atlas of the one before. The page image beside it stays the same.
        EXPECT_EQ(engine::SkeletonData::createWithJsonData(
                      skeleton, folder.write("p.atlas", c.atlas), 1, &error),
                  nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // A region that covers the page exactly must be accepted: 0 + 8 equals the page size and does
    // not pass it.
    EXPECT_NE(
        engine::SkeletonData::createWithJsonData(
            skeleton, folder.write("p.atlas", "p.png\nr\n  xy: 0, 0\n  size: 8, 8\n"), 1, &error),
        nullptr)
        << error;
}

}  // namespace
