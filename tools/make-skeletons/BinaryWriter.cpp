// The binary skeleton writer: the body first, collecting the strings it refers to, then
// the header and the string table in front of it. Models read from version 4.0, 4.1 or 4.2
// data are written in that version's layout, all others in the 3.8 layout.
#include "BinaryWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <string>

namespace makeskeletons {

namespace {

using namespace engine::skeleton;

// The colour the editor shows bones and outlines in, written where the model keeps none.
constexpr std::uint32_t kEditorColor = 0x9B9B9BFFu;

// The type codes of attachments.
enum AttachmentCode : unsigned {
    // The numbering from 0 to 6 is part of the format: older layouts write it as a whole byte, and
    // the 4.2 layout puts it in the lowest three bits of the flag byte, which leaves 8 and up free
    // for flags. Inserting or reordering entries would change the files. The linked mesh entry
    // holds place 3, so that paths stay at 4.
    kRegionCode,
    kBoundingBoxCode,
    kMeshCode,
    kLinkedMeshCode,
    kPathCode,
    kPointCode,
    kClippingCode
};

// The 4.2 codes of bone inherit keys and of physics reset keys.
constexpr std::uint8_t kInheritCode = 10;
// Shares one code space with physicsTimelineCode, whose results must not collide with it, since a
// physics timeline starts with either kind of code.
constexpr std::uint8_t kPhysicsResetCode = 8;

// Bytes written in order, big-endian.
class ByteWriter {
public:
    void byte(std::uint8_t value) { bytes_.push_back(value); }
    void boolean(bool value) { byte(value ? 1 : 0); }
    void int32(std::uint32_t value) {
        // The highest byte goes first: 0x12345678 becomes 12 34 56 78. The cast keeps the low
        // eight bits of each shifted value.
        for (int shift = 24; shift >= 0; shift -= 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }
    // The float's bit pattern is written unchanged, so 1.0 becomes 3F 80 00 00 and no precision is
    // lost.
    void number(float value) { int32(std::bit_cast<std::uint32_t>(value)); }
    // A variable-length integer, zig-zag coded when it may be negative.
    void varint(int value, bool positive = true) {
        // Working on unsigned bits makes the right shifts below bring in zeros, so the loop ends
        // for negative values too. Without zig-zag coding a negative number takes five bytes: -1
        // becomes FF FF FF FF 0F.
        auto bits = static_cast<std::uint32_t>(value);
        if (!positive) {
            // The arithmetic shift gives 0 for positive values and all ones for negative ones, so
            // 0, -1, 1, -2 become 0, 1, 2, 3 and small negative numbers stay short. The reader
            // must know which integers are coded this way, as the bytes carry no sign of it.
            bits = (bits << 1) ^ static_cast<std::uint32_t>(value >> 31);
        }
        // Seven bits go out per byte, lowest group first, and the top bit says that more follow.
        // For example 300 becomes AC 02, while anything up to 127 is a single byte.
        while (bits >= 0x80) {
            byte(static_cast<std::uint8_t>((bits & 0x7F) | 0x80));
            bits >>= 7;
        }
        byte(static_cast<std::uint8_t>(bits));
    }
    // Counts are narrowed to int, so a list must have fewer than 2^31 entries.
    void size(std::size_t value) { varint(static_cast<int>(value)); }
    void string(const std::optional<std::string>& text) {
        // Absent and empty text stay distinct: an absent string is the single byte 0, an empty one
        // is length 1 with no bytes after it, and "ab" is 3, 61, 62.
        if (!text) {
            varint(0);
            return;
        }
        // The length is the number of bytes plus one, not a number of characters, and no
        // terminator follows the text.
        size(text->size() + 1);
        bytes_.insert(bytes_.end(), text->begin(), text->end());
    }
    void append(const std::vector<std::uint8_t>& other) {
        bytes_.insert(bytes_.end(), other.begin(), other.end());
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A colour as 32-bit RGBA.
std::uint32_t rgba(const Color& color) {
    // Clamping comes before scaling so that a channel out of range cannot spill into its
    // neighbour's bits. Rounding is to the nearest step, so 0.5 gives 128 and opaque red comes out
    // as FF0000FF.
    const auto channel = [](float value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    return channel(color.r) << 24 | channel(color.g) << 16 | channel(color.b) << 8 |
           channel(color.a);
}

// The eight bytes of a hash given as sixteen hexadecimal digits; zero for any other text.
std::uint64_t hashBits(const std::string& hash) {
    // Checking length and digits first means the conversion below cannot throw, and sixteen digits
    // fit 64 bits exactly. Uppercase digits do not pass, so such a hash gives zero as well.
    if (hash.size() != 16 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return 0;
    }
    return std::stoull(hash, nullptr, 16);
}

// Serialises one model once. The section methods append to body_ in file order, while stringRef
// gathers shared strings on the side, and write() finally joins header, table and body. The three
// layout switches set by the constructor steer nearly every method. Since body_ and strings_ only
// grow, a second write() on the same object would append the sections again, so make a new Writer
// for each output.
class Writer {
public:
    // The switches build on each other: a version starting "4.2." sets newer_, packed_ and
    // sequences_, "4.1." sets newer_ and sequences_, "4.0." sets newer_ alone, and any version not
    // starting with "4." leaves all three off and gets the 3.8 layout.
    Writer(const SkeletonModel& model, bool nonessential)
        : model_(model),
          newer_(model.version.starts_with("4.")),
          packed_(model.version.starts_with("4.2.")),
          sequences_(model.version.starts_with("4.1.") || packed_),
          nonessential_(nonessential) {
        // Rejects versions such as "4.3.0", which begin with "4." but match no known layout. The
        // dot after the minor number matters: a bare "4.2" is refused too.
        if (newer_ && !model.version.starts_with("4.0.") && !sequences_) {
            throw WriteError("version " + model.version + " has no binary form here");
        }
        // Several section methods write editor fields by testing nonessential_ alone, or inside
        // branches for the 4.2 layout, so this check keeps those fields out of the other layouts.
        if (nonessential && !packed_) {
            throw WriteError("editor data is written in the 4.2 layout only");
        }
    }

    // The format has no section offsets, so a reader finds each part only by having consumed
    // exactly the bytes before it. The order of these calls, and the count in front of each list,
    // therefore belong to the format.
    std::vector<std::uint8_t> write() {
        writeBones();
        writeSlots();
        writeConstraints();
        writeSkins();
        writeEvents();
        body_.size(model_.animations.size());
        for (const Animation& animation : model_.animations) {
            writeAnimation(animation);
        }
        // A second buffer is needed because the string table stands before the body, yet is
        // complete only once the last animation has been written.
        ByteWriter out;
        if (newer_) {
            // The high word goes first, so the eight bytes read in the same order as the hash's
            // digits. A hash that is not sixteen lowercase hexadecimal digits is written as eight
            // zero bytes.
            const std::uint64_t hash = hashBits(model_.hash);
            out.int32(static_cast<std::uint32_t>(hash >> 32));
            out.int32(static_cast<std::uint32_t>(hash));
            out.string(model_.version);
        } else {
            // In this layout the hash is plain text, and the version is a fixed one whatever the
            // model says, because models from other versions are converted to it here.
            out.string(model_.hash);
            out.string(std::string("3.8.99"));
        }
        out.number(model_.x);
        out.number(model_.y);
        out.number(model_.width);
        out.number(model_.height);
        if (packed_) {
            out.number(model_.referenceScale);
        }
        // Announces both the three editor values below and the editor fields scattered through the
        // body, so all of them must depend on the same nonessential_ value.
        out.boolean(nonessential_);
        if (nonessential_) {
            out.number(model_.fps);
            out.string(model_.imagesPath);
            // The model holds nothing for this last editor string, so it is written as absent,
            // which still takes its one byte.
            out.string(std::nullopt);
        }
        // Entries are written in order of first use, because the references already in the body
        // are positions in this list.
        out.size(strings_.size());
        for (const std::string& text : strings_) {
            out.string(text);
        }
        out.append(body_.bytes());
        return out.bytes();
    }

private:
    // A reference into the string table, adding the string when it is new.
    void stringRef(const std::optional<std::string>& text) {
        // Zero stands for no string, which is why real references are the index plus one.
        if (!text) {
            body_.varint(0);
            return;
        }
        // The table size is read before the insertion, so a new string gets exactly the index at
        // which it is pushed below. Using "body", "head", "body" writes 1, 2, 1 and leaves two
        // entries in the table. The map and the list must grow together.
        const auto [found, added] = stringIndex_.try_emplace(*text, strings_.size());
        if (added) {
            strings_.push_back(*text);
        }
        body_.size(found->second + 1);
    }

    // Bone names are written in place and not through the string table. Later sections refer to
    // bones by their index in this list, so its order must be the model's.
    void writeBones() {
        body_.size(model_.bones.size());
        for (std::size_t i = 0; i < model_.bones.size(); ++i) {
            const BoneData& bone = model_.bones[i];
            body_.string(bone.name);
            // The first bone is the root and has no parent field. All others carry their parent's
            // index, uncoded for sign, so it is expected to be zero or more.
            if (i > 0) {
                body_.varint(bone.parent);
            }
            for (const float value : {bone.rotation, bone.x, bone.y, bone.scaleX, bone.scaleY,
                                      bone.shearX, bone.shearY, bone.length}) {
                body_.number(value);
            }
            // The enumerator's numeric value is the file's code, so reordering that enumeration
            // would change the output. The same holds for the blend modes of slots and the modes
            // of path constraints.
            body_.varint(static_cast<int>(bone.inherit));
            body_.boolean(bone.skinRequired);
            // Per bone the editor data is a colour, an absent icon name and a visible flag. The
            // model has no such values, so the same ones go out for each bone.
            if (nonessential_) {
                body_.int32(kEditorColor);
                body_.string(std::nullopt);
                body_.boolean(true);
            }
        }
    }

    // Slots are referred to by their index here, in skins, timelines and draw order keys alike.
    // The slot's own name is written in place, but its setup attachment goes through the string
    // table, where it shares an entry with the skin key of the same text.
    void writeSlots() {
        body_.size(model_.slots.size());
        for (const SlotData& slot : model_.slots) {
            body_.string(slot.name);
            body_.varint(slot.bone);
            body_.int32(rgba(slot.color));
            body_.int32(0xFFFFFFFFu);
            stringRef(slot.attachment);
            body_.varint(static_cast<int>(slot.blend));
            if (nonessential_) {
                body_.boolean(true);
            }
        }
    }

    // The name, order, skin flag (a bit of the settings in 4.2 IK and transform
    // constraints) and bones every constraint starts with.
    template <class Data>
    void writeConstraintHeader(const Data& data, bool skinFlag = true) {
        body_.string(data.name);
        body_.varint(data.order);
        // Callers pass false when the skin flag travels in a flag byte that follows. Path
        // constraints keep the default, so they have this separate byte even in the 4.2 layout.
        if (skinFlag) {
            body_.boolean(data.skinRequired);
        }
        writeIndices(data.bones);
    }

    // Numbers whose flag bits are set, in order; a flag byte's bits from the lowest.
    void writeNumbersIf(std::uint8_t flags,
                        std::initializer_list<std::pair<unsigned, float>> numbers) {
        // The numbers go out in the order of the list, not of their bits, and those with a clear
        // bit leave no gap. The flags passed must be the ones already written, or the reader will
        // expect a different number of floats.
        for (const auto& [bit, value] : numbers) {
            if ((flags & bit) != 0) {
                body_.number(value);
            }
        }
    }

    // A flag byte with a bit set for each true condition, lowest bit first.
    static std::uint8_t bits(std::initializer_list<bool> conditions) {
        // The position in the list decides the bit: {true, false, true} gives 1 + 4 = 5. A list
        // may have at most eight conditions, as the result is one byte. Adding one in the middle
        // moves all later bits and breaks the masks given to writeNumbersIf.
        std::uint8_t flags = 0;
        unsigned bit = 1;
        for (const bool condition : conditions) {
            flags = static_cast<std::uint8_t>(flags | (condition ? bit : 0));
            bit <<= 1;
        }
        return flags;
    }

    // A count and that many indices.
    void writeIndices(const std::vector<int>& indices) {
        // An empty list is the single byte 0.
        body_.size(indices.size());
        for (const int index : indices) {
            body_.varint(index);
        }
    }

    // The kinds follow each other as separate counted lists: IK, transform, path and, in the 4.2
    // layout, physics. Skins and animation timelines name a constraint by its index within its own
    // kind, so each list keeps the model's order.
    void writeConstraints() {
        body_.size(model_.ikConstraints.size());
        for (const IkConstraintData& ik : model_.ikConstraints) {
            // In the 4.2 layout the skin flag is the lowest bit of the settings byte written by
            // writePackedIk, so the header leaves it out.
            writeConstraintHeader(ik, !packed_);
            body_.varint(ik.target);
            if (packed_) {
                writePackedIk(ik);
                continue;
            }
            body_.number(ik.mix);
            body_.number(ik.softness);
            // The direction goes through a signed byte so that -1 becomes FF. The 4.2 layout
            // stores just whether it is positive.
            body_.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(ik.bendDirection)));
            body_.boolean(ik.compress);
            body_.boolean(ik.stretch);
            body_.boolean(ik.uniform);
        }
        body_.size(model_.transformConstraints.size());
        for (const TransformConstraintData& transform : model_.transformConstraints) {
            writeConstraintHeader(transform, !packed_);
            body_.varint(transform.target);
            if (packed_) {
                writePackedTransform(transform);
                continue;
            }
            body_.boolean(transform.local);
            body_.boolean(transform.relative);
            for (const float value :
                 {transform.offsetRotation, transform.offsetX, transform.offsetY,
                  transform.offsetScaleX, transform.offsetScaleY, transform.offsetShearY}) {
                body_.number(value);
            }
            // The 3.8 layout has one mix for both axes of translation and one for both axes of
            // scale. There the X mixes stand for both, and mixY and mixScaleY are left out.
            // Version 4 data has all six mixes.
            body_.number(transform.mixRotate);
            body_.number(transform.mixX);
            if (newer_) {
                body_.number(transform.mixY);
            }
            body_.number(transform.mixScaleX);
            if (newer_) {
                body_.number(transform.mixScaleY);
            }
            body_.number(transform.mixShearY);
        }
        body_.size(model_.pathConstraints.size());
        for (const PathConstraintData& path : model_.pathConstraints) {
            writeConstraintHeader(path);
            body_.varint(path.target);
            if (packed_) {
                // The position mode takes bit 0, the spacing mode bits 1 and 2, the rotate mode
                // the bits from 3 up, and 128 says that an offset follows. Position mode 1,
                // spacing mode 2, rotate mode 1 and a nonzero offset give 1 + 4 + 8 + 128 = 141.
                const auto flags =
                    static_cast<std::uint8_t>(static_cast<unsigned>(path.positionMode) |
                                              static_cast<unsigned>(path.spacingMode) << 1 |
                                              static_cast<unsigned>(path.rotateMode) << 3 |
                                              (path.offsetRotation != 0 ? 128u : 0u));
                body_.byte(flags);
                writeNumbersIf(flags, {{128, path.offsetRotation}});
            } else {
                body_.varint(static_cast<int>(path.positionMode));
                body_.varint(static_cast<int>(path.spacingMode));
                body_.varint(static_cast<int>(path.rotateMode));
                body_.number(path.offsetRotation);
            }
            for (const float value : {path.position, path.spacing, path.mixRotate, path.mixX}) {
                body_.number(value);
            }
            // In 3.8 data mixX serves both axes, as it does for transform constraints.
            if (newer_) {
                body_.number(path.mixY);
            }
        }
        // The section exists in the 4.2 layout alone. The others get nothing here, not even a zero
        // count, because their readers go straight on to the skins.
        if (packed_) {
            body_.size(model_.physicsConstraints.size());
            for (const PhysicsConstraintData& physics : model_.physicsConstraints) {
                writePhysics(physics);
            }
        }
    }

    // 4.2 IK settings as flags, the mix when it is neither 0 nor 1, the softness if any.
    void writePackedIk(const IkConstraintData& ik) {
        // The mix needs two bits: 32 says it is not 0, and 64 that it is not 1 either and follows
        // as a float. A mix of 1 sets 32 alone, a mix of 0.5 sets both, and 0 sets neither. With a
        // positive bend, mix 1 and everything else off, the constraint is the single byte 2 + 32 =
        // 34.
        const std::uint8_t flags =
            bits({ik.skinRequired, ik.bendDirection > 0, ik.compress, ik.stretch, ik.uniform,
                  ik.mix != 0, ik.mix != 0 && ik.mix != 1, ik.softness != 0});
        body_.byte(flags);
        writeNumbersIf(flags, {{64, ik.mix}, {128, ik.softness}});
    }

    // 4.2 transform settings: two flag bytes, then the offsets and mixes other than 0.
    void writePackedTransform(const TransformConstraintData& transform) {
        // A value of 0 costs just its clear bit. With offsetX = 10 as the sole setting the byte is
        // 16, followed by one float. The masks below must match the positions in this list.
        const std::uint8_t first =
            bits({transform.skinRequired, transform.local, transform.relative,
                  transform.offsetRotation != 0, transform.offsetX != 0, transform.offsetY != 0,
                  transform.offsetScaleX != 0, transform.offsetScaleY != 0});
        body_.byte(first);
        writeNumbersIf(first, {{8, transform.offsetRotation},
                               {16, transform.offsetX},
                               {32, transform.offsetY},
                               {64, transform.offsetScaleX},
                               {128, transform.offsetScaleY}});
        // Unlike the IK mix, a mix of 1 has no short form: mixRotate and mixX at 1 give 2 + 4 = 6
        // and then two floats of 1.0.
        const std::uint8_t second =
            bits({transform.offsetShearY != 0, transform.mixRotate != 0, transform.mixX != 0,
                  transform.mixY != 0, transform.mixScaleX != 0, transform.mixScaleY != 0,
                  transform.mixShearY != 0});
        body_.byte(second);
        writeNumbersIf(second, {{1, transform.offsetShearY},
                                {2, transform.mixRotate},
                                {4, transform.mixX},
                                {8, transform.mixY},
                                {16, transform.mixScaleX},
                                {32, transform.mixScaleY},
                                {64, transform.mixShearY}});
    }

    // A 4.2 physics constraint; the steps per second must fit a byte.
    void writePhysics(const PhysicsConstraintData& physics) {
        // The model keeps the length of a step in seconds, while the file has steps per second as
        // a whole number: 1/60 becomes 60.
        const float fps = std::round(1 / physics.step);
        // The condition is written as a negated range so that NaN fails it as well. A step of 0
        // gives infinity and is rejected, as is 1/300, whose 300 steps exceed a byte.
        if (!(fps >= 1 && fps <= 255)) {
            throw WriteError("physics constraint " + physics.name +
                             " has steps per second that do not fit a byte");
        }
        body_.string(physics.name);
        body_.varint(physics.order);
        body_.varint(physics.bone);
        // Limit and inverse mass are compared with 5000 and 1, the values a cleared bit stands
        // for, while the other numbers are left out at 0.
        const std::uint8_t first =
            bits({physics.skinRequired, physics.x != 0, physics.y != 0, physics.rotate != 0,
                  physics.scaleX != 0, physics.shearX != 0, physics.limit != 5000,
                  physics.massInverse != 1});
        body_.byte(first);
        // Bit 1 is the skin flag and has no number. Bit 128, the inverse mass, is missing here on
        // purpose: its value comes later in the file, after the damping.
        writeNumbersIf(first, {{2, physics.x},
                               {4, physics.y},
                               {8, physics.rotate},
                               {16, physics.scaleX},
                               {32, physics.shearX},
                               {64, physics.limit}});
        body_.byte(static_cast<std::uint8_t>(fps));
        for (const float value : {physics.inertia, physics.strength, physics.damping}) {
            body_.number(value);
        }
        // Written apart from the other flagged numbers because its place is between the damping
        // and the wind.
        writeNumbersIf(first, {{128, physics.massInverse}});
        body_.number(physics.wind);
        body_.number(physics.gravity);
        // The first seven bits are plain switches with no data behind them. Only the last one
        // announces a number, a mix other than 1.
        const std::uint8_t second =
            bits({physics.inertiaGlobal, physics.strengthGlobal, physics.dampingGlobal,
                  physics.massGlobal, physics.windGlobal, physics.gravityGlobal, physics.mixGlobal,
                  physics.mix != 1});
        body_.byte(second);
        writeNumbersIf(second, {{128, physics.mix}});
    }

    // Vertices up to 4.1: a flag for weights, then the vertices.
    void writeVertices(const Vertices& vertices) {
        // The 4.2 layout calls writeVertexList directly instead, because there the weight flag is
        // a bit of the attachment's first byte. The vertex count is written by the caller in both
        // cases.
        body_.boolean(vertices.weighted);
        writeVertexList(vertices);
    }

    // Vertices: x, y pairs, or per vertex its bones with positions and weights.
    void writeVertexList(const Vertices& vertices) {
        // Positions are taken as they stand, without a count of their own. They must hold two
        // floats for each vertex of the count written before, or the reader loses its place.
        if (!vertices.weighted) {
            for (const float value : vertices.positions) {
                body_.number(value);
            }
            return;
        }
        // The two cursors move at different rates. The bone list is a run per vertex, its number
        // of bones and then their indices, so cursor passes both. The influence counter runs on
        // across vertices and selects a weight and an x, y pair. For bones {2, 0, 3, 1, 0} and two
        // vertices, the second vertex uses influence 2, that is positions 4 and 5 and weight 2.
        std::size_t cursor = 0;
        std::size_t influence = 0;
        for (int vertex = 0; vertex < vertices.count; ++vertex) {
            const int bones = vertices.bones[cursor++];
            body_.varint(bones);
            for (int i = 0; i < bones; ++i, ++influence) {
                body_.varint(vertices.bones[cursor++]);
                body_.number(vertices.positions[2 * influence]);
                body_.number(vertices.positions[2 * influence + 1]);
                body_.number(vertices.weights[influence]);
            }
        }
    }

    // A 4.2 attachment: a flag byte of its type and of the settings that follow.
    void writePackedAttachment(const Attachment& attachment, const std::string& key) {
        const auto bit = [](bool condition, unsigned value) { return condition ? value : 0u; };
        const bool weighted = attachment.vertices.weighted;
        // The lowest three bits are for the type code, so 8 is the first free flag. The name is
        // written only if it differs from the key the skin lists it under.
        unsigned flags = bit(attachment.name != key, 8);
        // Bits from 16 up mean different things for each type. The weight flag, for example, is
        // 128 for a mesh, 16 for a bounding box or clipping shape and 64 for a path. A rotated
        // region with its own path and no other setting gives 0 + 16 + 128 = 144.
        switch (attachment.type) {
            case AttachmentType::Region:
                flags |= kRegionCode | lookBits(attachment) | bit(attachment.rotation != 0, 128);
                break;
            case AttachmentType::Mesh:
                flags |= kMeshCode | lookBits(attachment) | bit(weighted, 128);
                break;
            case AttachmentType::BoundingBox:
                flags |= kBoundingBoxCode | bit(weighted, 16);
                break;
            case AttachmentType::Clipping:
                flags |= kClippingCode | bit(weighted, 16);
                break;
            case AttachmentType::Path:
                flags |= kPathCode | bit(attachment.closed, 16) |
                         bit(attachment.constantSpeed, 32) | bit(weighted, 64);
                break;
            case AttachmentType::Point:
                flags |= kPointCode;
                break;
        }
        body_.byte(static_cast<std::uint8_t>(flags));
        if (attachment.name != key) {
            stringRef(attachment.name);
        }
        // This second switch writes the data that the first one announced, so a change to a flag
        // above needs its counterpart here.
        switch (attachment.type) {
            case AttachmentType::Region:
                writePackedLook(attachment);
                // The rotation is optional in this layout and therefore not in the list of six
                // numbers below, which always follow.
                writeNumbersIf(static_cast<std::uint8_t>(flags), {{128, attachment.rotation}});
                for (const float value : {attachment.x, attachment.y, attachment.scaleX,
                                          attachment.scaleY, attachment.width, attachment.height}) {
                    body_.number(value);
                }
                break;
            case AttachmentType::Mesh:
                writePackedLook(attachment);
                writePackedMesh(attachment);
                break;
            case AttachmentType::Clipping:
                // A negative end slot, meaning none, is written as 0. After it a clipping shape
                // has the same data as a bounding box, hence the fall through.
                body_.varint(std::max(attachment.clipEnd, 0));
                [[fallthrough]];
            case AttachmentType::BoundingBox:
                body_.varint(attachment.vertices.count);
                writeVertexList(attachment.vertices);
                break;
            case AttachmentType::Path:
                body_.varint(attachment.vertices.count);
                writeVertexList(attachment.vertices);
                writePathLengths(attachment);
                break;
            case AttachmentType::Point:
                body_.number(attachment.rotation);
                body_.number(attachment.x);
                body_.number(attachment.y);
                break;
        }
        // Comes last for each type, after all the data the runtime needs.
        writeEditorData(attachment);
    }

    // What the editor keeps of a 4.2 attachment: a mesh's edges (none here) and size,
    // the colour of the others drawn as outlines; regions have none.
    void writeEditorData(const Attachment& attachment) {
        // Regions end without editor data. Skipping this test for them would add four bytes that
        // the reader takes for the next attachment.
        if (!nonessential_ || attachment.type == AttachmentType::Region) {
            return;
        }
        if (attachment.type == AttachmentType::Mesh) {
            // A zero edge count, after which no edge indices follow.
            body_.varint(0);
            body_.number(attachment.width);
            body_.number(attachment.height);
            return;
        }
        body_.int32(kEditorColor);
    }

    // The flag bits of a 4.2 region's or mesh's path, colour and image sequence.
    static unsigned lookBits(const Attachment& attachment) {
        // These conditions are repeated in writePackedLook and must stay identical there. The path
        // is compared with the attachment's name, not with the skin's key, so a renamed attachment
        // whose path equals its name needs no path.
        return (attachment.path != attachment.name ? 16u : 0u) |
               (attachment.color != Color{} ? 32u : 0u) |
               (attachment.sequence.count > 0 ? 64u : 0u);
    }

    // The path, colour and image sequence of a 4.2 region or mesh that its flags announce.
    void writePackedLook(const Attachment& attachment) {
        if (attachment.path != attachment.name) {
            stringRef(attachment.path);
        }
        if (attachment.color != Color{}) {
            body_.int32(rgba(attachment.color));
        }
        // The sequence needs no boolean of its own as in 4.1, since bit 64 of the flag byte has
        // already announced it.
        if (attachment.sequence.count > 0) {
            writeSequenceNumbers(attachment.sequence);
        }
    }

    // A 4.2 mesh's hull, vertices, uvs and triangles; the data gives no triangle count, so
    // the triangles must be as many as a triangulation of the hull around the inner
    // vertices has.
    void writePackedMesh(const Attachment& mesh) {
        // The hull length counts coordinates, two per vertex, while the file wants the number of
        // vertices: 8 becomes 4.
        const int hull = mesh.hullLength / 2;
        // A hull of h vertices makes h - 2 triangles, and each inner vertex adds two, which for v
        // vertices in all is 2v - h - 2. A plain quad has (8 - 4 - 2) * 3 = 6 corners, and with
        // one vertex in the middle (10 - 4 - 2) * 3 = 12.
        const long corners = (2L * mesh.vertices.count - hull - 2) * 3;
        // The sign is tested first, because a negative number cast to an unsigned size would turn
        // into a huge one.
        if (corners < 0 || static_cast<std::size_t>(corners) != mesh.triangles.size()) {
            throw WriteError("mesh " + mesh.name +
                             " has more or fewer triangles than its hull and inner vertices make");
        }
        body_.varint(hull);
        body_.varint(mesh.vertices.count);
        writeVertexList(mesh.vertices);
        // Neither the uvs nor the triangles have a count in the file. The reader derives both from
        // the hull and vertex counts, so uvs must hold two floats per vertex.
        for (const float value : mesh.uvs) {
            body_.number(value);
        }
        // Corners are variable-length here, one byte up to index 127, whereas the older layouts
        // use two fixed bytes.
        for (const std::uint16_t corner : mesh.triangles) {
            body_.varint(corner);
        }
    }

    // Each curve's length along a path: one per three vertices.
    void writePathLengths(const Attachment& path) {
        // The number of floats follows from the vertex count alone, so lengths the model lacks are
        // filled with 0 to keep the reader in step. Nine vertices give three lengths; if the model
        // has two, the third is 0.
        for (int i = 0; i < path.vertices.count / 3; ++i) {
            body_.number(static_cast<std::size_t>(i) < path.lengths.size()
                             ? path.lengths[static_cast<std::size_t>(i)]
                             : 0.0f);
        }
    }

    // The key is the name the skin uses for the attachment in a slot, which may differ from the
    // attachment's own name. Both layouts begin with the key, and after it they share nothing but
    // the order of some fields.
    void writeAttachment(const std::string& key, const Attachment& attachment) {
        stringRef(key);
        if (packed_) {
            writePackedAttachment(attachment, key);
            return;
        }
        // The older layouts write the name even when it equals the key. The repeat costs just
        // another reference to the same table entry.
        stringRef(attachment.name);
        switch (attachment.type) {
            case AttachmentType::Region:
                body_.byte(kRegionCode);
                stringRef(attachment.path);
                for (const float value :
                     {attachment.rotation, attachment.x, attachment.y, attachment.scaleX,
                      attachment.scaleY, attachment.width, attachment.height}) {
                    body_.number(value);
                }
                body_.int32(rgba(attachment.color));
                writeSequence(attachment.sequence);
                break;
            case AttachmentType::BoundingBox:
                body_.byte(kBoundingBoxCode);
                body_.varint(attachment.vertices.count);
                writeVertices(attachment.vertices);
                break;
            case AttachmentType::Mesh:
                body_.byte(kMeshCode);
                stringRef(attachment.path);
                body_.int32(rgba(attachment.color));
                // The vertex count stands before the uvs because it tells the reader how many
                // there are.
                body_.varint(attachment.vertices.count);
                for (const float value : attachment.uvs) {
                    body_.number(value);
                }
                // Here the number of corners is explicit, so a mesh that writePackedMesh would
                // refuse can still be written.
                body_.size(attachment.triangles.size());
                for (const std::uint16_t corner : attachment.triangles) {
                    // Corners are 16-bit numbers with the high byte first: 300 becomes 01 2C.
                    body_.byte(static_cast<std::uint8_t>(corner >> 8));
                    body_.byte(static_cast<std::uint8_t>(corner & 0xFF));
                }
                writeVertices(attachment.vertices);
                body_.varint(attachment.hullLength / 2);
                writeSequence(attachment.sequence);
                break;
            case AttachmentType::Path:
                body_.byte(kPathCode);
                body_.boolean(attachment.closed);
                body_.boolean(attachment.constantSpeed);
                body_.varint(attachment.vertices.count);
                writeVertices(attachment.vertices);
                writePathLengths(attachment);
                break;
            case AttachmentType::Point:
                body_.byte(kPointCode);
                body_.number(attachment.rotation);
                body_.number(attachment.x);
                body_.number(attachment.y);
                break;
            case AttachmentType::Clipping:
                body_.byte(kClippingCode);
                body_.varint(std::max(attachment.clipEnd, 0));
                body_.varint(attachment.vertices.count);
                writeVertices(attachment.vertices);
                break;
        }
    }

    // The image sequence of a version 4.1 region or mesh: a flag, then its numbers.
    void writeSequence(const Sequence& sequence) {
        // Before 4.1 there is no field at all, so a region without a sequence writes nothing, and
        // one with a sequence is an error instead of being dropped silently.
        if (!sequences_) {
            if (sequence.count > 0) {
                throw WriteError("image sequences have a binary form from version 4.1");
            }
            return;
        }
        body_.boolean(sequence.count > 0);
        if (sequence.count > 0) {
            writeSequenceNumbers(sequence);
        }
    }

    // An image sequence's count, first number, digits and setup index.
    void writeSequenceNumbers(const Sequence& sequence) {
        for (const int value :
             {sequence.count, sequence.start, sequence.digits, sequence.setupIndex}) {
            body_.varint(value);
        }
    }

    // One skin's attachments, grouped by slot.
    void writeSkinEntries(const Skin& skin) {
        // The entries are regrouped because the file lists each slot once, with a count of its
        // attachments. The ordered map also makes the slots ascend, so equal models give equal
        // bytes.
        std::map<int, std::vector<std::pair<std::string, int>>> bySlot;
        for (const auto& [key, index] : skin.entries) {
            bySlot[key.first].emplace_back(key.second, index);
        }
        body_.size(bySlot.size());
        for (const auto& [slot, entries] : bySlot) {
            body_.varint(slot);
            body_.size(entries.size());
            for (const auto& [name, index] : entries) {
                writeAttachment(name, model_.attachments[static_cast<std::size_t>(index)]);
            }
        }
    }

    // The default skin comes first and without a name, then a counted list of the named ones.
    // Skins keep the model's order, since the deform timelines written later refer to them by
    // their index in the model.
    void writeSkins() {
        const int fallback = model_.defaultSkin();
        if (fallback == 0) {
            writeSkinEntries(model_.skins[0]);
        } else {
            // When the default skin is not the model's first, the unnamed place is filled with a
            // slot count of zero, and all skins go into the named list below.
            body_.varint(0);
        }
        // One less when the first skin has already been written as the default. The loop's start
        // uses the same condition, so the count and the skins written agree.
        body_.size(model_.skins.size() - (fallback == 0 ? 1 : 0));
        for (std::size_t i = fallback == 0 ? 1 : 0; i < model_.skins.size(); ++i) {
            const Skin& skin = model_.skins[i];
            if (packed_) {
                // The 4.2 layout has skin names, like event names, in place, while the others
                // refer to the string table.
                body_.string(skin.name);
                if (nonessential_) {
                    body_.int32(kEditorColor);
                }
            } else {
                stringRef(skin.name);
            }
            // Which bones and constraints belong to the skin, as four index lists in this fixed
            // order. Physics constraints add a fifth in the 4.2 layout.
            for (const auto* list : {&skin.bones, &skin.ikConstraints, &skin.transformConstraints,
                                     &skin.pathConstraints}) {
                writeIndices(*list);
            }
            if (packed_) {
                writeIndices(skin.physicsConstraints);
            }
            writeSkinEntries(model_.skins[i]);
        }
    }

    void writeEvents() {
        body_.size(model_.events.size());
        for (const EventData& event : model_.events) {
            if (packed_) {
                body_.string(event.name);
            } else {
                stringRef(event.name);
            }
            // The integer may be negative and is zig-zag coded, unlike the indices and counts
            // elsewhere. Event keys code theirs the same way.
            body_.varint(event.intValue, false);
            body_.number(event.floatValue);
            body_.string(event.stringValue);
            // An empty path is written as an absent string, which tells the reader that no volume
            // and balance follow. The event keys make their own volume and balance depend on this
            // same path.
            body_.string(event.audioPath.empty() ? std::nullopt
                                                 : std::optional<std::string>(event.audioPath));
            if (!event.audioPath.empty()) {
                body_.number(event.volume);
                body_.number(event.balance);
            }
        }
    }

    // The curve after key `key` of a timeline, as one share curve for every channel.
    void writeCurve(const std::vector<Curve>& curves, const std::vector<float>& values,
                    std::size_t channels, std::size_t key) {
        // The 3.8 layout has one curve per key for all channels, measured as shares of time and of
        // change from 0 to 1. The first channel decides the type. Reads the key after this one, so
        // it must not be called for the last key.
        const Curve& curve = curves[key * channels];
        if (curve.type != Curve::Type::Bezier) {
            body_.byte(curve.type == Curve::Type::Stepped ? 1 : 0);
            return;
        }
        // The first channel that really changes supplies the curve, because the model's handles
        // are absolute values and a share needs a change to divide by. From 10 to 30, a handle at
        // 15 becomes (15 - 10) / 20 = 0.25. The x handles are shares of the time span already and
        // go out unchanged.
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const float from = values[key * channels + channel];
            const float change = values[(key + 1) * channels + channel] - from;
            if (std::fabs(change) > 1e-6f) {
                body_.byte(2);
                const Curve& own = curves[key * channels + channel];
                body_.number(own.x1);
                body_.number((own.y1 - from) / change);
                body_.number(own.x2);
                body_.number((own.y2 - from) / change);
                return;
            }
        }
        // No channel changes between the two keys, so no share can be formed and the step is
        // written as linear.
        body_.byte(0);
    }

    // The 3.8 form of keys: time, values, then the curve towards the next key. A colour is packed
    // into one 32-bit word, so a colour timeline must have all four channels, which
    // writeSlotTimelines checks first.
    void writeValueKeys(const ValueTimeline& timeline, bool color) {
        const std::size_t channels = timeline.properties.size();
        body_.size(timeline.times.size());
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            if (color) {
                const float* value = &timeline.values[key * 4];
                body_.int32(rgba({value[0], value[1], value[2], value[3]}));
            } else {
                for (std::size_t channel = 0; channel < channels; ++channel) {
                    body_.number(timeline.values[key * channels + channel]);
                }
            }
            // The last key has nothing to lead to and therefore carries no curve byte.
            if (key + 1 < timeline.times.size()) {
                writeCurve(timeline.curves, timeline.values, channels, key);
            }
        }
    }

    // The binary code of a bone timeline's property set.
    int boneTimelineCode(const ValueTimeline& timeline) const {
        using P = Property;
        // The position in the list is the type code, so the order of the entries is part of the
        // format. The pair of scale channels, for example, is 4 in version 4 data and 2 in the 3.8
        // layout.
        const std::vector<std::vector<Property>> kinds =
            newer_ ? std::vector<std::vector<Property>>{{P::Rotate},
                                                        {P::X, P::Y},
                                                        {P::X},
                                                        {P::Y},
                                                        {P::ScaleX, P::ScaleY},
                                                        {P::ScaleX},
                                                        {P::ScaleY},
                                                        {P::ShearX, P::ShearY},
                                                        {P::ShearX},
                                                        {P::ShearY}}
                   : std::vector<std::vector<Property>>{
                         {P::Rotate}, {P::X, P::Y}, {P::ScaleX, P::ScaleY}, {P::ShearX, P::ShearY}};
        // The property lists must match in order as well as content. A timeline of X alone has
        // code 2 in version 4, but in the 3.8 layout it matches nothing and ends in the exception
        // below.
        for (std::size_t code = 0; code < kinds.size(); ++code) {
            if (timeline.properties == kinds[code]) {
                return static_cast<int>(code);
            }
        }
        throw WriteError("a bone timeline of single channels has no binary form");
    }

    // The version 4 code of a colour timeline: all four channels, red to blue, or alpha.
    static std::uint8_t colorTimelineCode4(const ValueTimeline& timeline) {
        // Code 0 is taken by the attachment timelines of the same slot, which writeSlotTimelines
        // writes first.
        switch (timeline.properties.size()) {
            case 4:
                return 1;
            case 3:
                return 2;
            default:
                return 5;
        }
    }

    // The version 4 form of one channel's curve from a key to the next: Bézier points in
    // (time, value); a linear channel becomes the straight Bézier.
    void writeBezier4(const Curve& curve, float time0, float time1, float from, float to) {
        // The time handles of the model are shares of the span between the keys and become
        // absolute times here, while the value handles are absolute already. The 3.8 curves work
        // the other way round.
        const float span = time1 - time0;
        if (curve.type == Curve::Type::Stepped) {
            // A jump has no Bézier form, so a key with one stepped channel among others of a
            // different type cannot be written.
            throw WriteError("a key mixes stepped and Bézier channels");
        }
        const bool straight = curve.type == Curve::Type::Linear;
        // Handles at one and two thirds of the way make a Bézier that runs evenly. From time 0 to
        // 3 and value 0 to 30 they are (1, 10) and (2, 20).
        body_.number(time0 + (straight ? 1.0f / 3 : curve.x1) * span);
        body_.number(straight ? from + (to - from) / 3 : curve.y1);
        body_.number(time0 + (straight ? 2.0f / 3 : curve.x2) * span);
        body_.number(straight ? from + (to - from) * 2 / 3 : curve.y2);
    }

    // The version 4 curve after key `key`: linear or stepped for every channel, else a
    // Bézier per channel.
    void writeCurve4(const std::vector<Curve>& curves, const std::vector<float>& values,
                     const std::vector<float>& times, std::size_t channels, std::size_t key) {
        const auto first = curves.begin() + static_cast<std::ptrdiff_t>(key * channels);
        const auto last = first + static_cast<std::ptrdiff_t>(channels);
        // The short one-byte forms apply only when all channels agree. A key that mixes linear and
        // stepped channels fails both tests, goes on to the Bézier form and is refused there.
        for (const Curve::Type type : {Curve::Type::Linear, Curve::Type::Stepped}) {
            if (std::all_of(first, last, [&](const Curve& curve) { return curve.type == type; })) {
                body_.byte(type == Curve::Type::Stepped ? 1 : 0);
                return;
            }
        }
        body_.byte(2);
        // Each channel gets its four numbers, even a linear one, so that the total agrees with
        // bezierCount, which counts all channels of a key with any Bézier.
        for (std::size_t channel = 0; channel < channels; ++channel) {
            writeBezier4(curves[key * channels + channel], times[key], times[key + 1],
                         values[key * channels + channel], values[(key + 1) * channels + channel]);
        }
    }

    // The count of Bézier curves of a version 4 timeline: a channel's for each key with one.
    static std::size_t bezierCount(const std::vector<Curve>& curves, std::size_t channels) {
        // A key counts once however many of its channels are curved, and the result is multiplied
        // by the channels. With two channels and three keys, of which one has a Bézier in one
        // channel, the result is 1 * 2 = 2.
        std::size_t keys = 0;
        for (std::size_t at = 0; at + channels <= curves.size(); at += channels) {
            const auto first = curves.begin() + static_cast<std::ptrdiff_t>(at);
            keys +=
                std::any_of(first, first + static_cast<std::ptrdiff_t>(channels),
                            [](const Curve& curve) { return curve.type == Curve::Type::Bezier; });
        }
        return keys * channels;
    }

    // Version 4 keys: counts of keys and Bézier curves, then per key its time and values
    // (colour channels as bytes), the curve from the key before following the values.
    void writeKeys4(const ValueTimeline& timeline, bool color) {
        // Shared by colour, bone and physics timelines. The timeline's own number of channels sets
        // the width of a key and is not written, since the reader knows it from the type code.
        const std::size_t channels = timeline.properties.size();
        body_.size(timeline.times.size());
        body_.size(bezierCount(timeline.curves, channels));
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            for (std::size_t channel = 0; channel < channels; ++channel) {
                const float value = timeline.values[key * channels + channel];
                if (color) {
                    // The channels are separate bytes and not one word, because a version 4 colour
                    // timeline may have fewer than four. Rounding is the same as in rgba.
                    body_.byte(static_cast<std::uint8_t>(
                        std::lround(std::clamp(value, 0.0f, 1.0f) * 255)));
                } else {
                    body_.number(value);
                }
            }
            // The curve of the previous key is written here, after this key's values, so a reader
            // already holds both ends of it. The first key has none before it.
            if (key > 0) {
                writeCurve4(timeline.curves, timeline.values, timeline.times, channels, key - 1);
            }
        }
    }

    // The animation keeps its timelines in flat lists by kind, while the file groups them by
    // target, hence the map from a slot to its attachment and colour timelines. It holds pointers
    // into the animation, which must not change meanwhile.
    void writeSlotTimelines(const Animation& animation) {
        std::map<int, std::pair<std::vector<const AttachmentTimeline*>,
                                std::vector<const ValueTimeline*>>>
            bySlot;
        for (const AttachmentTimeline& timeline : animation.attachments) {
            bySlot[timeline.slot].first.push_back(&timeline);
        }
        for (const ValueTimeline& timeline : animation.values) {
            if (timeline.targetKind() == TargetKind::Slot) {
                // The 3.8 layout packs a colour key into one word of four channels, so red to blue
                // alone or alpha alone cannot be expressed and is an error.
                if (!newer_ && timeline.properties.size() != 4) {
                    throw WriteError(
                        "a colour timeline without all four channels has no binary form");
                }
                bySlot[timeline.target].second.push_back(&timeline);
            }
        }
        body_.size(bySlot.size());
        for (const auto& [slot, timelines] : bySlot) {
            body_.varint(slot);
            body_.size(timelines.first.size() + timelines.second.size());
            for (const AttachmentTimeline* timeline : timelines.first) {
                // Type 0 marks attachment keys. They have the same form in all layouts, a time and
                // a name, with no curves as an attachment switches at once.
                body_.byte(0);
                body_.size(timeline->times.size());
                for (std::size_t key = 0; key < timeline->times.size(); ++key) {
                    body_.number(timeline->times[key]);
                    stringRef(timeline->names[key]);
                }
            }
            for (const ValueTimeline* timeline : timelines.second) {
                if (newer_) {
                    body_.byte(colorTimelineCode4(*timeline));
                    writeKeys4(*timeline, true);
                } else {
                    body_.byte(1);
                    writeValueKeys(*timeline, true);
                }
            }
        }
    }

    // The bone timelines by bone: value keys, then (4.2) inherit mode keys.
    void writeBoneTimelines(const Animation& animation) {
        std::map<int, std::vector<const ValueTimeline*>> byBone;
        std::map<int, std::vector<const InheritTimeline*>> inherits;
        for (const ValueTimeline& timeline : animation.values) {
            if (timeline.isBoneTimeline()) {
                byBone[timeline.target].push_back(&timeline);
            }
        }
        for (const InheritTimeline& timeline : animation.inherits) {
            if (!packed_) {
                throw WriteError("inherit keys have a binary form only in the 4.2 layout");
            }
            // The bare lookup is needed: it creates an empty entry, so that a bone with inherit
            // keys and no value keys is still counted and visited below.
            byBone[timeline.bone];
            inherits[timeline.bone].push_back(&timeline);
        }
        body_.size(byBone.size());
        for (const auto& [bone, timelines] : byBone) {
            body_.varint(bone);
            // For a bone without inherit keys the lookup adds an empty list, which contributes
            // nothing to the sum or the loop.
            body_.size(timelines.size() + inherits[bone].size());
            for (const InheritTimeline* timeline : inherits[bone]) {
                body_.byte(kInheritCode);
                // Just the key count follows, without a count of Bézier curves, since modes switch
                // and are not blended.
                body_.size(timeline->times.size());
                for (std::size_t key = 0; key < timeline->times.size(); ++key) {
                    body_.number(timeline->times[key]);
                    body_.byte(static_cast<std::uint8_t>(timeline->modes[key]));
                }
            }
            for (const ValueTimeline* timeline : timelines) {
                body_.byte(static_cast<std::uint8_t>(boneTimelineCode(*timeline)));
                if (newer_) {
                    writeKeys4(*timeline, false);
                } else {
                    writeValueKeys(*timeline, false);
                }
            }
        }
    }

    // The timelines of an animation that key constraints of one kind, by constraint.
    std::map<int, std::vector<const ValueTimeline*>> constraintTimelines(const Animation& animation,
                                                                         TargetKind kind) const {
        // Ordered by constraint index, with an entry only for constraints that have keys. The
        // pointers lead into the animation passed in.
        std::map<int, std::vector<const ValueTimeline*>> byConstraint;
        for (const ValueTimeline& timeline : animation.values) {
            if (timeline.targetKind() == kind) {
                byConstraint[timeline.target].push_back(&timeline);
            }
        }
        return byConstraint;
    }

    // Keys of a constraint timeline: per key its time and the values at `channels` (the
    // curved ones, a curve after each but the last in version 3.8 data, before each but
    // the first in version 4) and the switches as bytes after the curve.
    void writeConstraintKeys(const ValueTimeline& timeline,
                             const std::vector<std::size_t>& channels, std::size_t curved) {
        // The first `curved` entries of `channels` are numbers with curves, and the rest are
        // switches. The entries are positions within a key of the model, so a layout can leave a
        // channel out: {0, 1, 3, 5} skips the third and the fifth.
        const std::size_t width = timeline.properties.size();
        // The chosen channels are copied into dense lists because the curve writers expect a key's
        // channels side by side, `curved` per key. Passing them the timeline's own lists would mix
        // in the channels left out.
        std::vector<float> values;
        std::vector<Curve> curves;
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            for (std::size_t i = 0; i < curved; ++i) {
                values.push_back(timeline.values[key * width + channels[i]]);
                curves.push_back(timeline.curves[key * width + channels[i]]);
            }
        }
        body_.size(timeline.times.size());
        if (newer_) {
            body_.size(bezierCount(curves, curved));
        }
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            for (std::size_t i = 0; i < curved; ++i) {
                body_.number(values[key * curved + i]);
            }
            if (newer_ && key > 0) {
                writeCurve4(curves, values, timeline.times, curved, key - 1);
            }
            for (std::size_t i = curved; i < channels.size(); ++i) {
                const float value = timeline.values[key * width + channels[i]];
                // Through a signed byte, so a bend direction of -1 becomes FF, as in the setup
                // data.
                body_.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(value)));
            }
            if (!newer_ && key + 1 < timeline.times.size()) {
                writeCurve(curves, values, curved, key);
            }
        }
    }

    // The IK, transform and path constraint timelines of an animation.
    void writeConstraintTimelines(const Animation& animation) {
        using P = Property;
        const auto ik = constraintTimelines(animation, TargetKind::IkConstraint);
        body_.size(ik.size());
        for (const auto& [constraint, timelines] : ik) {
            body_.varint(constraint);
            if (packed_) {
                writePackedIkKeys(*timelines.front());
            } else {
                // Channels 0 and 1, the mix and softness, have curves, and the other three are
                // switches. The file has room for one timeline per IK constraint, so the first in
                // the list is written. Transform constraints follow the same rule.
                writeConstraintKeys(*timelines.front(), {0, 1, 2, 3, 4}, 2);
            }
        }
        const auto transforms = constraintTimelines(animation, TargetKind::TransformConstraint);
        body_.size(transforms.size());
        for (const auto& [constraint, timelines] : transforms) {
            body_.varint(constraint);
            if (newer_) {
                writeConstraintKeys(*timelines.front(), {0, 1, 2, 3, 4, 5}, 6);
            } else {
                // The 3.8 layout leaves out channels 2 and 4, the mixes for Y and scale Y, just as
                // the constraint's setup data does.
                writeConstraintKeys(*timelines.front(), {0, 1, 3, 5}, 4);
            }
        }
        const auto paths = constraintTimelines(animation, TargetKind::PathConstraint);
        body_.size(paths.size());
        for (const auto& [constraint, timelines] : paths) {
            body_.varint(constraint);
            // A path constraint can have several timelines, for position, spacing and mix, so
            // unlike the two kinds above it writes their number and a type code for each.
            body_.size(timelines.size());
            for (const ValueTimeline* timeline : timelines) {
                const P first = timeline->properties.front();
                body_.byte(first == P::PathPosition ? 0 : first == P::PathSpacing ? 1 : 2);
                if (first != P::PathMixRotate) {
                    writeConstraintKeys(*timeline, {0}, 1);
                } else if (newer_) {
                    writeConstraintKeys(*timeline, {0, 1, 2}, 3);
                } else {
                    // The third channel, the mix for Y, has no place in 3.8 data.
                    writeConstraintKeys(*timeline, {0, 1}, 2);
                }
            }
        }
        if (packed_) {
            writePhysicsTimelines(animation);
        }
    }

    // 4.2 physics keys by constraint (its index plus one; 0 for the skeleton-wide keys):
    // one setting's keys per timeline, and reset keys of times alone.
    void writePhysicsTimelines(const Animation& animation) {
        std::map<int, std::vector<const ValueTimeline*>> byConstraint =
            constraintTimelines(animation, TargetKind::PhysicsConstraint);
        std::map<int, std::vector<const PhysicsResetTimeline*>> resets;
        for (const PhysicsResetTimeline& timeline : animation.physicsResets) {
            // Creates an empty entry where there is none, so that a constraint with nothing but
            // reset keys still appears in the file.
            byConstraint[timeline.constraint];
            resets[timeline.constraint].push_back(&timeline);
        }
        body_.size(byConstraint.size());
        for (const auto& [constraint, timelines] : byConstraint) {
            // Shifts the index so that -1, used for keys of the whole skeleton, becomes 0 and the
            // first constraint becomes 1. The unsigned form of -1 would otherwise take five bytes.
            body_.varint(constraint + 1);
            body_.size(timelines.size() + resets[constraint].size());
            for (const ValueTimeline* timeline : timelines) {
                body_.byte(physicsTimelineCode(timeline->properties.front()));
                writeKeys4(*timeline, false);
            }
            for (const PhysicsResetTimeline* timeline : resets[constraint]) {
                body_.byte(kPhysicsResetCode);
                // Reset keys have neither values nor curves, so a single count is followed by the
                // times.
                body_.size(timeline->times.size());
                for (const float time : timeline->times) {
                    body_.number(time);
                }
            }
        }
    }

    // The 4.2 code of a physics setting's keys (3 is not used).
    static std::uint8_t physicsTimelineCode(Property property) {
        // The code comes from the distance to the first physics property, so the order of those
        // enumerators is tied to the format. Distances 0 to 2 are kept, and 3 becomes 4, because
        // the format skips 3.
        const int offset = static_cast<int>(property) - static_cast<int>(Property::PhysicsInertia);
        return static_cast<std::uint8_t>(offset < 3 ? offset : offset + 1);
    }

    // 4.2 IK keys: per key a flag byte (whether a mix and a softness follow, the switches,
    // and the curve from the key before), its time, its mix and softness, and the Bézier
    // points of the curve its flags announce.
    void writePackedIkKeys(const ValueTimeline& timeline) {
        // Each key of the model has five channels: mix, softness, bend direction, compress and
        // stretch switches. The first two are copied into dense lists, which the curve helpers
        // index with a width of 2.
        std::vector<float> values;
        std::vector<Curve> curves;
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            for (std::size_t channel = 0; channel < 2; ++channel) {
                values.push_back(timeline.values[key * 5 + channel]);
                curves.push_back(timeline.curves[key * 5 + channel]);
            }
        }
        body_.size(timeline.times.size());
        body_.size(bezierCount(curves, 2));
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            const float* value = &timeline.values[key * 5];
            // The curve belongs to the stretch that ends at this key, so its type is looked up at
            // the key before. The first key has none, and Linear leaves both curve bits clear.
            const Curve::Type type = key > 0 ? curveTypeOf(curves, key - 1) : Curve::Type::Linear;
            // The bits are laid out differently from those of the constraint's setup data. Mix
            // 0.5, no softness, a positive bend and a linear curve give 1 + 2 + 8 = 11, followed
            // by the time and the mix.
            const std::uint8_t flags =
                bits({value[0] != 0, value[0] != 0 && value[0] != 1, value[1] != 0, value[2] > 0,
                      value[3] != 0, value[4] != 0, type == Curve::Type::Stepped,
                      type == Curve::Type::Bezier});
            body_.byte(flags);
            body_.number(timeline.times[key]);
            writeNumbersIf(flags, {{2, value[0]}, {4, value[1]}});
            // The flag bit has already announced the Bézier, so no curve byte is written before
            // the eight numbers of the two channels.
            if (type == Curve::Type::Bezier) {
                for (std::size_t channel = 0; channel < 2; ++channel) {
                    writeBezier4(curves[(key - 1) * 2 + channel], timeline.times[key - 1],
                                 timeline.times[key], values[(key - 1) * 2 + channel],
                                 values[key * 2 + channel]);
                }
            }
        }
    }

    // The one type of a two-channel curve from a key: linear or stepped when both channels
    // are, else a Bézier.
    static Curve::Type curveTypeOf(const std::vector<Curve>& curves, std::size_t key) {
        // Channels of different types count as a Bézier. writeBezier4 then turns a linear channel
        // into a straight one and refuses a stepped one.
        const Curve::Type first = curves[key * 2].type;
        return first == curves[key * 2 + 1].type ? first : Curve::Type::Bezier;
    }

    // The skin and name under which an attachment is listed for a slot.
    std::pair<int, std::string> skinEntryOf(int slot, int attachment) const {
        // Skins are searched in order and the first match wins, so an attachment listed in several
        // skins is reported under the earliest. Slot and attachment must both match, as one
        // attachment may be listed for more than one slot.
        for (std::size_t skin = 0; skin < model_.skins.size(); ++skin) {
            for (const auto& [key, index] : model_.skins[skin].entries) {
                if (key.first == slot && index == attachment) {
                    return {static_cast<int>(skin), key.second};
                }
            }
        }
        throw WriteError("a deform timeline's attachment is in no skin");
    }

    // A deform or an image sequence timeline of an attachment, by the attachment's name.
    struct AttachmentKeys {
        // The name is the key from the skin's entry, not the attachment's own name, because that
        // is what a reader looks up in the skin.
        std::string name;
        // Exactly one of the two pointers is set, and writeDeforms tells the kinds apart by
        // testing the sequence. Both point into the animation being written.
        const DeformTimeline* deform;
        const SequenceTimeline* sequence;
    };

    void writeDeforms(const Animation& animation) {
        // The file nests these timelines by skin, then slot, then attachment, while the model has
        // flat lists. Deform timelines are collected first, so within a slot they precede the
        // image sequences.
        std::map<int, std::map<int, std::vector<AttachmentKeys>>> bySkin;
        for (const DeformTimeline& timeline : animation.deforms) {
            const auto [skin, name] = skinEntryOf(timeline.slot, timeline.attachment);
            bySkin[skin][timeline.slot].push_back({name, &timeline, nullptr});
        }
        for (const SequenceTimeline& timeline : animation.sequences) {
            // Without this check a 4.0 or 3.8 file would get sequence keys that its layout has no
            // type byte to announce.
            if (!sequences_) {
                throw WriteError("image sequences have a binary form from version 4.1");
            }
            const auto [skin, name] = skinEntryOf(timeline.slot, timeline.attachment);
            bySkin[skin][timeline.slot].push_back({name, nullptr, &timeline});
        }
        body_.size(bySkin.size());
        for (const auto& [skin, slots] : bySkin) {
            body_.varint(skin);
            body_.size(slots.size());
            for (const auto& [slot, timelines] : slots) {
                body_.varint(slot);
                body_.size(timelines.size());
                for (const auto& [name, timeline, frames] : timelines) {
                    stringRef(name);
                    if (frames != nullptr) {
                        writeSequenceKeys(*frames);
                        continue;
                    }
                    if (newer_) {
                        writeDeformKeys4(*timeline);
                        continue;
                    }
                    body_.size(timeline->times.size());
                    for (std::size_t key = 0; key < timeline->times.size(); ++key) {
                        body_.number(timeline->times[key]);
                        writeDeformOffsets(*timeline, key);
                        if (key + 1 < timeline->times.size()) {
                            // A deform key has one curve for all its vertices, with handles given
                            // as shares already. Pretending a channel that goes from 0 to 1 makes
                            // writeCurve subtract 0 and divide by 1, so the handles pass through
                            // unchanged.
                            const std::vector<float> shares = {0, 1};
                            writeCurve({timeline->curves[key]}, shares, 1, 0);
                        }
                    }
                }
            }
        }
    }

    // Image sequence keys: their type and count, then per key its time, the mode and the
    // first frame in one 32-bit word, and the delay.
    void writeSequenceKeys(const SequenceTimeline& timeline) {
        // Type 1 marks image sequence keys, and writeDeformKeys4 writes 0 for its own kind in the
        // same place.
        body_.byte(1);
        body_.size(timeline.times.size());
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            // The mode takes the lowest four bits and the frame index the rest: index 3 with mode
            // 2 gives 0x32. A mode above 15 would run into the index.
            body_.int32(static_cast<std::uint32_t>(timeline.indices[key]) << 4 |
                        static_cast<std::uint32_t>(timeline.modes[key]));
            body_.number(timeline.delays[key]);
        }
    }

    // The offsets a deform key moves: their count, and when there are any the first one
    // and the values.
    void writeDeformOffsets(const DeformTimeline& timeline, std::size_t key) {
        // The count is of floats, not of vertices. A key without offsets ends after the zero, so
        // its starting position is not written and the reader must not expect one.
        body_.size(timeline.deltas[key].size());
        if (!timeline.deltas[key].empty()) {
            body_.varint(timeline.offsets[key]);
            for (const float value : timeline.deltas[key]) {
                body_.number(value);
            }
        }
    }

    // Version 4 deform keys (typed from 4.1): counts of keys and Bézier curves, then per
    // key its time, the curve from the key before, and its offsets.
    void writeDeformKeys4(const DeformTimeline& timeline) {
        // From 4.1 on the same list can hold image sequences, so a type byte is needed. In 4.0
        // data it is absent, and writing it would shift all that follows.
        if (sequences_) {
            body_.byte(0);
        }
        body_.size(timeline.times.size());
        body_.size(bezierCount(timeline.curves, 1));
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            if (key > 0) {
                // Hands over a two-key stretch with one channel that goes from 0 to 1, hence the
                // key index 0. The times are the real ones, because version 4 handles are absolute
                // in time, while their values stay shares of the deformation.
                writeCurve4({timeline.curves[key - 1]}, {0, 1},
                            {timeline.times[key - 1], timeline.times[key]}, 1, 0);
            }
            writeDeformOffsets(timeline, key);
        }
    }

    void writeDrawOrder(const Animation& animation) {
        // No draw order keys is written as a count of zero, so the event keys that follow are
        // still found.
        if (!animation.drawOrder) {
            body_.varint(0);
            return;
        }
        const DrawOrderTimeline& timeline = *animation.drawOrder;
        body_.size(timeline.times.size());
        for (std::size_t key = 0; key < timeline.times.size(); ++key) {
            body_.number(timeline.times[key]);
            const std::vector<int>& order = timeline.orders[key];
            std::vector<std::pair<int, int>> offsets;
            // The order lists the slot drawn at each position, and the file wants how far each
            // slot moves from its setup place. The order {2, 0, 1} gives slot 2 an offset of -2
            // and slots 0 and 1 an offset of +1. Slots that stay put are written too, with 0.
            for (std::size_t position = 0; position < order.size(); ++position) {
                offsets.emplace_back(order[position], static_cast<int>(position) - order[position]);
            }
            // The file lists the slots in ascending order, as readers walk through the slots once
            // while applying the offsets.
            std::sort(offsets.begin(), offsets.end());
            body_.size(offsets.size());
            for (const auto& [slot, offset] : offsets) {
                body_.varint(slot);
                // Not zig-zag coded: a negative offset goes out as its 32-bit pattern in five
                // bytes, so -2 is FE FF FF FF 0F, and reading it back into 32 bits restores the
                // sign.
                body_.varint(offset);
            }
        }
    }

    void writeEventKeys(const Animation& animation) {
        body_.size(animation.events.size());
        for (const EventKey& key : animation.events) {
            const EventData& data = model_.events[static_cast<std::size_t>(key.event)];
            body_.number(key.time);
            body_.varint(key.event);
            body_.varint(key.intValue, false);
            body_.number(key.floatValue);
            // A key repeats its text only where it differs from the event's default. The 4.2
            // layout marks the default by an absent string, the others by a false flag. A text
            // changed to empty still counts as different and is written as such.
            const bool ownString = key.stringValue != data.stringValue;
            if (packed_) {
                body_.string(ownString ? std::optional<std::string>(key.stringValue)
                                       : std::nullopt);
            } else {
                body_.boolean(ownString);
                if (ownString) {
                    body_.string(key.stringValue);
                }
            }
            // Whether volume and balance follow depends on the event's audio path, not on the key.
            // This must be the same test as in writeEvents, as the reader has nothing else to go
            // by.
            if (!data.audioPath.empty()) {
                body_.number(key.volume);
                body_.number(key.balance);
            }
        }
    }

    void writeAnimation(const Animation& animation) {
        body_.string(animation.name);
        if (newer_) {
            // Version 4 data announces the total number of timelines up front. The draw order
            // counts as one and all event keys together as one, if there are any. A new kind of
            // timeline has to be added to this sum as well as to the calls below.
            body_.size(animation.values.size() + animation.attachments.size() +
                       animation.deforms.size() + animation.sequences.size() +
                       animation.inherits.size() + animation.physicsResets.size() +
                       (animation.drawOrder ? 1 : 0) + (animation.events.empty() ? 0 : 1));
        }
        // The groups come in this fixed order, each starting with its own count, which is 0 when
        // the animation has nothing of the kind.
        writeSlotTimelines(animation);
        writeBoneTimelines(animation);
        writeConstraintTimelines(animation);
        writeDeforms(animation);
        writeDrawOrder(animation);
        writeEventKeys(animation);
    }

    // Held by reference, so the model must outlive the writer and stay unchanged while it works.
    const SkeletonModel& model_;
    // True for all version 4 layouts. The order of these members matters: sequences_ is
    // initialised from packed_, and so has to be declared after it.
    bool newer_;
    // The 4.2 layout: settings in flag bytes, physics constraints.
    bool packed_;
    // True from 4.1 on. It allows image sequences and also decides whether deform keys start with
    // a type byte.
    bool sequences_;
    // Whether the editor's own data (colours, icons, visibility, mesh edges) is written.
    bool nonessential_;
    ByteWriter body_;
    // The shared strings in order of first use, with stringIndex_ giving the position of each,
    // counted from 0. References in the body are one higher, as 0 means no string.
    std::vector<std::string> strings_;
    std::map<std::string, std::size_t> stringIndex_;
};

}  // namespace

// The bytes are returned only when the whole model could be written. Anything the chosen layout
// cannot express throws a WriteError instead, so a caller never receives a partial skeleton.
// Passing nonessential as true requires a model of version 4.2.
std::vector<std::uint8_t> writeBinary(const SkeletonModel& model, bool nonessential) {
    return Writer(model, nonessential).write();
}

}  // namespace makeskeletons
