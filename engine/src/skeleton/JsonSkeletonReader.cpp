// The JSON skeleton reader. Editor version 3 data keys rotations as "angle" and curves
// as shares between keys ("curve": [x1, y1, x2, y2] or, from 3.8, "curve": x1 with "c2",
// "c3", "c4"); version 4 data keys them as "value", splits timelines per channel
// ("translatex", "rgba", "alpha", ...), moves deform keys under "attachments" and gives
// curve points in time and value. The version comes from the skeleton header, or from
// the shape of the animations when the header has none.
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "ReadSupport.h"
#include "engine/skeleton/SkeletonReader.h"

namespace engine::skeleton {

namespace {

using nlohmann::json;
using namespace detail;

// A member of an object, or nullptr.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A number member; the fallback when absent, a FormatError when not a finite number.
float number(const json& object, const char* key, float fallback, const std::string& where) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return fallback;
    }
    if (!value->is_number() || !std::isfinite(value->get<double>()) ||
        std::fabs(value->get<double>()) > std::numeric_limits<float>::max()) {
        fail(where + ": " + inQuotes(key) + " is not a number");
    }
    return value->get<float>();
}

// A whole number member within [low, high]; the fallback when absent.
int integer(const json& value, long long low, long long high, const std::string& where) {
    if (!value.is_number_integer() &&
        !(value.is_number_float() && std::floor(value.get<double>()) == value.get<double>())) {
        fail(where + ": a whole number is expected");
    }
    const double number = value.get<double>();
    if (number < static_cast<double>(low) || number > static_cast<double>(high)) {
        fail(where + ": the number " + value.dump() + " is out of range");
    }
    return static_cast<int>(number);
}

// An integer member, the fallback when absent.
int integerMember(const json& object, const char* key, int fallback, const std::string& where) {
    const json* value = member(object, key);
    return value == nullptr ? fallback
                            : integer(*value, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max(), where + " " + inQuotes(key));
}

// A text member; nullopt when absent or null, a FormatError when not text.
std::optional<std::string> text(const json& object, const char* key, const std::string& where) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        fail(where + ": " + inQuotes(key) + " is not text");
    }
    return value->get<std::string>();
}

// An object or array member of the given kind; nullptr when absent.
const json* container(const json& object, const char* key, bool array, const std::string& where) {
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        return nullptr;
    }
    if (array ? !value->is_array() : !value->is_object()) {
        fail(where + ": " + inQuotes(key) + " is not " + (array ? "a list" : "an object"));
    }
    return value;
}

// Every item of a list must be an object.
const json& objectItem(const json& item, const std::string& where) {
    if (!item.is_object()) {
        fail(where + ": an entry is not an object");
    }
    return item;
}

// The value of one hexadecimal digit, or -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A colour written "rrggbbaa" (or "rrggbb", alpha then 1) as channels in [0, 1].
Color parseColor(const std::string& hex, const std::string& where) {
    if (hex.size() != 8 && hex.size() != 6) {
        fail(where + ": the colour " + inQuotes(hex) + " is not rrggbbaa");
    }
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            fail(where + ": the colour " + inQuotes(hex) + " is not hexadecimal");
        }
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// A colour member, the fallback when absent.
Color colorMember(const json& object, const char* key, Color fallback, const std::string& where) {
    const auto hex = text(object, key, where);
    return hex ? parseColor(*hex, where) : fallback;
}

// The inherit mode named by a bone's "transform" (or "inherit") member.
Inherit inheritOf(const std::string& name, const std::string& where) {
    static const std::pair<const char*, Inherit> kModes[] = {
        {"normal", Inherit::Normal},
        {"onlyTranslation", Inherit::OnlyTranslation},
        {"noRotationOrReflection", Inherit::NoRotationOrReflection},
        {"noScale", Inherit::NoScale},
        {"noScaleOrReflection", Inherit::NoScaleOrReflection},
    };
    for (const auto& [text, mode] : kModes) {
        if (name == text) {
            return mode;
        }
    }
    fail(where + ": unknown transform mode " + inQuotes(name));
}

// The blend mode named by a slot's "blend" member.
BlendMode blendOf(const std::string& name, const std::string& where) {
    static const std::pair<const char*, BlendMode> kModes[] = {
        {"normal", BlendMode::Normal},
        {"additive", BlendMode::Additive},
        {"multiply", BlendMode::Multiply},
        {"screen", BlendMode::Screen},
    };
    for (const auto& [text, mode] : kModes) {
        if (name == text) {
            return mode;
        }
    }
    fail(where + ": unknown blend mode " + inQuotes(name));
}

// The major version of a version text such as "3.8.99"; -1 when there is none.
int majorVersion(const std::string& version) {
    int major = -1;
    for (char c : version) {
        if (c < '0' || c > '9') {
            break;
        }
        major = std::max(major, 0) * 10 + (c - '0');
        if (major > 1000) {
            return -1;
        }
    }
    return major;
}

// True when the animations use the timeline names only editor version 4 writes.
bool animationsLookNewer(const json& root) {
    const json* animations = member(root, "animations");
    if (animations == nullptr || !animations->is_object()) {
        return false;
    }
    for (const auto& [name, animation] : animations->items()) {
        if (!animation.is_object()) {
            continue;
        }
        if (member(animation, "attachments") != nullptr) {
            return true;
        }
        const json* slots = member(animation, "slots");
        if (slots != nullptr && slots->is_object()) {
            for (const auto& [slot, timelines] : slots->items()) {
                if (timelines.is_object() &&
                    (member(timelines, "rgba") || member(timelines, "rgb") ||
                     member(timelines, "alpha"))) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Reads a whole JSON document into a model.
class JsonReader {
public:
    explicit JsonReader(float scale) : scale_(scale) {}

    // The model of a parsed document; throws FormatError on bad data.
    std::shared_ptr<SkeletonModel> read(const json& root) {
        if (!root.is_object()) {
            fail("the skeleton data is not a JSON object");
        }
        readHeader(root);
        readBones(root);
        readSlots(root);
        readSkins(root);
        resolveLinkedMeshes();
        readEvents(root);
        if (const json* animations = container(root, "animations", false, "skeleton")) {
            for (const auto& [name, animation] : animations->items()) {
                readAnimation(name, objectItem(animation, "animation " + inQuotes(name)));
            }
        }
        completeModel(model_);
        return std::make_shared<SkeletonModel>(std::move(model_));
    }

private:
    // A mesh that takes its shape from another mesh, resolved once every skin is read.
    struct LinkedMesh {
        int attachment;
        int slot;
        std::string parent;
        std::optional<std::string> skin;
        std::string where;
    };

    // The "skeleton" header, which also decides the layout of the timelines.
    void readHeader(const json& root) {
        const json* header = container(root, "skeleton", false, "skeleton data");
        if (header != nullptr) {
            const std::string where = "skeleton header";
            model_.hash = text(*header, "hash", where).value_or("");
            model_.version = text(*header, "spine", where).value_or("");
            model_.x = number(*header, "x", 0, where) * scale_;
            model_.y = number(*header, "y", 0, where) * scale_;
            model_.width = number(*header, "width", 0, where) * scale_;
            model_.height = number(*header, "height", 0, where) * scale_;
            model_.fps = number(*header, "fps", 30, where);
            model_.imagesPath = text(*header, "images", where).value_or("");
        }
        const int major = majorVersion(model_.version);
        newer_ = major >= 0 ? major >= 4 : animationsLookNewer(root);
    }

    // The "bones" list, each bone after its parent.
    void readBones(const json& root) {
        const json* bones = container(root, "bones", true, "skeleton data");
        if (bones == nullptr) {
            return;
        }
        for (const json& item : *bones) {
            const json& bone = objectItem(item, "bones");
            BoneData data;
            data.name = text(bone, "name", "a bone").value_or("");
            const std::string where = "bone " + inQuotes(data.name);
            if (!member(bone, "name")) {
                fail("a bone has no name");
            }
            if (const auto parent = text(bone, "parent", where)) {
                data.parent = model_.findBone(*parent);
                if (data.parent < 0) {
                    fail(where + ": its parent " + inQuotes(*parent) + " is not listed before it");
                }
            }
            data.length = number(bone, "length", 0, where) * scale_;
            data.x = number(bone, "x", 0, where) * scale_;
            data.y = number(bone, "y", 0, where) * scale_;
            data.rotation = number(bone, "rotation", 0, where);
            data.scaleX = number(bone, "scaleX", 1, where);
            data.scaleY = number(bone, "scaleY", 1, where);
            data.shearX = number(bone, "shearX", 0, where);
            data.shearY = number(bone, "shearY", 0, where);
            const auto mode = text(bone, "transform", where);
            const auto inherit = mode ? mode : text(bone, "inherit", where);
            data.inherit = inherit ? inheritOf(*inherit, where) : Inherit::Normal;
            if (model_.findBone(data.name) >= 0) {
                fail("two bones are named " + inQuotes(data.name));
            }
            model_.bones.push_back(std::move(data));
        }
    }

    // The "slots" list with their bone, colour, setup attachment and blend mode.
    void readSlots(const json& root) {
        const json* slots = container(root, "slots", true, "skeleton data");
        if (slots == nullptr) {
            return;
        }
        for (const json& item : *slots) {
            const json& slot = objectItem(item, "slots");
            SlotData data;
            const auto name = text(slot, "name", "a slot");
            if (!name) {
                fail("a slot has no name");
            }
            data.name = *name;
            const std::string where = "slot " + inQuotes(data.name);
            const std::string boneName = text(slot, "bone", where).value_or("");
            data.bone = model_.findBone(boneName);
            if (data.bone < 0) {
                fail(where + ": unknown bone " + inQuotes(boneName));
            }
            data.color = colorMember(slot, "color", Color{}, where);
            data.attachment = text(slot, "attachment", where);
            const auto blend = text(slot, "blend", where);
            data.blend = blend ? blendOf(*blend, where) : BlendMode::Normal;
            model_.slots.push_back(std::move(data));
        }
    }

    // Skins as a map of skin name to slots (older data) or a list of named skins; the
    // default skin is put first.
    void readSkins(const json& root) {
        const json* skins = member(root, "skins");
        if (skins == nullptr || skins->is_null()) {
            return;
        }
        if (skins->is_object()) {
            for (const auto& [name, slots] : skins->items()) {
                readSkin(name, objectItem(slots, "skin " + inQuotes(name)));
            }
        } else if (skins->is_array()) {
            for (const json& item : *skins) {
                const json& skin = objectItem(item, "skins");
                const auto name = text(skin, "name", "a skin");
                if (!name) {
                    fail("a skin has no name");
                }
                const json* slots =
                    container(skin, "attachments", false, "skin " + inQuotes(*name));
                readSkin(*name, slots != nullptr ? *slots : json::object());
            }
        } else {
            fail("\"skins\" is neither an object nor a list");
        }
        const int fallback = model_.findSkin("default");
        if (fallback > 0) {
            std::rotate(model_.skins.begin(), model_.skins.begin() + fallback,
                        model_.skins.begin() + fallback + 1);
        }
    }

    // One skin: slot name -> attachment name -> attachment.
    void readSkin(const std::string& name, const json& slots) {
        if (model_.findSkin(name) >= 0) {
            fail("two skins are named " + inQuotes(name));
        }
        Skin skin;
        skin.name = name;
        for (const auto& [slotName, attachments] : slots.items()) {
            const std::string where = "skin " + inQuotes(name) + ", slot " + inQuotes(slotName);
            const int slot = model_.findSlot(slotName);
            if (slot < 0) {
                fail(where + ": unknown slot");
            }
            for (const auto& [attachmentName, attachment] :
                 objectItem(attachments, where).items()) {
                const std::string at = where + ", attachment " + inQuotes(attachmentName);
                const int index =
                    readAttachment(objectItem(attachment, at), attachmentName, slot, at);
                skin.entries[{slot, attachmentName}] = index;
            }
        }
        model_.skins.push_back(std::move(skin));
    }

    // Reads one attachment into the model's list; its index.
    int readAttachment(const json& object, const std::string& key, int slot,
                       const std::string& where) {
        Attachment attachment;
        attachment.name = text(object, "name", where).value_or(key);
        attachment.path = text(object, "path", where).value_or(attachment.name);
        const std::string type = text(object, "type", where).value_or("region");
        const auto index = static_cast<int>(model_.attachments.size());
        if (type == "region") {
            readRegion(object, attachment, where);
        } else if (type == "mesh") {
            readMesh(object, attachment, where);
        } else if (type == "linkedmesh") {
            attachment.type = AttachmentType::Mesh;
            attachment.color = colorMember(object, "color", Color{}, where);
            attachment.width = number(object, "width", 0, where) * scale_;
            attachment.height = number(object, "height", 0, where) * scale_;
            const auto parent = text(object, "parent", where);
            if (!parent) {
                fail(where + ": a linked mesh names no parent");
            }
            linkedMeshes_.push_back({index, slot, *parent, text(object, "skin", where), where});
        } else if (type == "boundingbox" || type == "path" || type == "clipping") {
            attachment.type = type == "boundingbox" ? AttachmentType::BoundingBox
                              : type == "path"      ? AttachmentType::Path
                                                    : AttachmentType::Clipping;
            const int count = integerMember(object, "vertexCount", 0, where);
            const json* vertices = container(object, "vertices", true, where);
            readVertices(vertices != nullptr ? *vertices : json::array(), count,
                         attachment.vertices, where);
        } else if (type == "point") {
            attachment.type = AttachmentType::Point;
            attachment.x = number(object, "x", 0, where) * scale_;
            attachment.y = number(object, "y", 0, where) * scale_;
            attachment.rotation = number(object, "rotation", 0, where);
        } else {
            fail(where + ": unknown attachment type " + inQuotes(type));
        }
        model_.attachments.push_back(std::move(attachment));
        return index;
    }

    void readRegion(const json& object, Attachment& region, const std::string& where) {
        region.type = AttachmentType::Region;
        region.x = number(object, "x", 0, where) * scale_;
        region.y = number(object, "y", 0, where) * scale_;
        region.rotation = number(object, "rotation", 0, where);
        region.scaleX = number(object, "scaleX", 1, where);
        region.scaleY = number(object, "scaleY", 1, where);
        region.width = number(object, "width", 32, where) * scale_;
        region.height = number(object, "height", 32, where) * scale_;
        region.color = colorMember(object, "color", Color{}, where);
    }

    void readMesh(const json& object, Attachment& mesh, const std::string& where) {
        mesh.type = AttachmentType::Mesh;
        mesh.color = colorMember(object, "color", Color{}, where);
        mesh.width = number(object, "width", 0, where) * scale_;
        mesh.height = number(object, "height", 0, where) * scale_;
        const json* uvs = container(object, "uvs", true, where);
        const json* triangles = container(object, "triangles", true, where);
        const json* vertices = container(object, "vertices", true, where);
        if (uvs == nullptr || triangles == nullptr || vertices == nullptr) {
            fail(where + ": a mesh needs \"uvs\", \"triangles\" and \"vertices\"");
        }
        for (const json& value : *uvs) {
            mesh.uvs.push_back(numberItem(value, where));
        }
        for (const json& value : *triangles) {
            mesh.triangles.push_back(static_cast<std::uint16_t>(integer(value, 0, 65535, where)));
        }
        if (mesh.uvs.size() % 2 != 0) {
            fail(where + ": an odd number of texture coordinates");
        }
        readVertices(*vertices, static_cast<int>(mesh.uvs.size() / 2), mesh.vertices, where);
        // A hull longer than the mesh becomes -1 before doubling, for the shape check to refuse.
        const int hull = integerMember(object, "hull", 0, where);
        const std::size_t count = mesh.uvs.size() / 2;
        mesh.hullLength = hull >= 0 && static_cast<std::size_t>(hull) <= count ? hull * 2 : -1;
    }

    // A finite number inside a list.
    static float numberItem(const json& value, const std::string& where) {
        if (!value.is_number() || !std::isfinite(value.get<double>()) ||
            std::fabs(value.get<double>()) > std::numeric_limits<float>::max()) {
            fail(where + ": a list holds something that is not a number");
        }
        return value.get<float>();
    }

    // Vertices: x, y pairs when the list has two numbers per vertex, else per vertex a
    // bone count and that many (bone, x, y, weight) groups.
    void readVertices(const json& list, int count, Vertices& vertices, const std::string& where) {
        if (count < 0) {
            fail(where + ": a negative vertex count");
        }
        vertices.count = count;
        if (list.size() == static_cast<std::size_t>(count) * 2) {
            for (const json& value : list) {
                vertices.positions.push_back(numberItem(value, where) * scale_);
            }
            return;
        }
        vertices.weighted = true;
        std::size_t cursor = 0;
        for (int vertex = 0; vertex < count; ++vertex) {
            if (cursor >= list.size()) {
                fail(where + ": the weighted vertices end early");
            }
            const int bones = integer(list[cursor++], 0, 65535, where);
            if ((list.size() - cursor) / 4 < static_cast<std::size_t>(bones)) {
                fail(where + ": the weighted vertices end early");
            }
            vertices.bones.push_back(bones);
            for (int i = 0; i < bones; ++i) {
                vertices.bones.push_back(integer(list[cursor], 0, 65535, where));
                vertices.positions.push_back(numberItem(list[cursor + 1], where) * scale_);
                vertices.positions.push_back(numberItem(list[cursor + 2], where) * scale_);
                vertices.weights.push_back(numberItem(list[cursor + 3], where));
                cursor += 4;
            }
        }
        if (cursor != list.size()) {
            fail(where + ": more vertex data than vertices");
        }
    }

    // Gives linked meshes their parent mesh's shape.
    void resolveLinkedMeshes() {
        for (const LinkedMesh& linked : linkedMeshes_) {
            const int skin = linked.skin ? model_.findSkin(*linked.skin) : model_.defaultSkin();
            if (linked.skin && skin < 0) {
                fail(linked.where + ": unknown skin " + inQuotes(*linked.skin));
            }
            if (!shareParentMesh(model_, skin, linked.slot, linked.attachment, linked.parent)) {
                fail(linked.where + ": its parent mesh " + inQuotes(linked.parent) + " is unknown");
            }
        }
    }

    // The "events" definitions with their default values.
    void readEvents(const json& root) {
        const json* events = container(root, "events", false, "skeleton data");
        if (events == nullptr) {
            return;
        }
        for (const auto& [name, item] : events->items()) {
            const std::string where = "event " + inQuotes(name);
            const json& event = objectItem(item, where);
            EventData data;
            data.name = name;
            data.intValue = integerMember(event, "int", 0, where);
            data.floatValue = number(event, "float", 0, where);
            data.stringValue = text(event, "string", where).value_or("");
            data.audioPath = text(event, "audio", where).value_or("");
            data.volume = number(event, "volume", 1, where);
            data.balance = number(event, "balance", 0, where);
            model_.events.push_back(std::move(data));
        }
    }

    void readAnimation(const std::string& name, const json& object) {
        if (model_.findAnimation(name) >= 0) {
            fail("two animations are named " + inQuotes(name));
        }
        const std::string where = "animation " + inQuotes(name);
        Animation animation;
        animation.name = name;
        if (const json* bones = container(object, "bones", false, where)) {
            for (const auto& [boneName, timelines] : bones->items()) {
                readBoneTimelines(boneName, objectItem(timelines, where), animation, where);
            }
        }
        if (const json* slots = container(object, "slots", false, where)) {
            for (const auto& [slotName, timelines] : slots->items()) {
                readSlotTimelines(slotName, objectItem(timelines, where), animation, where);
            }
        }
        readDeforms(object, animation, where);
        const json* drawOrder = container(object, "drawOrder", true, where);
        drawOrder = drawOrder != nullptr ? drawOrder : container(object, "draworder", true, where);
        if (drawOrder != nullptr) {
            readDrawOrder(*drawOrder, animation, where);
        }
        if (const json* events = container(object, "events", true, where)) {
            readEventKeys(*events, animation, where);
        }
        model_.animations.push_back(std::move(animation));
    }

    // The curve of each channel from a key to the next.
    void readCurves(const json& key, std::size_t channels, float time0, float time1,
                    std::vector<Curve>& out, const std::string& where) const {
        const json* curve = member(key, "curve");
        if (curve == nullptr || curve->is_null()) {
            out.insert(out.end(), channels, Curve{});
            return;
        }
        if (curve->is_string()) {
            const std::string& kind = curve->get_ref<const std::string&>();
            if (kind != "stepped" && kind != "linear") {
                fail(where + ": unknown curve " + inQuotes(kind));
            }
            out.insert(out.end(), channels,
                       Curve{kind == "stepped" ? Curve::Type::Stepped : Curve::Type::Linear});
            return;
        }
        if (curve->is_number()) {
            const Curve bezier =
                shareBezier(numberItem(*curve, where), number(key, "c2", 0, where),
                            number(key, "c3", 1, where), number(key, "c4", 1, where));
            out.insert(out.end(), channels, bezier);
            return;
        }
        if (!curve->is_array()) {
            fail(where + ": a curve is neither a name, a number nor a list");
        }
        const std::size_t needed = newer_ ? 4 * channels : 4;
        if (curve->size() < needed) {
            fail(where + ": a curve list is too short");
        }
        for (std::size_t channel = 0; channel < channels; ++channel) {
            const std::size_t at = newer_ ? 4 * channel : 0;
            float points[4];
            for (std::size_t i = 0; i < 4; ++i) {
                points[i] = numberItem((*curve)[at + i], where);
            }
            out.push_back(
                newer_ ? absoluteBezier(points[0], points[1], points[2], points[3], time0, time1)
                       : shareBezier(points[0], points[1], points[2], points[3]));
        }
    }

    // The times of a list of keys.
    static std::vector<float> keyTimes(const json& keys, const std::string& where) {
        std::vector<float> times;
        for (const json& key : keys) {
            times.push_back(number(objectItem(key, where), "time", 0, where));
        }
        return times;
    }

    // Reads the curves of every key after its values are in.
    void readTimelineCurves(const json& keys, ValueTimeline& timeline, const std::string& where) {
        const std::size_t channels = timeline.properties.size();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const float next = i + 1 < keys.size() ? timeline.times[i + 1] : timeline.times[i];
            if (i + 1 < keys.size()) {
                readCurves(keys[i], channels, timeline.times[i], next, timeline.curves, where);
            } else {
                timeline.curves.insert(timeline.curves.end(), channels, Curve{});
            }
        }
        if (!newer_) {
            if (timeline.properties.front() == Property::Rotate) {
                unwrapRotations(timeline);
            }
            resolveShareCurves(timeline);
        }
    }

    // A value timeline whose keys hold numbers under the given names.
    ValueTimeline numberTimeline(const json& keys, int target, std::vector<Property> properties,
                                 std::vector<const char*> names, float fallback, float scale,
                                 const std::string& where) {
        ValueTimeline timeline;
        timeline.target = target;
        timeline.properties = std::move(properties);
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            for (const char* name : names) {
                timeline.values.push_back(number(key, name, fallback, where) * scale);
            }
        }
        readTimelineCurves(keys, timeline, where);
        return timeline;
    }

    void readBoneTimelines(const std::string& boneName, const json& timelines, Animation& animation,
                           const std::string& where) {
        const int bone = model_.findBone(boneName);
        if (bone < 0) {
            fail(where + ": unknown bone " + inQuotes(boneName));
        }
        using P = Property;
        struct Kind {
            const char* name;
            std::vector<Property> properties;
            float fallback;
            bool scaled;
        };
        const Kind kinds[] = {
            {"rotate", {P::Rotate}, 0, false},
            {"translate", {P::X, P::Y}, 0, true},
            {"translatex", {P::X}, 0, true},
            {"translatey", {P::Y}, 0, true},
            {"scale", {P::ScaleX, P::ScaleY}, 1, false},
            {"scalex", {P::ScaleX}, 1, false},
            {"scaley", {P::ScaleY}, 1, false},
            {"shear", {P::ShearX, P::ShearY}, 0, false},
            {"shearx", {P::ShearX}, 0, false},
            {"sheary", {P::ShearY}, 0, false},
        };
        const std::string at = where + ", bone " + inQuotes(boneName);
        for (const auto& [name, keys] : timelines.items()) {
            const Kind* kind = nullptr;
            for (const Kind& candidate : kinds) {
                kind = name == candidate.name ? &candidate : kind;
            }
            if (kind == nullptr) {
                fail(at + ": unknown timeline " + inQuotes(name));
            }
            if (!keys.is_array()) {
                fail(at + ": the " + inQuotes(name) + " keys are not a list");
            }
            std::vector<const char*> names;
            if (kind->properties.size() == 2) {
                names = {"x", "y"};
            } else if (kind->properties.front() == P::Rotate) {
                names = {hasMember(keys, "value") ? "value" : "angle"};
            } else {
                names = {"value"};
            }
            animation.values.push_back(numberTimeline(keys, bone, kind->properties, names,
                                                      kind->fallback, kind->scaled ? scale_ : 1.0f,
                                                      at));
        }
    }

    // True when some key of a list has the member.
    static bool hasMember(const json& keys, const char* name) {
        for (const json& key : keys) {
            if (key.is_object() && key.contains(name)) {
                return true;
            }
        }
        return false;
    }

    void readSlotTimelines(const std::string& slotName, const json& timelines, Animation& animation,
                           const std::string& where) {
        const int slot = model_.findSlot(slotName);
        const std::string at = where + ", slot " + inQuotes(slotName);
        if (slot < 0) {
            fail(at + ": unknown slot");
        }
        for (const auto& [name, keys] : timelines.items()) {
            if (!keys.is_array()) {
                fail(at + ": the " + inQuotes(name) + " keys are not a list");
            }
            if (name == "attachment") {
                AttachmentTimeline timeline;
                timeline.slot = slot;
                timeline.times = keyTimes(keys, at);
                for (const json& key : keys) {
                    timeline.names.push_back(text(key, "name", at));
                }
                animation.attachments.push_back(std::move(timeline));
            } else if (name == "color" || name == "rgba" || name == "twoColor" || name == "rgba2") {
                const char* field = name == "color" || name == "rgba" ? "color" : "light";
                animation.values.push_back(colorTimeline(keys, slot, field, 4, at));
            } else if (name == "rgb" || name == "rgb2") {
                animation.values.push_back(
                    colorTimeline(keys, slot, name == "rgb" ? "color" : "light", 3, at));
            } else if (name == "alpha") {
                animation.values.push_back(
                    numberTimeline(keys, slot, {Property::Alpha}, {"value"}, 0, 1, at));
            } else {
                fail(at + ": unknown timeline " + inQuotes(name));
            }
        }
    }

    // A colour timeline of three or four channels whose keys hold hexadecimal colours.
    ValueTimeline colorTimeline(const json& keys, int slot, const char* field, std::size_t channels,
                                const std::string& where) {
        ValueTimeline timeline;
        timeline.target = slot;
        timeline.properties = {Property::Red, Property::Green, Property::Blue, Property::Alpha};
        timeline.properties.resize(channels);
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            const Color color = colorMember(key, field, Color{}, where);
            const float values[4] = {color.r, color.g, color.b, color.a};
            timeline.values.insert(timeline.values.end(), values, values + channels);
        }
        readTimelineCurves(keys, timeline, where);
        return timeline;
    }

    // Deform keys: "deform" (version 3) or "attachments" ... "deform" (version 4), both by
    // skin, slot and attachment.
    void readDeforms(const json& object, Animation& animation, const std::string& where) {
        const json* older = container(object, "deform", false, where);
        const json* newer = container(object, "attachments", false, where);
        for (const json* skins : {older, newer}) {
            if (skins == nullptr) {
                continue;
            }
            for (const auto& [skinName, slots] : skins->items()) {
                const int skin = model_.findSkin(skinName);
                if (skin < 0) {
                    fail(where + ": deform keys for unknown skin " + inQuotes(skinName));
                }
                for (const auto& [slotName, attachments] : objectItem(slots, where).items()) {
                    const int slot = model_.findSlot(slotName);
                    if (slot < 0) {
                        fail(where + ": deform keys for unknown slot " + inQuotes(slotName));
                    }
                    for (const auto& [name, keys] : objectItem(attachments, where).items()) {
                        const json* list = &keys;
                        if (skins == newer) {
                            list = container(objectItem(keys, where), "deform", true, where);
                            if (list == nullptr) {
                                continue;
                            }
                        }
                        readDeform(*list, skin, slot, name, animation, where);
                    }
                }
            }
        }
    }

    void readDeform(const json& keys, int skin, int slot, const std::string& name,
                    Animation& animation, const std::string& where) {
        const std::string at = where + ", deform of " + inQuotes(name);
        if (!keys.is_array()) {
            fail(at + ": the keys are not a list");
        }
        const auto& entries = model_.skins[static_cast<std::size_t>(skin)].entries;
        const auto found = entries.find(std::pair<int, std::string_view>(slot, name));
        if (found == entries.end()) {
            fail(at + ": no such attachment in the skin");
        }
        DeformTimeline timeline;
        timeline.slot = slot;
        timeline.attachment = found->second;
        timeline.times = keyTimes(keys, at);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const json& key = keys[i];
            timeline.offsets.push_back(integerMember(key, "offset", 0, at));
            std::vector<float> deltas;
            if (const json* vertices = container(key, "vertices", true, at)) {
                for (const json& value : *vertices) {
                    deltas.push_back(numberItem(value, at) * scale_);
                }
            }
            timeline.deltas.push_back(std::move(deltas));
            if (i + 1 < keys.size()) {
                std::vector<Curve> curve;
                readCurves(key, 1, timeline.times[i], timeline.times[i + 1], curve, at);
                timeline.curves.push_back(curve.front());
            } else {
                timeline.curves.push_back(Curve{});
            }
        }
        animation.deforms.push_back(std::move(timeline));
    }

    void readDrawOrder(const json& keys, Animation& animation, const std::string& where) {
        DrawOrderTimeline timeline;
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            const json* offsets = container(key, "offsets", true, where);
            if (offsets == nullptr) {
                timeline.orders.emplace_back();
                continue;
            }
            std::vector<std::pair<int, int>> moves;
            for (const json& item : *offsets) {
                const json& move = objectItem(item, where);
                const std::string slotName = text(move, "slot", where).value_or("");
                const int slot = model_.findSlot(slotName);
                if (slot < 0) {
                    fail(where + ": the draw order moves unknown slot " + inQuotes(slotName));
                }
                moves.emplace_back(slot, integerMember(move, "offset", 0, where));
            }
            timeline.orders.push_back(
                drawOrderFromOffsets(static_cast<int>(model_.slots.size()), std::move(moves)));
        }
        animation.drawOrder = std::move(timeline);
    }

    void readEventKeys(const json& keys, Animation& animation, const std::string& where) {
        for (const json& item : keys) {
            const json& key = objectItem(item, where);
            const std::string name = text(key, "name", where).value_or("");
            const int event = model_.findEvent(name);
            if (event < 0) {
                fail(where + ": unknown event " + inQuotes(name));
            }
            const EventData& data = model_.events[static_cast<std::size_t>(event)];
            EventKey fired;
            fired.time = number(key, "time", 0, where);
            fired.event = event;
            fired.intValue = integerMember(key, "int", data.intValue, where);
            fired.floatValue = number(key, "float", data.floatValue, where);
            fired.stringValue = text(key, "string", where).value_or(data.stringValue);
            fired.volume = number(key, "volume", data.volume, where);
            fired.balance = number(key, "balance", data.balance, where);
            animation.events.push_back(std::move(fired));
        }
    }

    float scale_;
    bool newer_ = false;
    SkeletonModel model_;
    std::vector<LinkedMesh> linkedMeshes_;
};

}  // namespace

ReadResult readJsonSkeleton(std::string_view text, float scale) {
    if (!std::isfinite(scale)) {
        return {nullptr, "the scale is not a number"};
    }
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return {nullptr, "the skeleton data is not valid JSON"};
    }
    try {
        return {JsonReader(scale).read(root), ""};
    } catch (const FormatError& error) {
        return {nullptr, error.what()};
    } catch (const json::exception& error) {
        return {nullptr, std::string("malformed skeleton data: ") + error.what()};
    }
}

}  // namespace engine::skeleton
