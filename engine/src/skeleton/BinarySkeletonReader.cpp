// The binary skeleton reader for editor version 3.8, 4.0 and 4.1 data: big-endian floats
// and 32-bit colours, variable-length integers (7 bits a byte, low bits first), strings as
// a length plus one (0 for none) and their bytes, and a table of strings that attachment,
// skin and event names refer to by index. Version 3.8 data starts with a hash string and
// keys values with curves given as shares; version 4 data starts with an eight-byte hash,
// splits bone timelines per channel, keys colours as bytes and gives Bézier points per
// channel in time and value; 4.1 adds image sequences (read past) to regions and meshes.
// Constraints and their timelines are read past and ignored. Every count is checked
// against the bytes left before anything is allocated.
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

// The layouts of binary data, by editor version.
enum class Layout { V38, V40, V41 };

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
        skipConstraints();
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
    struct LinkedMesh {
        int attachment;
        int slot;
        std::optional<std::string> skin;
        std::string parent;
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
        fail("binary data of editor version " + version +
             " is not supported; version 3.8, 4.0 or 4.1 binary or JSON data is");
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
            input_.boolean();
            if (nonessential_) {
                input_.int32();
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
            slot.bone = input_.index(model_.bones.size(), "a slot's bone");
            slot.color = colorOf(input_.int32());
            input_.int32();
            slot.attachment = stringRef();
            slot.blend = static_cast<BlendMode>(input_.index(4, "a blend mode"));
            model_.slots.push_back(std::move(slot));
        }
    }

    // A list of bone indices, read past.
    void skipBoneList() {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            input_.index(model_.bones.size(), "a constraint's bone");
        }
    }

    // IK, transform and path constraints: read past, as they are not applied.
    void skipConstraints() {
        const bool newer = layout_ != Layout::V38;
        ikCount_ = input_.count();
        for (std::size_t i = 0; i < ikCount_; ++i) {
            input_.string();
            input_.varint();
            input_.boolean();
            skipBoneList();
            input_.index(model_.bones.size(), "a constraint's target");
            input_.numbers(2, 1);
            input_.byte();
            for (int flag = 0; flag < 3; ++flag) {
                input_.boolean();
            }
        }
        transformCount_ = input_.count();
        for (std::size_t i = 0; i < transformCount_; ++i) {
            input_.string();
            input_.varint();
            input_.boolean();
            skipBoneList();
            input_.index(model_.bones.size(), "a constraint's target");
            input_.boolean();
            input_.boolean();
            // Six offsets, then four mixes (six from version 4).
            input_.numbers(newer ? 12 : 10, 1);
        }
        pathCount_ = input_.count();
        for (std::size_t i = 0; i < pathCount_; ++i) {
            input_.string();
            input_.varint();
            input_.boolean();
            skipBoneList();
            input_.index(model_.slots.size(), "a constraint's slot");
            for (int mode = 0; mode < 3; ++mode) {
                input_.varint();
            }
            // Offset, position, spacing, then two mixes (three from version 4).
            input_.numbers(newer ? 6 : 5, 1);
        }
    }

    // The default skin (slots only), then the named skins; the default skin comes first.
    void readSkins() {
        readSkin(true);
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            readSkin(false);
        }
    }

    // One skin (the unnamed default skin first) with its attachments by slot.
    void readSkin(bool isDefault) {
        Skin skin;
        if (isDefault) {
            skin.name = "default";
        } else {
            skin.name = stringRef().value_or("");
            for (int list = 0; list < 4; ++list) {
                const std::size_t count = input_.count();
                for (std::size_t i = 0; i < count; ++i) {
                    input_.varint();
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
                skin.entries[{slot, *name}] = readAttachment(slot, *name);
            }
        }
        model_.skins.push_back(std::move(skin));
    }

    // Vertices: x, y pairs, or per vertex its bones with positions and weights.
    Vertices readVertices(std::size_t count) {
        Vertices vertices;
        vertices.count = static_cast<int>(count);
        if (!input_.boolean()) {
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
                attachment.x = input_.number() * scale_;
                attachment.y = input_.number() * scale_;
                attachment.scaleX = input_.number();
                attachment.scaleY = input_.number();
                attachment.width = input_.number() * scale_;
                attachment.height = input_.number() * scale_;
                attachment.color = colorOf(input_.int32());
                skipSequence();
                break;
            case kBoundingBox:
            case kClipping:
                attachment.type =
                    type == kBoundingBox ? AttachmentType::BoundingBox : AttachmentType::Clipping;
                if (type == kClipping) {
                    input_.index(model_.slots.size(), "a clipping end slot");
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
                input_.boolean();
                skipSequence();
                if (nonessential_) {
                    attachment.width = input_.number() * scale_;
                    attachment.height = input_.number() * scale_;
                }
                if (!parent) {
                    fail("a linked mesh names no parent");
                }
                linkedMeshes_.push_back({index, slot, std::move(skin), std::move(*parent)});
                break;
            }
            case kPath: {
                attachment.type = AttachmentType::Path;
                input_.boolean();
                input_.boolean();
                const std::size_t count = input_.count();
                attachment.vertices = readVertices(count);
                input_.numbers(count / 3, scale_);
                skipNonessentialColor();
                break;
            }
            case kPoint:
                attachment.type = AttachmentType::Point;
                attachment.rotation = input_.number();
                attachment.x = input_.number() * scale_;
                attachment.y = input_.number() * scale_;
                skipNonessentialColor();
                break;
            default:
                fail("unknown attachment type " + std::to_string(type));
        }
        if (attachment.path.empty()) {
            attachment.path = attachment.name;
        }
        model_.attachments.push_back(std::move(attachment));
        return index;
    }

    // Reads past the image sequence a version 4.1 region or mesh may have: a flag, then
    // the image count, first index, digits and setup index.
    void skipSequence() {
        if (layout_ == Layout::V41 && input_.boolean()) {
            for (int field = 0; field < 4; ++field) {
                input_.varint();
            }
        }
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
        skipSequence();
        if (nonessential_) {
            readShorts();
            mesh.width = input_.number() * scale_;
            mesh.height = input_.number() * scale_;
        }
    }

    // Gives linked meshes their parent mesh's shape.
    void resolveLinkedMeshes() {
        for (const LinkedMesh& linked : linkedMeshes_) {
            const int skin = linked.skin ? model_.findSkin(*linked.skin) : model_.defaultSkin();
            if ((linked.skin && skin < 0) ||
                !shareParentMesh(model_, skin, linked.slot, linked.attachment, linked.parent)) {
                fail("the parent mesh " + inQuotes(linked.parent) + " of a linked mesh is unknown");
            }
        }
    }

    // The event definitions with their default values.
    void readEvents() {
        const std::size_t count = input_.count();
        for (std::size_t i = 0; i < count; ++i) {
            EventData event;
            event.name = stringRef().value_or("");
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

    // Constraint timelines: read past.
    void skipConstraintTimelines() {
        const std::size_t ik = input_.count();
        for (std::size_t i = 0; i < ik; ++i) {
            input_.varint();
            const std::size_t keys = input_.count(4);
            for (std::size_t key = 0; key < keys; ++key) {
                input_.numbers(3, 1);
                input_.byte();
                input_.boolean();
                input_.boolean();
                if (key + 1 < keys) {
                    readCurve();
                }
            }
        }
        const std::size_t transforms = input_.count();
        for (std::size_t i = 0; i < transforms; ++i) {
            input_.varint();
            const std::size_t keys = input_.count(4);
            for (std::size_t key = 0; key < keys; ++key) {
                input_.numbers(5, 1);
                if (key + 1 < keys) {
                    readCurve();
                }
            }
        }
        const std::size_t paths = input_.count();
        for (std::size_t i = 0; i < paths; ++i) {
            input_.varint();
            const std::size_t timelines = input_.count();
            for (std::size_t j = 0; j < timelines; ++j) {
                const std::uint8_t type = input_.byte();
                const std::size_t keys = input_.count(4);
                for (std::size_t key = 0; key < keys; ++key) {
                    input_.numbers(type == 2 ? 3 : 2, 1);
                    if (key + 1 < keys) {
                        readCurve();
                    }
                }
            }
        }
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
            fired.stringValue = input_.boolean() ? input_.string().value_or("") : data.stringValue;
            if (!data.audioPath.empty()) {
                fired.volume = input_.number();
                fired.balance = input_.number();
            }
            animation.events.push_back(std::move(fired));
        }
    }

    // How the keys of a version 4 curve timeline are laid out: the values per key (numbers
    // times a scale, or colour channels as bytes), the leading ones the model keeps, and the
    // flag bytes that follow each key's values.
    struct KeyShape {
        std::vector<Property> kept;
        std::size_t channels = 1;
        float scale = 1;
        bool bytes = false;
        std::size_t flags = 0;
    };

    // The curve from a key to the next in version 4 data: a code, and for a Bézier the
    // points of every channel in (time, value); the kept channels' curves are added.
    void readCurve4(const KeyShape& shape, float time0, float time1, std::vector<Curve>& out) {
        const std::size_t kept = shape.kept.size();
        switch (input_.byte()) {
            case kLinearCurve:
                out.insert(out.end(), kept, Curve{});
                return;
            case kSteppedCurve:
                out.insert(out.end(), kept, Curve{Curve::Type::Stepped});
                return;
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
                return;
            default:
                fail("unknown curve type");
        }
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
                input_.byte();
            }
            timeline.times.push_back(time);
        }
        timeline.curves.insert(timeline.curves.end(), shape.kept.size(), Curve{});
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
    // of both axes or of one.
    void readBoneTimelines4(Animation& animation) {
        using P = Property;
        static const std::vector<Property> kKinds[] = {
            {P::Rotate}, {P::X, P::Y},           {P::X},
            {P::Y},      {P::ScaleX, P::ScaleY}, {P::ScaleX},
            {P::ScaleY}, {P::ShearX, P::ShearY}, {P::ShearX},
            {P::ShearY}};
        readTimelinesByTarget(model_.bones.size(), "a timeline's bone",
                              [&](int bone, std::uint8_t type) {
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

    // A version 4 animation's constraint timelines: read past, with their constraints'
    // indices checked.
    void skipConstraintTimelines4() {
        const std::size_t ik = input_.count();
        for (std::size_t i = 0; i < ik; ++i) {
            input_.index(ikCount_, "an IK constraint");
            readKeys4(0, KeyShape{{}, 2, 1, false, 3});
        }
        const std::size_t transforms = input_.count();
        for (std::size_t i = 0; i < transforms; ++i) {
            input_.index(transformCount_, "a transform constraint");
            readKeys4(0, KeyShape{{}, 6});
        }
        readTimelinesByTarget(pathCount_, "a path constraint", [&](int, std::uint8_t type) {
            if (type > kPathMix4) {
                fail("unknown path constraint timeline type " + std::to_string(type));
            }
            readKeys4(0, KeyShape{{}, type == kPathMix4 ? 3u : 1u});
        });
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
                        layout_ == Layout::V41 ? input_.byte() : std::uint8_t{kDeform4};
                    if (type == kDeform4) {
                        readDeform4(slot, attachment, animation);
                    } else if (type == kSequence4) {
                        skipSequenceKeys();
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

    // Image sequence keys (time, mode and index, delay): read past.
    void skipSequenceKeys() {
        const std::size_t keys = input_.count(12);
        for (std::size_t key = 0; key < keys; ++key) {
            input_.number();
            input_.int32();
            input_.number();
        }
    }

    // One animation with all its timelines; version 4 data gives a count of timelines
    // (a size hint, read past) after the name.
    void readAnimation() {
        Animation animation;
        animation.name = input_.string().value_or("");
        if (layout_ == Layout::V38) {
            readSlotTimelines(animation);
            readBoneTimelines(animation);
            skipConstraintTimelines();
            readDeformTimelines(animation);
        } else {
            input_.varint();
            readSlotTimelines4(animation);
            readBoneTimelines4(animation);
            skipConstraintTimelines4();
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
    std::size_t ikCount_ = 0;
    std::size_t transformCount_ = 0;
    std::size_t pathCount_ = 0;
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
