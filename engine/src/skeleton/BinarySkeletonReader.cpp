// The binary skeleton reader for editor version 3.8, 4.0, 4.1 and 4.2 data: big-endian floats
// and 32-bit colours, variable-length integers (7 bits a byte, low bits first), strings as
// a length plus one (0 for none) and their bytes, and a table of strings that attachment,
// skin and event names refer to by index. Version 3.8 data starts with a hash string and
// keys values with curves given as shares; version 4 data starts with an eight-byte hash,
// splits bone timelines per channel, keys colours as bytes and gives Bézier points per
// channel in time and value; 4.1 adds image sequences to regions and meshes. 4.2 packs the
// settings of constraints, attachments and IK keys into flag bytes (leaving out values at
// their defaults), writes mesh triangles as variable-length integers without a count, and
// adds physics constraints, bone inherit keys and physics keys.
// Constraints come after the slots, their timelines after the bone timelines. Every count
// is checked against the bytes left before anything is allocated.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "ReadSupport.h"
#include "engine/skeleton/SkeletonReader.h"

namespace engine::skeleton {

namespace {

using namespace detail;

enum AttachmentCode : std::uint8_t {
    kRegion,
    kBoundingBox,
    kMesh,
    kLinkedMesh,
    kPath,
    kPoint,
    kClipping
};
enum SlotTimelineCode : std::uint8_t { kAttachmentKeys, kColorKeys, kTwoColorKeys };
enum BoneTimelineCode : std::uint8_t { kRotateKeys, kTranslateKeys, kScaleKeys, kShearKeys };
enum CurveCode : std::uint8_t { kLinearCurve, kSteppedCurve, kBezierCurve };
enum SlotTimelineCode4 : std::uint8_t { kAttachment4, kRgba4, kRgb4, kRgba24, kRgb24, kAlpha4 };
enum PathTimelineCode4 : std::uint8_t { kPathPosition4, kPathSpacing4, kPathMix4 };
enum AttachmentTimelineCode4 : std::uint8_t { kDeform4, kSequence4 };
enum BoneTimelineCode42 : std::uint8_t { kInherit42 = 10 };
enum PhysicsTimelineCode42 : std::uint8_t {
    kPhysicsInertia42,
    kPhysicsStrength42,
    kPhysicsDamping42,
    kPhysicsMass42 = 4,
    kPhysicsWind42,
    kPhysicsGravity42,
    kPhysicsMix42,
    kPhysicsReset42
};

// The layouts of binary data, by editor version.
enum class Layout { V38, V40, V41, V42 };

// Reads values from the bytes in order; every read past the end is a FormatError.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t remaining() const { return bytes_.size() - position_; }

    // One byte.
    std::uint8_t byte() {
        need(1);
        return bytes_[position_++];
    }

    bool boolean() { return byte() != 0; }

    // A 32-bit big-endian integer.
    std::uint32_t int32() {
        need(4);
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8) | bytes_[position_++];
        }
        return value;
    }

    // A big-endian float that must be a finite number.
    float number() {
        const float value = std::bit_cast<float>(int32());
        if (!std::isfinite(value)) {
            fail("a number is not finite");
        }
        return value;
    }

    // A variable-length integer; zig-zag coded unless it is known to be positive.
    int varint(bool positive = true) {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const std::uint8_t next = byte();
            value |= static_cast<std::uint32_t>(next & 0x7F) << shift;
            if ((next & 0x80) == 0) {
                if (!positive) {
                    value = (value >> 1) ^ (0u - (value & 1));
                }
                return static_cast<int>(value);
            }
        }
        fail("a number runs on too long");
    }

    // A count of items each taking at least `bytesEach` bytes; never more than is left.
    std::size_t count(std::size_t bytesEach = 1) {
        const int value = varint();
        if (value < 0 || static_cast<std::size_t>(value) > remaining() / bytesEach) {
            fail("a count of " + std::to_string(value) + " is larger than the data");
        }
        return static_cast<std::size_t>(value);
    }

    // An index below a limit.
    int index(std::size_t limit, const char* what) {
        const int value = varint();
        if (value < 0 || static_cast<std::size_t>(value) >= limit) {
            fail(std::string(what) + " index " + std::to_string(value) + " is out of range");
        }
        return value;
    }

    // A length-prefixed UTF-8 string (length plus one); nullopt for a length of 0.
    std::optional<std::string> string() {
        const int length = varint();
        if (length == 0) {
            return std::nullopt;
        }
        const auto size = static_cast<std::size_t>(static_cast<std::uint32_t>(length)) - 1;
        need(size);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), size);
        position_ += size;
        return text;
    }

    // Eight bytes as sixteen hexadecimal digits.
    std::string hash64() {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t value = byte();
            hex += kDigits[value >> 4];
            hex += kDigits[value & 0xF];
        }
        return hex;
    }

    // Floats, `count` of them, times a scale.
    std::vector<float> numbers(std::size_t count, float scale) {
        if (count > remaining() / 4) {
            fail("a list of numbers is longer than the data");
        }
        std::vector<float> values(count);
        for (float& value : values) {
            value = number() * scale;
        }
        return values;
    }

private:
    // Raises the format error when fewer than `size` bytes are left.
    void need(std::size_t size) const {
        if (size > remaining()) {
            fail("the data ends early");
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// A 32-bit RGBA colour.
Color colorOf(std::uint32_t rgba) {
    return {static_cast<float>((rgba >> 24) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgba & 0xFF) / 255.0f};
}

// The version of binary data: the older header's second string, or the newer header's
// string after an eight-byte hash.
struct Header {
    std::string hash;
    std::string version;
};

// True for a version text of digits and dots such as "3.8.99".
bool looksLikeVersion(const std::string& text) {
    return !text.empty() && text.size() <= 32 && text[0] >= '0' && text[0] <= '9' &&
           text.find('.') != std::string::npos && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.' || (c >= 'a' && c <= 'z') || c == '-';
           });
}

// Reads the whole binary data into a model.
class BinaryReader {
public:
    BinaryReader(std::span<const std::uint8_t> bytes, float scale) : input_(bytes), scale_(scale) {}

    // Reads the whole file into a finished model.
    std::shared_ptr<SkeletonModel> read(std::span<const std::uint8_t> bytes) {
        readHeader(bytes);
        readStrings();
        readBones();
        readSlots();
        readConstraints();
        readSkins();
        resolveLinkedMeshes();
        readEvents();
        const std::size_t animations = input_.count();
        for (std::size_t i = 0; i < animations; ++i) {
            readAnimation();
        }
        completeModel(model_);
        return std::make_shared<SkeletonModel>(std::move(model_));
    }

private:
    // A linked mesh's parent, found once every skin is read: by the skin's name (none for
    // the default skin), or from 4.2 by the skin's index.
    struct LinkedMesh {
        int attachment;
        int slot;
        std::optional<std::string> skin;
        std::optional<int> skinIndex;
        std::string parent;
        bool inheritsDeform;
    };

    // Checks the version, then reads the skeleton's bounds and the optional extras.
    void readHeader(std::span<const std::uint8_t> bytes) {
        ByteReader older(bytes);
        std::optional<std::string> hash;
        std::optional<std::string> version;
        try {
            hash = older.string();
            version = older.string();
        } catch (const FormatError&) {
            version.reset();
        }
        if (version && looksLikeVersion(*version)) {
            layout_ = layoutOf(*version);
            input_ = older;
            if (layout_ != Layout::V38) {
                fail("binary data of editor version " + *version + " has the older header");
            }
        } else {
            ByteReader newer(bytes);
            try {
                hash = newer.hash64();
                version = newer.string();
            } catch (const FormatError&) {
                version.reset();
            }
            if (!version || !looksLikeVersion(*version)) {
                fail("the data is not binary skeleton data");
            }
            layout_ = layoutOf(*version);
            input_ = newer;
            if (layout_ == Layout::V38) {
                fail("binary data of editor version " + *version + " has the newer header");
            }
            if (hash == std::string(16, '0')) {
                hash.reset();
            }
        }
        model_.hash = hash.value_or("");
        model_.version = *version;
        model_.x = input_.number() * scale_;
        model_.y = input_.number() * scale_;
        model_.width = input_.number() * scale_;
        model_.height = input_.number() * scale_;
        if (layout_ == Layout::V42) {
            model_.referenceScale = input_.number() * scale_;
        }
        nonessential_ = input_.boolean();
        if (nonessential_) {
            model_.fps = input_.number();
            model_.imagesPath = input_.string().value_or("");
            input_.string();
        }
    }

    // The layout of data of an editor version; fails for versions it does not read.
    static Layout layoutOf(const std::string& version) {
        if (version.starts_with("3.8.")) {
            return Layout::V38;
        }
        if (version.starts_with("4.0.")) {
            return Layout::V40;
        }
        if (version.starts_with("4.1.")) {
            return Layout::V41;
        }
        if (version.starts_with("4.2.")) {
            return Layout::V42;
        }
        fail("binary data of editor version " + version +
             " is not supported; version 3.8, 4.0, 4.1 or 4.2 binary or JSON data is");
    }

    // The table of strings that later records refer to by index.
    void readStrings() {
        const std::size_t count = input_.count();
        strings_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            strings_.push_back(input_.string().value_or(""));
        }
    }

    // A string of the table by its index plus one; nullopt for 0.
    std::optional<std::string> stringRef() {
        const int reference = input_.varint();
        if (reference == 0) {
            return std::nullopt;
        }
        if (reference < 0 || static_cast<std::size_t>(reference) > strings_.size()) {
            fail("a string reference is out of range");
        }
        return strings_[static_cast<std::size_t>(reference) - 1];
    }

    // The bones, each after its parent.
    void readBones() {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            BoneData bone;
            bone.name = input_.string().value_or("");
            if (i > 0) {
                bone.parent = input_.index(i, "a parent bone");
            }
            bone.rotation = input_.number();
            bone.x = input_.number() * scale_;
            bone.y = input_.number() * scale_;
            bone.scaleX = input_.number();
            bone.scaleY = input_.number();
            bone.shearX = input_.number();
            bone.shearY = input_.number();
            bone.length = input_.number() * scale_;
            bone.inherit = static_cast<Inherit>(input_.index(5, "a transform mode"));
            bone.skinRequired = input_.boolean();
            if (nonessential_) {
                input_.int32();
                if (layout_ == Layout::V42) {
                    input_.string();
                    input_.boolean();
                }
            }
            model_.bones.push_back(std::move(bone));
        }
    }

    // The slots with their bone, colour, setup attachment and blend mode.
    void readSlots() {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            SlotData slot;
            slot.name = input_.string().value_or("");
            if (nonessential_ && layout_ == Layout::V42) {
                slot.name = withoutFolder(slot.name);
            }
            slot.bone = input_.index(model_.bones.size(), "a slot's bone");
            slot.color = colorOf(input_.int32());
            input_.int32();
            slot.attachment = stringRef();
            slot.blend = static_cast<BlendMode>(input_.index(4, "a blend mode"));
            if (nonessential_ && layout_ == Layout::V42) {
                input_.boolean();
            }
            model_.slots.push_back(std::move(slot));
        }
    }

    // A list of bone indices.
    std::vector<int> boneList() {
        std::vector<int> bones(input_.count());
        for (int& bone : bones) {
            bone = input_.index(model_.bones.size(), "a constraint's bone");
        }
        return bones;
    }

    // A mode by its number below a count.
    template <class Mode>
    Mode modeOf(std::size_t count, const char* what) {
        return static_cast<Mode>(input_.index(count, what));
    }

    // The name, order, skin flag (a flag bit of the settings in 4.2 IK and transform
    // constraints) and bones every constraint starts with.
    template <class Data>
    Data constraintHeader(bool skinFlag = true) {
        Data data;
        data.name = input_.string().value_or("");
        data.order = input_.varint();
        if (skinFlag) {
            data.skinRequired = input_.boolean();
        }
        data.bones = boneList();
        return data;
    }

    // A number that follows when a flag bit is set, times a scale; else the fallback.
    float numberIf(std::uint8_t flags, unsigned bit, float fallback, float scale = 1) {
        return (flags & bit) != 0 ? input_.number() * scale : fallback;
    }

    // IK, transform, path and (from 4.2) physics constraints.
    void readConstraints() {
        const bool packed = layout_ == Layout::V42;
        const std::size_t ik = input_.count();
        for (std::size_t i = 0; i < ik; ++i) {
            auto data = constraintHeader<IkConstraintData>(!packed);
            data.target = input_.index(model_.bones.size(), "a constraint's target");
            if (packed) {
                readPackedIk(data);
            } else {
                readIk(data);
            }
            model_.ikConstraints.push_back(std::move(data));
        }
        const std::size_t transforms = input_.count();
        for (std::size_t i = 0; i < transforms; ++i) {
            auto data = constraintHeader<TransformConstraintData>(!packed);
            data.target = input_.index(model_.bones.size(), "a constraint's target");
            if (packed) {
                readPackedTransform(data);
            } else {
                readTransform(data);
            }
            model_.transformConstraints.push_back(std::move(data));
        }
        const std::size_t paths = input_.count();
        for (std::size_t i = 0; i < paths; ++i) {
            auto data = constraintHeader<PathConstraintData>();
            data.target = input_.index(model_.slots.size(), "a constraint's slot");
            readPath(data);
            model_.pathConstraints.push_back(std::move(data));
        }
        if (packed) {
            const std::size_t physics = input_.count();
            for (std::size_t i = 0; i < physics; ++i) {
                model_.physicsConstraints.push_back(readPhysics());
            }
        }
    }

    // IK settings up to 4.1: mix, softness, bend direction, compress, stretch, uniform.
    void readIk(IkConstraintData& data) {
        data.mix = input_.number();
        data.softness = input_.number() * scale_;
        data.bendDirection = static_cast<std::int8_t>(input_.byte()) < 0 ? -1 : 1;
        data.compress = input_.boolean();
        data.stretch = input_.boolean();
        data.uniform = input_.boolean();
    }

    // 4.2 IK settings in a flag byte: skin, bend direction, compress, stretch, uniform, a
    // mix other than 0 (given as a number unless it is 1) and a softness number.
    void readPackedIk(IkConstraintData& data) {
        const std::uint8_t flags = input_.byte();
        data.skinRequired = (flags & 1) != 0;
        data.bendDirection = (flags & 2) != 0 ? 1 : -1;
        data.compress = (flags & 4) != 0;
        data.stretch = (flags & 8) != 0;
        data.uniform = (flags & 16) != 0;
        data.mix = (flags & 32) != 0 ? numberIf(flags, 64, 1) : 0;
        data.softness = numberIf(flags, 128, 0, scale_);
    }

    // Transform settings up to 4.1: space, offsets and mixes (one per axis from 4.0).
    void readTransform(TransformConstraintData& data) {
        const bool newer = layout_ != Layout::V38;
        data.local = input_.boolean();
        data.relative = input_.boolean();
        data.offsetRotation = input_.number();
        data.offsetX = input_.number() * scale_;
        data.offsetY = input_.number() * scale_;
        data.offsetScaleX = input_.number();
        data.offsetScaleY = input_.number();
        data.offsetShearY = input_.number();
        data.mixRotate = input_.number();
        data.mixX = input_.number();
        data.mixY = newer ? input_.number() : data.mixX;
        data.mixScaleX = input_.number();
        data.mixScaleY = newer ? input_.number() : data.mixScaleX;
        data.mixShearY = input_.number();
    }

    // 4.2 transform settings: a flag byte of skin, space and the offsets given, then one of
    // the shear offset and the mixes given; what is not given is 0.
    void readPackedTransform(TransformConstraintData& data) {
        std::uint8_t flags = input_.byte();
        data.skinRequired = (flags & 1) != 0;
        data.local = (flags & 2) != 0;
        data.relative = (flags & 4) != 0;
        data.offsetRotation = numberIf(flags, 8, 0);
        data.offsetX = numberIf(flags, 16, 0, scale_);
        data.offsetY = numberIf(flags, 32, 0, scale_);
        data.offsetScaleX = numberIf(flags, 64, 0);
        data.offsetScaleY = numberIf(flags, 128, 0);
        flags = input_.byte();
        data.offsetShearY = numberIf(flags, 1, 0);
        data.mixRotate = numberIf(flags, 2, 0);
        data.mixX = numberIf(flags, 4, 0);
        data.mixY = numberIf(flags, 8, 0);
        data.mixScaleX = numberIf(flags, 16, 0);
        data.mixScaleY = numberIf(flags, 32, 0);
        data.mixShearY = numberIf(flags, 64, 0);
    }

    // Path settings: the modes (three numbers, or from 4.2 the bits of a flag byte that
    // also says whether a rotation offset is given), offset, position, spacing and mixes.
    void readPath(PathConstraintData& data) {
        if (layout_ == Layout::V42) {
            const std::uint8_t flags = input_.byte();
            data.positionMode = static_cast<PositionMode>(flags & 1);
            data.spacingMode = static_cast<SpacingMode>((flags >> 1) & 3);
            if (((flags >> 3) & 3) > 2) {
                fail("unknown rotate mode " + std::to_string((flags >> 3) & 3));
            }
            data.rotateMode = static_cast<RotateMode>((flags >> 3) & 3);
            data.offsetRotation = numberIf(flags, 128, 0);
        } else {
            data.positionMode = modeOf<PositionMode>(2, "a position mode");
            data.spacingMode = modeOf<SpacingMode>(4, "a spacing mode");
            data.rotateMode = modeOf<RotateMode>(3, "a rotate mode");
            data.offsetRotation = input_.number();
        }
        data.position = input_.number();
        if (data.positionMode == PositionMode::Fixed) {
            data.position *= scale_;
        }
        data.spacing = input_.number();
        if (data.spacingMode == SpacingMode::Length || data.spacingMode == SpacingMode::Fixed) {
            data.spacing *= scale_;
        }
        data.mixRotate = input_.number();
        data.mixX = input_.number();
        data.mixY = layout_ != Layout::V38 ? input_.number() : data.mixX;
    }

    // A 4.2 physics constraint: name, order, bone, a flag byte of skin and the settings
    // given, the steps per second as a byte, the spring's numbers, and a flag byte of the
    // settings that follow the skeleton-wide values and of a mix other than 1.
    PhysicsConstraintData readPhysics() {
        PhysicsConstraintData data;
        data.name = input_.string().value_or("");
        data.order = input_.varint();
        data.bone = input_.index(model_.bones.size(), "a physics constraint's bone");
        std::uint8_t flags = input_.byte();
        data.skinRequired = (flags & 1) != 0;
        data.x = numberIf(flags, 2, 0);
        data.y = numberIf(flags, 4, 0);
        data.rotate = numberIf(flags, 8, 0);
        data.scaleX = numberIf(flags, 16, 0);
        data.shearX = numberIf(flags, 32, 0);
        data.limit = numberIf(flags, 64, 5000) * scale_;
        const std::uint8_t fps = input_.byte();
        if (fps == 0) {
            fail("physics constraint " + inQuotes(data.name) + " has no steps per second");
        }
        data.step = 1.0f / static_cast<float>(fps);
        data.inertia = input_.number();
        data.strength = input_.number();
        data.damping = input_.number();
        data.massInverse = numberIf(flags, 128, 1);
        data.wind = input_.number();
        data.gravity = input_.number();
        flags = input_.byte();
        bool PhysicsConstraintData::*const globals[] = {
            &PhysicsConstraintData::inertiaGlobal, &PhysicsConstraintData::strengthGlobal,
            &PhysicsConstraintData::dampingGlobal, &PhysicsConstraintData::massGlobal,
            &PhysicsConstraintData::windGlobal,    &PhysicsConstraintData::gravityGlobal,
            &PhysicsConstraintData::mixGlobal};
        for (std::size_t bit = 0; bit < std::size(globals); ++bit) {
            data.*globals[bit] = (flags & (1u << bit)) != 0;
        }
        data.mix = numberIf(flags, 128, 1);
        return data;
    }

    // The default skin (slots only), then the named skins; the default skin comes first.
    void readSkins() {
        readSkin(true);
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            readSkin(false);
        }
    }

    // One skin (the unnamed default skin first) with its attachments by slot. Named skins
    // list their bones and constraints; from 4.2 their name is a string of its own, an
    // editor colour follows it, and physics constraints are listed too.
    void readSkin(bool isDefault) {
        Skin skin;
        const bool v42 = layout_ == Layout::V42;
        if (isDefault) {
            skin.name = "default";
        } else {
            skin.name = (v42 ? input_.string() : stringRef()).value_or("");
            if (v42) {
                skipNonessentialColor();
            }
            std::vector<std::pair<std::vector<int>*, std::size_t>> lists = {
                {&skin.bones, model_.bones.size()},
                {&skin.ikConstraints, model_.ikConstraints.size()},
                {&skin.transformConstraints, model_.transformConstraints.size()},
                {&skin.pathConstraints, model_.pathConstraints.size()}};
            if (v42) {
                lists.emplace_back(&skin.physicsConstraints, model_.physicsConstraints.size());
            }
            for (const auto& [list, limit] : lists) {
                const std::size_t count = input_.count();
                for (std::size_t i = 0; i < count; ++i) {
                    list->push_back(input_.index(limit, "a skin's bone or constraint"));
                }
            }
        }
        const std::size_t slots = input_.count();
        if (isDefault && slots == 0) {
            return;
        }
        for (std::size_t i = 0; i < slots; ++i) {
            const int slot = input_.index(model_.slots.size(), "a skin's slot");
            const std::size_t attachments = input_.count();
            for (std::size_t j = 0; j < attachments; ++j) {
                const auto name = stringRef();
                if (!name) {
                    fail("skin " + inQuotes(skin.name) + " has an attachment without a name");
                }
                skin.entries[{slot, *name}] =
                    v42 ? readPackedAttachment(slot, *name) : readAttachment(slot, *name);
            }
        }
        model_.skins.push_back(std::move(skin));
    }

    // Vertices up to 4.1: a flag for weights, then the vertices.
    Vertices readVertices(std::size_t count) {
        const bool weighted = input_.boolean();
        return readVertices(count, weighted);
    }

    // Vertices: x, y pairs, or per vertex its bones with positions and weights.
    Vertices readVertices(std::size_t count, bool weighted) {
        Vertices vertices;
        vertices.count = static_cast<int>(count);
        if (!weighted) {
            vertices.positions = input_.numbers(count * 2, scale_);
            return vertices;
        }
        vertices.weighted = true;
        for (std::size_t vertex = 0; vertex < count; ++vertex) {
            const std::size_t bones = input_.count(13);
            vertices.bones.push_back(static_cast<int>(bones));
            for (std::size_t i = 0; i < bones; ++i) {
                vertices.bones.push_back(input_.index(model_.bones.size(), "a weight's bone"));
                vertices.positions.push_back(input_.number() * scale_);
                vertices.positions.push_back(input_.number() * scale_);
                vertices.weights.push_back(input_.number());
            }
        }
        return vertices;
    }

    // Triangle corners or edges: a count, then 16-bit indices.
    std::vector<std::uint16_t> readShorts() {
        const std::size_t count = input_.count(2);
        std::vector<std::uint16_t> values(count);
        for (std::uint16_t& value : values) {
            const std::uint32_t high = input_.byte();
            value = static_cast<std::uint16_t>((high << 8) | input_.byte());
        }
        return values;
    }

    // One attachment of a skin slot, added to the model; its index there.
    int readAttachment(int slot, const std::string& key) {
        Attachment attachment;
        attachment.name = stringRef().value_or(key);
        const std::uint8_t type = input_.byte();
        const auto index = static_cast<int>(model_.attachments.size());
        switch (type) {
            case kRegion:
                attachment.type = AttachmentType::Region;
                attachment.path = stringRef().value_or(attachment.name);
                attachment.rotation = input_.number();
                readRegionPlacement(attachment);
                attachment.color = colorOf(input_.int32());
                readSequence(attachment);
                break;
            case kBoundingBox:
            case kClipping:
                attachment.type =
                    type == kBoundingBox ? AttachmentType::BoundingBox : AttachmentType::Clipping;
                if (type == kClipping) {
                    attachment.clipEnd = input_.index(model_.slots.size(), "a clipping end slot");
                }
                attachment.vertices = readVertices(input_.count());
                skipNonessentialColor();
                break;
            case kMesh:
                readMesh(attachment);
                break;
            case kLinkedMesh: {
                attachment.type = AttachmentType::Mesh;
                attachment.path = stringRef().value_or(attachment.name);
                attachment.color = colorOf(input_.int32());
                auto skin = stringRef();
                auto parent = stringRef();
                const bool inheritsDeform = input_.boolean();
                readSequence(attachment);
                if (nonessential_) {
                    attachment.width = input_.number() * scale_;
                    attachment.height = input_.number() * scale_;
                }
                if (!parent) {
                    fail("a linked mesh names no parent");
                }
                linkedMeshes_.push_back({index, slot, std::move(skin), std::nullopt,
                                         std::move(*parent), inheritsDeform});
                break;
            }
            case kPath: {
                attachment.type = AttachmentType::Path;
                attachment.closed = input_.boolean();
                attachment.constantSpeed = input_.boolean();
                const std::size_t count = input_.count();
                attachment.vertices = readVertices(count);
                attachment.lengths = input_.numbers(count / 3, scale_);
                skipNonessentialColor();
                break;
            }
            case kPoint:
                readPoint(attachment);
                break;
            default:
                fail("unknown attachment type " + std::to_string(type));
        }
        return addAttachment(std::move(attachment));
    }

    // Adds an attachment to the model (its path the name when none is given); its index.
    int addAttachment(Attachment attachment) {
        if (attachment.path.empty()) {
            attachment.path = attachment.name;
        }
        model_.attachments.push_back(std::move(attachment));
        return static_cast<int>(model_.attachments.size()) - 1;
    }

    // A region's centre, scale and size.
    void readRegionPlacement(Attachment& region) {
        region.x = input_.number() * scale_;
        region.y = input_.number() * scale_;
        region.scaleX = input_.number();
        region.scaleY = input_.number();
        region.width = input_.number() * scale_;
        region.height = input_.number() * scale_;
    }

    // A point attachment: its turn and position.
    void readPoint(Attachment& point) {
        point.type = AttachmentType::Point;
        point.rotation = input_.number();
        point.x = input_.number() * scale_;
        point.y = input_.number() * scale_;
        skipNonessentialColor();
    }

    // A 4.2 attachment: a flag byte holding the type in its low three bits, whether a name
    // of the attachment's own follows, and per type which settings follow.
    int readPackedAttachment(int slot, const std::string& key) {
        const std::uint8_t flags = input_.byte();
        Attachment attachment;
        attachment.name = (flags & 8) != 0 ? stringRef().value_or(key) : key;
        const int type = flags & 7;
        switch (type) {
            case kRegion:
                attachment.type = AttachmentType::Region;
                readPackedLook(attachment, flags);
                attachment.rotation = numberIf(flags, 128, 0);
                readRegionPlacement(attachment);
                break;
            case kBoundingBox:
            case kClipping:
                attachment.type =
                    type == kBoundingBox ? AttachmentType::BoundingBox : AttachmentType::Clipping;
                if (type == kClipping) {
                    attachment.clipEnd = input_.index(model_.slots.size(), "a clipping end slot");
                }
                attachment.vertices = readVertices(input_.count(), (flags & 16) != 0);
                skipNonessentialColor();
                break;
            case kMesh:
                readPackedMesh(attachment, flags);
                break;
            case kLinkedMesh:
                readPackedLinkedMesh(attachment, flags, slot);
                break;
            case kPath: {
                attachment.type = AttachmentType::Path;
                attachment.closed = (flags & 16) != 0;
                attachment.constantSpeed = (flags & 32) != 0;
                const std::size_t count = input_.count();
                attachment.vertices = readVertices(count, (flags & 64) != 0);
                attachment.lengths = input_.numbers(count / 3, scale_);
                skipNonessentialColor();
                break;
            }
            case kPoint:
                readPoint(attachment);
                break;
            default:
                fail("unknown attachment type " + std::to_string(type));
        }
        return addAttachment(std::move(attachment));
    }

    // What 4.2 regions and meshes may give after their flag byte: a path, a colour and an
    // image sequence.
    void readPackedLook(Attachment& attachment, std::uint8_t flags) {
        attachment.path =
            (flags & 16) != 0 ? stringRef().value_or(attachment.name) : attachment.name;
        attachment.color = (flags & 32) != 0 ? colorOf(input_.int32()) : Color{};
        if ((flags & 64) != 0) {
            readSequenceNumbers(attachment);
        }
    }

    // A 4.2 mesh: the hull's vertex count, the vertices, their uvs, then the triangles'
    // corners as variable-length integers, as many as a triangulation of the hull around
    // the inner vertices has (the data gives no count); with nonessential data the
    // edges, width and height.
    void readPackedMesh(Attachment& mesh, std::uint8_t flags) {
        mesh.type = AttachmentType::Mesh;
        readPackedLook(mesh, flags);
        const int hull = input_.varint();
        const std::size_t count = input_.count();
        mesh.vertices = readVertices(count, (flags & 128) != 0);
        mesh.uvs = input_.numbers(count * 2, 1);
        if (hull < 0 || static_cast<std::size_t>(hull) + 2 > count * 2) {
            fail("a mesh's hull of " + std::to_string(hull) + " vertices does not fit its " +
                 std::to_string(count));
        }
        mesh.hullLength = hull <= static_cast<int>(count) ? hull * 2 : -1;
        mesh.triangles = readCorners((count * 2 - static_cast<std::size_t>(hull) - 2) * 3);
        if (nonessential_) {
            const std::size_t edges = input_.count();
            for (std::size_t i = 0; i < edges; ++i) {
                input_.varint();
            }
            mesh.width = input_.number() * scale_;
            mesh.height = input_.number() * scale_;
        }
    }

    // Vertex indices, each a variable-length integer.
    std::vector<std::uint16_t> readCorners(std::size_t count) {
        if (count > input_.remaining()) {
            fail("a list of " + std::to_string(count) + " mesh indices is longer than the data");
        }
        std::vector<std::uint16_t> corners(count);
        for (std::uint16_t& corner : corners) {
            corner = static_cast<std::uint16_t>(input_.index(0x10000, "a mesh vertex"));
        }
        return corners;
    }

    // A 4.2 linked mesh: path, colour and sequence as a mesh's, whether it takes its
    // parent's deform keys, the index of the parent's skin, the parent's name, and with
    // nonessential data its width and height.
    void readPackedLinkedMesh(Attachment& mesh, std::uint8_t flags, int slot) {
        mesh.type = AttachmentType::Mesh;
        readPackedLook(mesh, flags);
        const bool inheritsDeform = (flags & 128) != 0;
        const int skin = input_.varint();
        auto parent = stringRef();
        if (nonessential_) {
            mesh.width = input_.number() * scale_;
            mesh.height = input_.number() * scale_;
        }
        if (!parent) {
            fail("a linked mesh names no parent");
        }
        linkedMeshes_.push_back({static_cast<int>(model_.attachments.size()), slot, std::nullopt,
                                 skin, std::move(*parent), inheritsDeform});
    }

    // The image sequence a version 4.1 region or mesh may have: a flag, then its numbers.
    void readSequence(Attachment& attachment) {
        if (layout_ == Layout::V41 && input_.boolean()) {
            readSequenceNumbers(attachment);
        }
    }

    // An image sequence's count, first number, digits and setup index.
    void readSequenceNumbers(Attachment& attachment) {
        attachment.sequence.count = input_.varint();
        attachment.sequence.start = input_.varint();
        attachment.sequence.digits = input_.varint();
        attachment.sequence.setupIndex = input_.varint();
    }

    // Skips the editor colour that data with nonessential fields carries.
    void skipNonessentialColor() {
        if (nonessential_) {
            input_.int32();
        }
    }

    // The fields of a mesh attachment: uvs, triangles, vertices and hull.
    void readMesh(Attachment& mesh) {
        mesh.type = AttachmentType::Mesh;
        mesh.path = stringRef().value_or(mesh.name);
        mesh.color = colorOf(input_.int32());
        const std::size_t count = input_.count(8);
        mesh.uvs = input_.numbers(count * 2, 1);
        mesh.triangles = readShorts();
        mesh.vertices = readVertices(count);
        // A hull longer than the mesh becomes -1 before doubling, for the shape check to refuse.
        const int hull = input_.varint();
        mesh.hullLength = hull >= 0 && static_cast<std::size_t>(hull) <= count ? hull * 2 : -1;
        readSequence(mesh);
        if (nonessential_) {
            readShorts();
            mesh.width = input_.number() * scale_;
            mesh.height = input_.number() * scale_;
        }
    }

    // Gives linked meshes their parent mesh's shape.
    void resolveLinkedMeshes() {
        for (const LinkedMesh& linked : linkedMeshes_) {
            int skin = linked.skin ? model_.findSkin(*linked.skin) : model_.defaultSkin();
            if (linked.skinIndex) {
                skin = static_cast<std::size_t>(*linked.skinIndex) < model_.skins.size()
                           ? *linked.skinIndex
                           : -1;
            }
            if (((linked.skin || linked.skinIndex) && skin < 0) ||
                !shareParentMesh(model_, skin, linked.slot, linked.attachment, linked.parent,
                                 linked.inheritsDeform)) {
                fail("the parent mesh " + inQuotes(linked.parent) + " of a linked mesh is unknown");
            }
        }
    }

    // The event definitions with their default values.
    void readEvents() {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            EventData event;
            event.name = (layout_ == Layout::V42 ? input_.string() : stringRef()).value_or("");
            event.intValue = input_.varint(false);
            event.floatValue = input_.number();
            event.stringValue = input_.string().value_or("");
            event.audioPath = input_.string().value_or("");
            if (!event.audioPath.empty()) {
                event.volume = input_.number();
                event.balance = input_.number();
            }
            model_.events.push_back(std::move(event));
        }
    }

    // The curve after a key: linear, stepped, or a Bézier given as shares.
    Curve readCurve() {
        switch (input_.byte()) {
            case kLinearCurve:
                return {};
            case kSteppedCurve:
                return {Curve::Type::Stepped};
            case kBezierCurve: {
                const float x1 = input_.number();
                const float y1 = input_.number();
                const float x2 = input_.number();
                const float y2 = input_.number();
                return shareBezier(x1, y1, x2, y2);
            }
            default:
                fail("unknown curve type");
        }
    }

    // Keys of one or two numbers (each key: time, values, then a curve unless it is the
    // last), the curve shared by the channels.
    ValueTimeline readValueKeys(int target, std::vector<Property> properties, float scale) {
        ValueTimeline timeline;
        timeline.target = target;
        timeline.properties = std::move(properties);
        const std::size_t channels = timeline.properties.size();
        const std::size_t keys = input_.count(4 + 4 * channels);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            for (std::size_t channel = 0; channel < channels; ++channel) {
                timeline.values.push_back(input_.number() * scale);
            }
            const Curve curve = key + 1 < keys ? readCurve() : Curve{};
            timeline.curves.insert(timeline.curves.end(), channels, curve);
        }
        if (timeline.properties.front() == Property::Rotate) {
            unwrapRotations(timeline);
        }
        resolveShareCurves(timeline);
        return timeline;
    }

    // A slot's attachment keys: a time and an attachment name (or none) each; the same in
    // every layout.
    AttachmentTimeline readAttachmentKeys(int slot) {
        AttachmentTimeline timeline;
        timeline.slot = slot;
        const std::size_t keys = input_.count(5);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            timeline.names.push_back(stringRef());
        }
        return timeline;
    }

    // Reads a list of targets (bones, slots or constraints, by index below `targets`), each
    // with its list of timelines, and calls `timeline(target, type)` at each type byte.
    template <typename ReadTimeline>
    void readTimelinesByTarget(std::size_t targets, const char* what, ReadTimeline&& timeline) {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            const int target = input_.index(targets, what);
            const std::size_t timelines = input_.count();
            for (std::size_t j = 0; j < timelines; ++j) {
                timeline(target, input_.byte());
            }
        }
    }

    // An animation's slot timelines: attachment and colour keys.
    void readSlotTimelines(Animation& animation) {
        readTimelinesByTarget(
            model_.slots.size(), "a timeline's slot", [&](int slot, std::uint8_t type) {
                if (type == kAttachmentKeys) {
                    animation.attachments.push_back(readAttachmentKeys(slot));
                } else if (type == kColorKeys || type == kTwoColorKeys) {
                    animation.values.push_back(readColorKeys(slot, type == kTwoColorKeys));
                } else {
                    fail("unknown slot timeline type " + std::to_string(type));
                }
            });
    }

    // Colour keys: time, RGBA (and a dark colour, read past), curve.
    ValueTimeline readColorKeys(int slot, bool twoColors) {
        ValueTimeline timeline;
        timeline.target = slot;
        timeline.properties = {Property::Red, Property::Green, Property::Blue, Property::Alpha};
        const std::size_t keys = input_.count(twoColors ? 12 : 8);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            const Color color = colorOf(input_.int32());
            timeline.values.insert(timeline.values.end(), {color.r, color.g, color.b, color.a});
            if (twoColors) {
                input_.int32();
            }
            const Curve curve = key + 1 < keys ? readCurve() : Curve{};
            timeline.curves.insert(timeline.curves.end(), 4, curve);
        }
        resolveShareCurves(timeline);
        return timeline;
    }

    // An animation's bone timelines: rotation, translation, scale and shear keys.
    void readBoneTimelines(Animation& animation) {
        using P = Property;
        readTimelinesByTarget(
            model_.bones.size(), "a timeline's bone", [&](int bone, std::uint8_t type) {
                switch (type) {
                    case kRotateKeys:
                        animation.values.push_back(readValueKeys(bone, {P::Rotate}, 1));
                        break;
                    case kTranslateKeys:
                        animation.values.push_back(readValueKeys(bone, {P::X, P::Y}, scale_));
                        break;
                    case kScaleKeys:
                        animation.values.push_back(readValueKeys(bone, {P::ScaleX, P::ScaleY}, 1));
                        break;
                    case kShearKeys:
                        animation.values.push_back(readValueKeys(bone, {P::ShearX, P::ShearY}, 1));
                        break;
                    default:
                        fail("unknown bone timeline type");
                }
            });
    }

    // The IK timeline's properties: two curved values, then three switches.
    static std::vector<Property> ikProperties() {
        using P = Property;
        return {P::IkMix, P::IkSoftness, P::IkBendDirection, P::IkCompress, P::IkStretch};
    }

    // An IK constraint's bend direction byte (signed) as 1 or -1.
    static float bendOf(std::uint8_t value) {
        return static_cast<std::int8_t>(value) < 0 ? -1.0f : 1.0f;
    }

    // Keys whose values the reader gives and whose one curve (as shares) all curved
    // values share; the rest of the values switch at each key.
    template <class ReadValues>
    ValueTimeline readSharedCurveKeys(int target, std::vector<Property> properties,
                                      std::size_t curved, std::size_t keyBytes,
                                      ReadValues&& readValues) {
        ValueTimeline timeline;
        timeline.target = target;
        timeline.properties = std::move(properties);
        const std::size_t keys = input_.count(keyBytes);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            readValues(timeline.values);
            const Curve curve = key + 1 < keys ? readCurve() : Curve{};
            timeline.curves.insert(timeline.curves.end(), curved, curve);
            timeline.curves.insert(timeline.curves.end(), timeline.properties.size() - curved,
                                   Curve{Curve::Type::Stepped});
        }
        resolveShareCurves(timeline);
        return timeline;
    }

    // The scale of a path constraint's position or spacing values.
    float pathScale(int constraint, bool spacing) const {
        const PathConstraintData& data =
            model_.pathConstraints[static_cast<std::size_t>(constraint)];
        if (spacing) {
            return data.spacingMode == SpacingMode::Length || data.spacingMode == SpacingMode::Fixed
                       ? scale_
                       : 1.0f;
        }
        return data.positionMode == PositionMode::Fixed ? scale_ : 1.0f;
    }

    // Version 3.8 constraint timelines: IK (mix, softness, bend direction, compress,
    // stretch), transform (rotate, translate, scale and shear mixes) and path (position,
    // spacing, rotate and translate mixes).
    void readConstraintTimelines(Animation& animation) {
        using P = Property;
        const std::size_t ik = input_.count();
        for (std::size_t i = 0; i < ik; ++i) {
            const int target = input_.index(model_.ikConstraints.size(), "an IK constraint");
            animation.values.push_back(
                readSharedCurveKeys(target, ikProperties(), 2, 15, [&](std::vector<float>& values) {
                    values.push_back(input_.number());
                    values.push_back(input_.number() * scale_);
                    values.push_back(bendOf(input_.byte()));
                    values.push_back(input_.boolean() ? 1.0f : 0.0f);
                    values.push_back(input_.boolean() ? 1.0f : 0.0f);
                }));
        }
        const std::size_t transforms = input_.count();
        for (std::size_t i = 0; i < transforms; ++i) {
            const int target =
                input_.index(model_.transformConstraints.size(), "a transform constraint");
            animation.values.push_back(readSharedCurveKeys(
                target,
                {P::TransformMixRotate, P::TransformMixX, P::TransformMixY, P::TransformMixScaleX,
                 P::TransformMixScaleY, P::TransformMixShearY},
                6, 20, [&](std::vector<float>& values) {
                    const float rotate = input_.number();
                    const float translate = input_.number();
                    const float scale = input_.number();
                    values.insert(values.end(),
                                  {rotate, translate, translate, scale, scale, input_.number()});
                }));
        }
        readTimelinesByTarget(
            model_.pathConstraints.size(), "a path constraint", [&](int target, std::uint8_t type) {
                if (type > kPathMix4) {
                    fail("unknown path constraint timeline type " + std::to_string(type));
                }
                if (type == kPathMix4) {
                    animation.values.push_back(readSharedCurveKeys(
                        target, {P::PathMixRotate, P::PathMixX, P::PathMixY}, 3, 12,
                        [&](std::vector<float>& values) {
                            const float rotate = input_.number();
                            const float translate = input_.number();
                            values.insert(values.end(), {rotate, translate, translate});
                        }));
                    return;
                }
                const float scale = pathScale(target, type == kPathSpacing4);
                animation.values.push_back(readSharedCurveKeys(
                    target, {type == kPathSpacing4 ? P::PathSpacing : P::PathPosition}, 1, 8,
                    [&](std::vector<float>& values) {
                        values.push_back(input_.number() * scale);
                    }));
            });
    }

    // An animation's deform timelines, by skin and slot.
    void readDeformTimelines(Animation& animation) {
        const std::size_t skins = input_.count();
        for (std::size_t i = 0; i < skins; ++i) {
            const int skin = input_.index(model_.skins.size(), "a deform timeline's skin");
            const std::size_t slots = input_.count();
            for (std::size_t j = 0; j < slots; ++j) {
                const int slot = input_.index(model_.slots.size(), "a deform timeline's slot");
                const std::size_t attachments = input_.count();
                for (std::size_t k = 0; k < attachments; ++k) {
                    readDeform(skin, slot, animation);
                }
            }
        }
    }

    // The deform keys of one mesh attachment of a skin slot.
    void readDeform(int skin, int slot, Animation& animation) {
        DeformTimeline timeline;
        timeline.slot = slot;
        timeline.attachment = skinAttachment(skin, slot);
        const std::size_t keys = input_.count(5);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            const std::size_t length = input_.count(4);
            if (length == 0) {
                timeline.offsets.push_back(0);
                timeline.deltas.emplace_back();
            } else {
                timeline.offsets.push_back(input_.varint());
                timeline.deltas.push_back(input_.numbers(length, scale_));
            }
            timeline.curves.push_back(key + 1 < keys ? readCurve() : Curve{});
        }
        animation.deforms.push_back(std::move(timeline));
    }

    // An animation's draw order keys.
    void readDrawOrder(Animation& animation) {
        const std::size_t keys = input_.count(5);
        if (keys == 0) {
            return;
        }
        DrawOrderTimeline timeline;
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            const std::size_t moves = input_.count(2);
            std::vector<std::pair<int, int>> offsets;
            for (std::size_t i = 0; i < moves; ++i) {
                const int slot = input_.index(model_.slots.size(), "a draw order slot");
                offsets.emplace_back(slot, input_.varint());
            }
            timeline.orders.push_back(
                moves == 0 ? std::vector<int>()
                           : drawOrderFromOffsets(static_cast<int>(model_.slots.size()),
                                                  std::move(offsets)));
        }
        animation.drawOrder = std::move(timeline);
    }

    // An animation's event keys, each with its own or the event's default values.
    void readEventKeys(Animation& animation) {
        const std::size_t keys = input_.count(6);
        for (std::size_t key = 0; key < keys; ++key) {
            EventKey fired;
            fired.time = input_.number();
            fired.event = input_.index(model_.events.size(), "an event");
            const EventData& data = model_.events[static_cast<std::size_t>(fired.event)];
            fired.intValue = input_.varint(false);
            fired.floatValue = input_.number();
            fired.stringValue = eventKeyString(data);
            if (!data.audioPath.empty()) {
                fired.volume = input_.number();
                fired.balance = input_.number();
            }
            animation.events.push_back(std::move(fired));
        }
    }

    // An event key's string: from 4.2 one of its own or none for the event's; before, a
    // flag for whether the key has one of its own, then that string.
    std::string eventKeyString(const EventData& data) {
        if (layout_ == Layout::V42) {
            return input_.string().value_or(data.stringValue);
        }
        return input_.boolean() ? input_.string().value_or("") : data.stringValue;
    }

    // How the keys of a version 4 curve timeline are laid out: the values per key (numbers
    // times a scale, or colour channels as bytes), the leading ones the model keeps, and the
    // flag bytes that follow each key's values (kept, switching at each key, when `kept`
    // names more properties than there are channels).
    struct KeyShape {
        std::vector<Property> kept;
        std::size_t channels = 1;
        float scale = 1;
        bool bytes = false;
        std::size_t flags = 0;

        // The kept properties that follow curves, and the kept flags.
        std::size_t curved() const { return std::min(kept.size(), channels); }
        std::size_t keptFlags() const { return kept.size() - curved(); }
    };

    // The curve from a key to the next in version 4 data: a code, and for a Bézier the
    // points of every channel in (time, value); the kept channels' curves are added.
    void readCurve4(const KeyShape& shape, float time0, float time1, std::vector<Curve>& out) {
        const std::size_t kept = shape.curved();
        switch (input_.byte()) {
            case kLinearCurve:
                out.insert(out.end(), kept, Curve{});
                break;
            case kSteppedCurve:
                out.insert(out.end(), kept, Curve{Curve::Type::Stepped});
                break;
            case kBezierCurve:
                for (std::size_t channel = 0; channel < shape.channels; ++channel) {
                    const float x1 = input_.number();
                    const float y1 = input_.number() * shape.scale;
                    const float x2 = input_.number();
                    const float y2 = input_.number() * shape.scale;
                    if (channel < kept) {
                        out.push_back(absoluteBezier(x1, y1, x2, y2, time0, time1));
                    }
                }
                break;
            default:
                fail("unknown curve type");
        }
        out.insert(out.end(), shape.keptFlags(), Curve{Curve::Type::Stepped});
    }

    // A version 4 curve timeline: its key count, the count of Bézier curves (a size hint,
    // read past), then per key its time, values and flags, with the curve from the key
    // before coming after this key's values.
    ValueTimeline readKeys4(int target, const KeyShape& shape) {
        const std::size_t keyBytes = 4 + shape.channels * (shape.bytes ? 1 : 4) + shape.flags;
        const std::size_t keys = input_.count(keyBytes);
        input_.varint();
        if (keys == 0) {
            fail("a timeline has no keys");
        }
        ValueTimeline timeline;
        timeline.target = target;
        timeline.properties = shape.kept;
        for (std::size_t key = 0; key < keys; ++key) {
            const float time = input_.number();
            for (std::size_t channel = 0; channel < shape.channels; ++channel) {
                const float value = shape.bytes ? static_cast<float>(input_.byte()) / 255.0f
                                                : input_.number() * shape.scale;
                if (channel < shape.kept.size()) {
                    timeline.values.push_back(value);
                }
            }
            if (key > 0) {
                readCurve4(shape, timeline.times.back(), time, timeline.curves);
            }
            for (std::size_t flag = 0; flag < shape.flags; ++flag) {
                const std::uint8_t value = input_.byte();
                if (flag < shape.keptFlags()) {
                    const bool bend =
                        shape.kept[shape.curved() + flag] == Property::IkBendDirection;
                    timeline.values.push_back(bend ? bendOf(value) : value != 0 ? 1.0f : 0.0f);
                }
            }
            timeline.times.push_back(time);
        }
        timeline.curves.insert(timeline.curves.end(), shape.curved(), Curve{});
        timeline.curves.insert(timeline.curves.end(), shape.keptFlags(),
                               Curve{Curve::Type::Stepped});
        return timeline;
    }

    // A version 4 animation's slot timelines: attachment keys, and colour keys of all four
    // channels, of red, green and blue, of alpha, or of a light and a dark colour (the dark
    // one read past).
    void readSlotTimelines4(Animation& animation) {
        using P = Property;
        readTimelinesByTarget(
            model_.slots.size(), "a timeline's slot", [&](int slot, std::uint8_t type) {
                if (type == kAttachment4) {
                    animation.attachments.push_back(readAttachmentKeys(slot));
                    return;
                }
                KeyShape shape;
                shape.bytes = true;
                switch (type) {
                    case kRgba4:
                    case kRgba24:
                        shape.kept = {P::Red, P::Green, P::Blue, P::Alpha};
                        shape.channels = type == kRgba4 ? 4 : 7;
                        break;
                    case kRgb4:
                    case kRgb24:
                        shape.kept = {P::Red, P::Green, P::Blue};
                        shape.channels = type == kRgb4 ? 3 : 6;
                        break;
                    case kAlpha4:
                        shape.kept = {P::Alpha};
                        break;
                    default:
                        fail("unknown slot timeline type " + std::to_string(type));
                }
                animation.values.push_back(readKeys4(slot, shape));
            });
    }

    // A version 4 animation's bone timelines: rotation, and translation, scale and shear
    // of both axes or of one; from 4.2 also inherit mode keys, read past.
    void readBoneTimelines4(Animation& animation) {
        using P = Property;
        static const std::vector<Property> kKinds[] = {
            {P::Rotate}, {P::X, P::Y},           {P::X},
            {P::Y},      {P::ScaleX, P::ScaleY}, {P::ScaleX},
            {P::ScaleY}, {P::ShearX, P::ShearY}, {P::ShearX},
            {P::ShearY}};
        readTimelinesByTarget(model_.bones.size(), "a timeline's bone",
                              [&](int bone, std::uint8_t type) {
                                  if (layout_ == Layout::V42 && type == kInherit42) {
                                      animation.inherits.push_back(readInheritKeys(bone));
                                      return;
                                  }
                                  if (type >= std::size(kKinds)) {
                                      fail("unknown bone timeline type " + std::to_string(type));
                                  }
                                  KeyShape shape;
                                  shape.kept = kKinds[type];
                                  shape.channels = shape.kept.size();
                                  const Property first = shape.kept.front();
                                  shape.scale = first == P::X || first == P::Y ? scale_ : 1.0f;
                                  animation.values.push_back(readKeys4(bone, shape));
                              });
    }

    // 4.2 bone inherit mode keys: per key its time and the mode as a byte.
    InheritTimeline readInheritKeys(int bone) {
        const std::size_t keys = input_.count(5);
        InheritTimeline timeline{bone, {}, {}};
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            const std::uint8_t mode = input_.byte();
            if (mode > static_cast<std::uint8_t>(Inherit::NoScaleOrReflection)) {
                fail("unknown inherit mode in an animation");
            }
            timeline.modes.push_back(static_cast<Inherit>(mode));
        }
        return timeline;
    }

    // 4.2 IK keys: per key a flag byte, its time, the mix (none: 0; no number: 1) and the
    // softness when given. The flags also hold the bend direction, compress and stretch,
    // and the curve from the key before: stepped, or a Bézier each for mix and softness.
    ValueTimeline readPackedIkKeys(int target) {
        const std::size_t keys = input_.count(5);
        input_.varint();
        if (keys == 0) {
            fail("a timeline has no keys");
        }
        ValueTimeline timeline;
        timeline.target = target;
        timeline.properties = ikProperties();
        for (std::size_t key = 0; key < keys; ++key) {
            const std::uint8_t flags = input_.byte();
            const float time = input_.number();
            const float mix = (flags & 1) != 0 ? numberIf(flags, 2, 1) : 0;
            const float softness = numberIf(flags, 4, 0, scale_);
            if (key > 0) {
                readPackedIkCurve(flags, timeline.times.back(), time, timeline.curves);
            }
            timeline.values.insert(
                timeline.values.end(),
                {mix, softness, (flags & 8) != 0 ? 1.0f : -1.0f, (flags & 16) != 0 ? 1.0f : 0.0f,
                 (flags & 32) != 0 ? 1.0f : 0.0f});
            timeline.times.push_back(time);
        }
        timeline.curves.insert(timeline.curves.end(), 2, Curve{});
        timeline.curves.insert(timeline.curves.end(), 3, Curve{Curve::Type::Stepped});
        return timeline;
    }

    // The curves of a 4.2 IK key to the next, by the next key's flags: the mix's and the
    // softness's, then the switches' (stepped).
    void readPackedIkCurve(std::uint8_t flags, float time0, float time1, std::vector<Curve>& out) {
        if ((flags & 64) != 0) {
            out.insert(out.end(), 2, Curve{Curve::Type::Stepped});
        } else if ((flags & 128) != 0) {
            for (const float scale : {1.0f, scale_}) {
                const float x1 = input_.number();
                const float y1 = input_.number() * scale;
                const float x2 = input_.number();
                const float y2 = input_.number() * scale;
                out.push_back(absoluteBezier(x1, y1, x2, y2, time0, time1));
            }
        } else {
            out.insert(out.end(), 2, Curve{});
        }
        out.insert(out.end(), 3, Curve{Curve::Type::Stepped});
    }

    // 4.2 physics keys per constraint (its index plus one; 0 for every constraint whose
    // setting is global): curve timelines of one setting, and reset keys of times alone.
    void readPhysicsTimelines(Animation& animation) {
        using P = Property;
        readTimelinesByTarget(model_.physicsConstraints.size() + 1, "a physics constraint",
                              [&](int target, std::uint8_t type) {
                                  if (type == kPhysicsReset42) {
                                      PhysicsResetTimeline timeline{target - 1, {}};
                                      const std::size_t keys = input_.count(4);
                                      for (std::size_t key = 0; key < keys; ++key) {
                                          timeline.times.push_back(input_.number());
                                      }
                                      animation.physicsResets.push_back(std::move(timeline));
                                      return;
                                  }
                                  static constexpr std::pair<std::uint8_t, Property> kCurved[] = {
                                      {kPhysicsInertia42, P::PhysicsInertia},
                                      {kPhysicsStrength42, P::PhysicsStrength},
                                      {kPhysicsDamping42, P::PhysicsDamping},
                                      {kPhysicsMass42, P::PhysicsMass},
                                      {kPhysicsWind42, P::PhysicsWind},
                                      {kPhysicsGravity42, P::PhysicsGravity},
                                      {kPhysicsMix42, P::PhysicsMix}};
                                  const auto found = std::find_if(
                                      std::begin(kCurved), std::end(kCurved),
                                      [&](const auto& entry) { return entry.first == type; });
                                  if (found == std::end(kCurved)) {
                                      fail("unknown physics timeline type " + std::to_string(type));
                                  }
                                  KeyShape shape;
                                  shape.kept = {found->second};
                                  animation.values.push_back(readKeys4(target - 1, shape));
                              });
    }

    // A version 4 animation's constraint timelines: IK (mix and softness, then the bend
    // direction, compress and stretch as flag bytes; flags of one byte from 4.2), transform
    // (six mixes), path (position, spacing, or three mixes) and from 4.2 physics.
    void readConstraintTimelines4(Animation& animation) {
        using P = Property;
        const std::size_t ik = input_.count();
        for (std::size_t i = 0; i < ik; ++i) {
            const int target = input_.index(model_.ikConstraints.size(), "an IK constraint");
            if (layout_ == Layout::V42) {
                animation.values.push_back(readPackedIkKeys(target));
                continue;
            }
            KeyShape shape{ikProperties(), 2, 1, false, 3};
            ValueTimeline timeline = readKeys4(target, shape);
            scaleChannel(timeline, 1, scale_);
            animation.values.push_back(std::move(timeline));
        }
        const std::size_t transforms = input_.count();
        for (std::size_t i = 0; i < transforms; ++i) {
            const int target =
                input_.index(model_.transformConstraints.size(), "a transform constraint");
            animation.values.push_back(readKeys4(
                target,
                KeyShape{{P::TransformMixRotate, P::TransformMixX, P::TransformMixY,
                          P::TransformMixScaleX, P::TransformMixScaleY, P::TransformMixShearY},
                         6}));
        }
        readTimelinesByTarget(
            model_.pathConstraints.size(), "a path constraint", [&](int target, std::uint8_t type) {
                if (type > kPathMix4) {
                    fail("unknown path constraint timeline type " + std::to_string(type));
                }
                if (type == kPathMix4) {
                    animation.values.push_back(readKeys4(
                        target, KeyShape{{P::PathMixRotate, P::PathMixX, P::PathMixY}, 3}));
                    return;
                }
                const bool spacing = type == kPathSpacing4;
                animation.values.push_back(
                    readKeys4(target, KeyShape{{spacing ? P::PathSpacing : P::PathPosition},
                                               1,
                                               pathScale(target, spacing)}));
            });
        if (layout_ == Layout::V42) {
            readPhysicsTimelines(animation);
        }
    }

    // Multiplies one channel's values and curve points by a scale.
    static void scaleChannel(ValueTimeline& timeline, std::size_t channel, float scale) {
        const std::size_t channels = timeline.properties.size();
        for (std::size_t at = channel; at < timeline.values.size(); at += channels) {
            timeline.values[at] *= scale;
            timeline.curves[at].y1 *= scale;
            timeline.curves[at].y2 *= scale;
        }
    }

    // A version 4 animation's attachment timelines by skin, slot and attachment: deform
    // keys, and (from 4.1, each with its type) image sequence keys, read past.
    void readAttachmentTimelines4(Animation& animation) {
        const std::size_t skins = input_.count();
        for (std::size_t i = 0; i < skins; ++i) {
            const int skin = input_.index(model_.skins.size(), "a deform timeline's skin");
            const std::size_t slots = input_.count();
            for (std::size_t j = 0; j < slots; ++j) {
                const int slot = input_.index(model_.slots.size(), "a deform timeline's slot");
                const std::size_t attachments = input_.count();
                for (std::size_t k = 0; k < attachments; ++k) {
                    const int attachment = skinAttachment(skin, slot);
                    const std::uint8_t type =
                        layout_ == Layout::V40 ? std::uint8_t{kDeform4} : input_.byte();
                    if (type == kDeform4) {
                        readDeform4(slot, attachment, animation);
                    } else if (type == kSequence4) {
                        readSequenceKeys(slot, attachment, animation);
                    } else {
                        fail("unknown attachment timeline type " + std::to_string(type));
                    }
                }
            }
        }
    }

    // The attachment of a skin slot whose name comes next.
    int skinAttachment(int skin, int slot) {
        const std::string name = stringRef().value_or("");
        const auto& entries = model_.skins[static_cast<std::size_t>(skin)].entries;
        const auto found = entries.find(std::pair<int, std::string_view>(slot, name));
        if (found == entries.end()) {
            fail("deform keys for the unknown attachment " + inQuotes(name));
        }
        return found->second;
    }

    // Version 4 deform keys: the key count, the Bézier count, then per key its time and
    // offsets (a count, and when there are any the first position and the values), with
    // the curve from the key before after the time of the next.
    void readDeform4(int slot, int attachment, Animation& animation) {
        const std::size_t keys = input_.count(5);
        input_.varint();
        if (keys == 0) {
            fail("a timeline has no keys");
        }
        DeformTimeline timeline;
        timeline.slot = slot;
        timeline.attachment = attachment;
        const KeyShape share{{Property::Alpha}};
        float time = input_.number();
        for (std::size_t key = 0;; ++key) {
            timeline.times.push_back(time);
            const std::size_t length = input_.count(4);
            timeline.offsets.push_back(length == 0 ? 0 : input_.varint());
            timeline.deltas.push_back(input_.numbers(length, scale_));
            if (key + 1 == keys) {
                break;
            }
            const float next = input_.number();
            readCurve4(share, time, next, timeline.curves);
            time = next;
        }
        timeline.curves.emplace_back();
        animation.deforms.push_back(std::move(timeline));
    }

    // Image sequence keys: time, the mode in the low four bits of a 32-bit word and the
    // first frame above them, and the delay between frames.
    void readSequenceKeys(int slot, int attachment, Animation& animation) {
        SequenceTimeline timeline;
        timeline.slot = slot;
        timeline.attachment = attachment;
        const std::size_t keys = input_.count(12);
        for (std::size_t key = 0; key < keys; ++key) {
            timeline.times.push_back(input_.number());
            const std::uint32_t modeAndIndex = input_.int32();
            const std::uint32_t mode = modeAndIndex & 0xF;
            if (mode > static_cast<std::uint32_t>(SequenceMode::PingpongReverse)) {
                fail("unknown sequence mode " + std::to_string(mode));
            }
            timeline.modes.push_back(static_cast<SequenceMode>(mode));
            timeline.indices.push_back(static_cast<int>(modeAndIndex >> 4));
            timeline.delays.push_back(input_.number());
        }
        animation.sequences.push_back(std::move(timeline));
    }

    // One animation with all its timelines; version 4 data gives a count of timelines
    // (a size hint, read past) after the name.
    void readAnimation() {
        Animation animation;
        animation.name = input_.string().value_or("");
        if (layout_ == Layout::V38) {
            readSlotTimelines(animation);
            readBoneTimelines(animation);
            readConstraintTimelines(animation);
            readDeformTimelines(animation);
        } else {
            input_.varint();
            readSlotTimelines4(animation);
            readBoneTimelines4(animation);
            readConstraintTimelines4(animation);
            readAttachmentTimelines4(animation);
        }
        readDrawOrder(animation);
        readEventKeys(animation);
        model_.animations.push_back(std::move(animation));
    }

    ByteReader input_;
    float scale_;
    Layout layout_ = Layout::V38;
    bool nonessential_ = false;
    SkeletonModel model_;
    std::vector<std::string> strings_;
    std::vector<LinkedMesh> linkedMeshes_;
};

}  // namespace

ReadResult readBinarySkeleton(std::span<const std::uint8_t> bytes, float scale) {
    if (!std::isfinite(scale)) {
        return {nullptr, "the scale is not a number"};
    }
    try {
        return {BinaryReader(bytes, scale).read(bytes), ""};
    } catch (const FormatError& error) {
        return {nullptr, error.what()};
    }
}

}  // namespace engine::skeleton
