// The JSON skeleton reader. Editor version 3 data keys rotations as "angle" and curves
// as shares between keys ("curve": [x1, y1, x2, y2] or, from 3.8, "curve": x1 with "c2",
// "c3", "c4"); version 4 data keys them as "value", splits timelines per channel
// ("translatex", "rgba", "alpha", ...), moves deform keys under "attachments" and gives
// curve points in time and value. The version comes from the skeleton header, or from
// the shape of the animations when the header has none.
#include <cmath>
#include <functional>
#include <initializer_list>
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
    // nlohmann's find gives end() for a value that is not an object, so a lookup in a list or a
    // plain value answers nullptr like a missing key. The result points into the parsed document
    // and is valid only as long as that document lives, which is why readJsonSkeleton holds the
    // root until the read is over.
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A number member; the fallback when absent, a FormatError when not a finite number.
float number(const json& object, const char* key, float fallback, const std::string& where) {
    const json* value = member(object, key);
    // An explicit null counts as absent, so the fallback is used for both.
    if (value == nullptr || value->is_null()) {
        return fallback;
    }
    // The value is checked as a double before it is narrowed. A number such as 1e39 is finite as a
    // double but beyond the largest float (about 3.4e38), so it has to be refused here and not
    // after the conversion.
    if (!value->is_number() || !std::isfinite(value->get<double>()) ||
        std::fabs(value->get<double>()) > std::numeric_limits<float>::max()) {
        fail(where + ": " + inQuotes(key) + " is not a number");
    }
    return value->get<float>();
}

// A whole number member within [low, high]; the fallback when absent.
int integer(const json& value, long long low, long long high, const std::string& where) {
    // JSON writers may put a whole number down as 3.0, which the library holds as a float. It is
    // accepted because flooring leaves it unchanged, while 2.5 floors to 2 and is refused. Text,
    // null and booleans fail both tests.
    if (!value.is_number_integer() &&
        !(value.is_number_float() && std::floor(value.get<double>()) == value.get<double>())) {
        fail(where + ": a whole number is expected");
    }
    // A double holds each int exactly, so comparing in double loses nothing within the bounds the
    // callers give. The range test has to come before the cast, since converting a double that
    // does not fit an int is undefined.
    const double number = value.get<double>();
    if (number < static_cast<double>(low) || number > static_cast<double>(high)) {
        fail(where + ": the number " + value.dump() + " is out of range");
    }
    return static_cast<int>(number);
}

// An integer member, the fallback when absent.
int integerMember(const json& object, const char* key, int fallback, const std::string& where) {
    const json* value = member(object, key);
    // Unlike number(), text() and flag(), this does not take null for absent: a null goes on to
    // integer() and is refused there. The bounds are those of int, so the cast at the end of
    // integer() always fits.
    return value == nullptr ? fallback
                            : integer(*value, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max(), where + " " + inQuotes(key));
}

// A text member; nullopt when absent or null, a FormatError when not text.
std::optional<std::string> text(const json& object, const char* key, const std::string& where) {
    const json* value = member(object, key);
    // Callers tell "not given" from "given as empty text" by the nullopt, and many chain
    // value_or() on it. Text of the wrong kind, such as a number used as a name, is an error and
    // never falls back.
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
    // The wanted kind is chosen by the flag: with array true the value must be a list, otherwise
    // an object. Once this has passed, callers iterate the result without testing its kind again.
    if (array ? !value->is_array() : !value->is_object()) {
        fail(where + ": " + inQuotes(key) + " is not " + (array ? "a list" : "an object"));
    }
    return value;
}

// Every item of a list must be an object.
const json& objectItem(const json& item, const std::string& where) {
    // Passing an item through here first gives a message that names the place. The same reference
    // comes back, so the call can wrap an argument without copying the item.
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
    // Only these two lengths pass, so the loop below reads whole pairs of digits and fills at most
    // the four channels.
    if (hex.size() != 8 && hex.size() != 6) {
        fail(where + ": the colour " + inQuotes(hex) + " is not rrggbbaa");
    }
    // The channels start at 1 so that a six-digit colour, which fills only the first three, keeps
    // an alpha of 1.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            fail(where + ": the colour " + inQuotes(hex) + " is not hexadecimal");
        }
        // Two digits make a byte, which is then divided by 255. For "ff8000" the pairs give 255,
        // 128 and 0, so the channels become 1, about 0.502 and 0, with alpha left at 1.
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    return {channels[0], channels[1], channels[2], channels[3]};
}

// A colour member, the fallback when absent.
Color colorMember(const json& object, const char* key, Color fallback, const std::string& where) {
    // The fallback covers only a missing or null member. A colour that is present but badly
    // written raises a FormatError from parseColor, so a typing error does not turn into the
    // default colour unnoticed.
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
    // Names are compared exactly, including upper and lower case. A name outside the table ends in
    // fail(), which throws, so no mode has to be returned after the loop. Bones and inherit keys
    // both come through here and so accept the same names.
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
    // The same exact matching as in inheritOf. A slot without a "blend" member never gets here,
    // because readSlots picks Normal itself.
    for (const auto& [text, mode] : kModes) {
        if (name == text) {
            return mode;
        }
    }
    fail(where + ": unknown blend mode " + inQuotes(name));
}

// The major version of a version text such as "3.8.99"; -1 when there is none.
int majorVersion(const std::string& version) {
    // The -1 stands for "no digit seen yet". The first digit lifts it to 0 before adding, so
    // "3.8.99" gives 3 and stops at the dot, while text that starts with a letter or is empty
    // stays at -1.
    int major = -1;
    for (char c : version) {
        if (c < '0' || c > '9') {
            break;
        }
        major = std::max(major, 0) * 10 + (c - '0');
        // Giving up above 1000 keeps the next multiplication by ten far below the int limit,
        // however many digits the text holds. Such a version then counts as having none.
        if (major > 1000) {
            return -1;
        }
    }
    return major;
}

// The number after the first dot of a version such as "4.2.18"; -1 when there is none.
int minorVersion(const std::string& version) {
    const std::size_t dot = version.find('.');
    // The text after the dot is read by the same digit rule, so "4.2.18" becomes "2.18" and then
    // 2. A version without a dot, or with no digit right after it, gives -1.
    return dot == std::string::npos ? -1 : majorVersion(version.substr(dot + 1));
}

// True when the animations use the timeline names only editor version 4 writes.
bool animationsLookNewer(const json& root) {
    const json* animations = member(root, "animations");
    // This runs from the header step, before the animations have been checked, so an odd shape is
    // passed over here instead of reported. The container() call in read() reports a bad
    // "animations" member later.
    if (animations == nullptr || !animations->is_object()) {
        return false;
    }
    for (const auto& [name, animation] : animations->items()) {
        if (!animation.is_object()) {
            continue;
        }
        // One sign of the newer layout anywhere is enough, so the search ends at the first hit.
        // The signs are an "attachments" member of an animation, or an "rgba", "rgb" or "alpha"
        // timeline of a slot. Without one of them the data counts as version 3.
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
    // The scale multiplies positions, lengths and distances as they are read. Angles, scale
    // factors and mix shares are left alone. One reader serves one document, because read() moves
    // the finished model out.
    explicit JsonReader(float scale) : scale_(scale) {}

    // The model of a parsed document; throws FormatError on bad data.
    std::shared_ptr<SkeletonModel> read(const json& root) {
        if (!root.is_object()) {
            fail("the skeleton data is not a JSON object");
        }
        // The order of these steps matters, since names are turned into indices as they are met.
        // The header sets the layout flags, slots look up bones, path constraints look up slots,
        // skins look up slots, bones and constraints, and animations look up all of these and the
        // events. Moving a step before one it depends on would make good data fail with an
        // "unknown" message.
        readHeader(root);
        readBones(root);
        readSlots(root);
        readIkConstraints(root);
        readTransformConstraints(root);
        readPathConstraints(root);
        readPhysicsConstraints(root);
        readSkins(root);
        // This waits until the last skin is in, because a linked mesh may name a parent in a skin
        // listed later. It comes before the animations so that deform keys meet meshes that
        // already have their shape.
        resolveLinkedMeshes();
        readEvents(root);
        if (const json* animations = container(root, "animations", false, "skeleton")) {
            for (const auto& [name, animation] : animations->items()) {
                readAnimation(name, objectItem(animation, "animation " + inQuotes(name)));
            }
        }
        // The last step on the whole model. It has to run before the move below, after which
        // model_ no longer holds the data.
        completeModel(model_);
        return std::make_shared<SkeletonModel>(std::move(model_));
    }

private:
    // A mesh that takes its shape from another mesh, resolved once every skin is read.
    struct LinkedMesh {
        // An index into the model's attachment list and not a pointer, because the list grows
        // while skins are read and may move its items.
        int attachment;
        int slot;
        std::string parent;
        // Kept as a name, since skins may still be added and reordered when the mesh is met.
        // Without a value the parent is sought in the default skin.
        std::optional<std::string> skin;
        bool inheritsDeform;
        // The text that tells where the mesh was found, stored so that a failure in the later step
        // can still point to it.
        std::string where;
    };

    // The "skeleton" header, which also decides the layout of the timelines.
    void readHeader(const json& root) {
        const json* header = container(root, "skeleton", false, "skeleton data");
        // The header may be missing altogether. The version then keeps the model's own initial
        // value and the layout is decided below in the same way as for a header that gives no
        // version.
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
            // The default of 100 is scaled like a given value, so with a scale of 0.5 a header
            // without this member ends up with 50.
            model_.referenceScale = number(*header, "referenceScale", 100, where) * scale_;
        }
        const int major = majorVersion(model_.version);
        // A version number settles the layout when there is one: "3.8.99" gives 3 and the older
        // layout, "4.2.18" gives 4 and the newer one. Only when no number can be read are the
        // animations examined.
        newer_ = major >= 0 ? major >= 4 : animationsLookNewer(root);
        // The minor number is asked for only when the major is exactly 4, so "4.1" leaves this
        // false, while "4.2.18" and "5.0" set it. Without a version the major is -1 and the flag
        // stays false, even if the animations look newer.
        folders_ = major > 4 || (major == 4 && minorVersion(model_.version) >= 2);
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
                // A bone is added to the model at the end of its own turn, so this lookup sees
                // only the bones before it. A parent's index is therefore always lower than its
                // child's, and neither a bone that is its own parent nor a loop of parents can get
                // in.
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
            // "transform" is tried first and "inherit" only when it is absent or null, so data
            // with both takes the first. With neither, the bone gets the Normal mode.
            const auto inherit = mode ? mode : text(bone, "inherit", where);
            data.inherit = inherit ? inheritOf(*inherit, where) : Inherit::Normal;
            data.skinRequired = flag(bone, "skin", false, where);
            // Children, slots, constraints and animations refer to bones by name, so a second bone
            // of the same name would make those references ambiguous. The test comes before the
            // push, or the bone would find itself.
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
            // The shortened name is what the model keeps and what later searches for the slot are
            // compared with. Older data keeps its names untouched, since a slash there may be part
            // of the name itself.
            data.name = folders_ ? withoutFolder(*name) : *name;
            const std::string where = "slot " + inQuotes(data.name);
            const std::string boneName = text(slot, "bone", where).value_or("");
            data.bone = model_.findBone(boneName);
            if (data.bone < 0) {
                fail(where + ": unknown bone " + inQuotes(boneName));
            }
            data.color = colorMember(slot, "color", Color{}, where);
            // Left as a name, and possibly without a value, because the skins that hold the
            // attachments have not been read at this point.
            data.attachment = text(slot, "attachment", where);
            const auto blend = text(slot, "blend", where);
            data.blend = blend ? blendOf(*blend, where) : BlendMode::Normal;
            model_.slots.push_back(std::move(data));
        }
    }

    // The bones of a constraint, by name.
    std::vector<int> constraintBones(const json& object, const std::string& where) {
        std::vector<int> bones;
        // The indices keep the order of the list, and a missing list gives an empty one without an
        // error. Whether a constraint can do with no bones is not decided here.
        if (const json* names = container(object, "bones", true, where)) {
            for (const json& name : *names) {
                if (!name.is_string()) {
                    fail(where + ": a bone name is not text");
                }
                bones.push_back(knownBone(name.get<std::string>(), where));
            }
        }
        return bones;
    }

    // The index of a named bone; a FormatError when there is none.
    int knownBone(const std::string& name, const std::string& where) const {
        // Bones are complete before constraints are read, so a name that is not found here is a
        // real error and not a matter of order.
        const int bone = model_.findBone(name);
        if (bone < 0) {
            fail(where + ": unknown bone " + inQuotes(name));
        }
        return bone;
    }

    // The list of constraints under a key, each an object with a name.
    template <class Read>
    void readConstraintList(const json& root, const char* key, const char* kind, Read&& read) {
        const json* list = container(root, key, true, "skeleton data");
        if (list == nullptr) {
            return;
        }
        for (const json& item : *list) {
            const json& object = objectItem(item, key);
            const auto name = text(object, "name", std::string("a ") + kind);
            if (!name) {
                fail(std::string("a ") + kind + " has no name");
            }
            // The callback gets the object, its name and a label made of the kind and the quoted
            // name, which the callers use as the start of their messages. It is responsible for
            // adding the constraint to the model; this function only walks the list.
            read(object, *name, std::string(kind) + " " + inQuotes(*name));
        }
    }

    // A boolean member; the fallback when absent.
    static bool flag(const json& object, const char* key, bool fallback, const std::string& where) {
        const json* value = member(object, key);
        if (value == nullptr || value->is_null()) {
            return fallback;
        }
        // Only true and false are taken. A 1, a 0 or the text "true" is refused, so a wrongly
        // typed setting is reported and not guessed at.
        if (!value->is_boolean()) {
            fail(where + ": " + inQuotes(key) + " is not true or false");
        }
        return value->get<bool>();
    }

    // The IK constraints: bones, target, mix, softness, bend direction and scaling.
    void readIkConstraints(const json& root) {
        readConstraintList(
            root, "ik", "IK constraint",
            [&](const json& object, const std::string& name, const std::string& where) {
                IkConstraintData data;
                data.name = name;
                data.order = integerMember(object, "order", 0, where);
                data.skinRequired = flag(object, "skin", false, where);
                data.bones = constraintBones(object, where);
                data.target = knownBone(text(object, "target", where).value_or(""), where);
                data.mix = number(object, "mix", 1, where);
                // Softness is a distance and follows the scale, while the mix above it is a share
                // and does not.
                data.softness = number(object, "softness", 0, where) * scale_;
                // The direction is stored as a sign: true or absent gives 1, false gives -1. The
                // bend timeline in fieldTimeline uses the same two values.
                data.bendDirection = flag(object, "bendPositive", true, where) ? 1 : -1;
                data.compress = flag(object, "compress", false, where);
                data.stretch = flag(object, "stretch", false, where);
                data.uniform = flag(object, "uniform", false, where);
                model_.ikConstraints.push_back(std::move(data));
            });
    }

    // The transform constraints: bones, target, space, offsets and mixes (one for both
    // axes in version 3 data, one per axis in version 4).
    void readTransformConstraints(const json& root) {
        readConstraintList(
            root, "transform", "transform constraint",
            [&](const json& object, const std::string& name, const std::string& where) {
                TransformConstraintData data;
                data.name = name;
                data.order = integerMember(object, "order", 0, where);
                data.skinRequired = flag(object, "skin", false, where);
                data.bones = constraintBones(object, where);
                data.target = knownBone(text(object, "target", where).value_or(""), where);
                data.local = flag(object, "local", false, where);
                data.relative = flag(object, "relative", false, where);
                data.offsetRotation = number(object, "rotation", 0, where);
                // The two offsets are distances and get scaled. The rotation, scale and shear
                // offsets beside them are not lengths and stay as written.
                data.offsetX = number(object, "x", 0, where) * scale_;
                data.offsetY = number(object, "y", 0, where) * scale_;
                data.offsetScaleX = number(object, "scaleX", 0, where);
                data.offsetScaleY = number(object, "scaleY", 0, where);
                data.offsetShearY = number(object, "shearY", 0, where);
                // The inner call reads the version 3 name and its result serves as the fallback
                // for the version 4 name. With only "rotateMix": 0.5 the mix is 0.5, with both
                // members "mixRotate" wins, and with neither it is 1. The inner member is read in
                // any case, so a malformed one fails even when the newer one is present.
                data.mixRotate =
                    number(object, "mixRotate", number(object, "rotateMix", 1, where), where);
                data.mixX = number(object, "mixX", number(object, "translateMix", 1, where), where);
                // Falls back to the X mix that was just read, so this line has to stay after it.
                // Version 3 data with "translateMix": 0.3 gets 0.3 on both axes, and version 4
                // data may leave out the Y mix when it equals the X mix.
                data.mixY = number(object, "mixY", data.mixX, where);
                data.mixScaleX =
                    number(object, "mixScaleX", number(object, "scaleMix", 1, where), where);
                // The same rule as for mixY: the Y scale mix copies the X scale mix unless it is
                // given.
                data.mixScaleY = number(object, "mixScaleY", data.mixScaleX, where);
                data.mixShearY =
                    number(object, "mixShearY", number(object, "shearMix", 1, where), where);
                model_.transformConstraints.push_back(std::move(data));
            });
    }

    // The path constraints: bones, target slot, modes, offset, position, spacing, mixes.
    void readPathConstraints(const json& root) {
        readConstraintList(
            root, "path", "path constraint",
            [&](const json& object, const std::string& name, const std::string& where) {
                PathConstraintData data;
                data.name = name;
                data.order = integerMember(object, "order", 0, where);
                data.skinRequired = flag(object, "skin", false, where);
                data.bones = constraintBones(object, where);
                const std::string slot = text(object, "target", where).value_or("");
                // The target of a path constraint is a slot, because the path is an attachment
                // shown there. The other constraints with a target name a bone under the same key.
                data.target = model_.findSlot(slot);
                if (data.target < 0) {
                    fail(where + ": unknown slot " + inQuotes(slot));
                }
                data.positionMode = modeOf<PositionMode>(
                    object, "positionMode", PositionMode::Percent,
                    {{"fixed", PositionMode::Fixed}, {"percent", PositionMode::Percent}}, where);
                data.spacingMode =
                    modeOf<SpacingMode>(object, "spacingMode", SpacingMode::Length,
                                        {{"length", SpacingMode::Length},
                                         {"fixed", SpacingMode::Fixed},
                                         {"percent", SpacingMode::Percent},
                                         {"proportional", SpacingMode::Proportional}},
                                        where);
                data.rotateMode = modeOf<RotateMode>(object, "rotateMode", RotateMode::Tangent,
                                                     {{"tangent", RotateMode::Tangent},
                                                      {"chain", RotateMode::Chain},
                                                      {"chainScale", RotateMode::ChainScale}},
                                                     where);
                data.offsetRotation = number(object, "rotation", 0, where);
                data.position = number(object, "position", 0, where);
                // Whether the position is a distance depends on the mode, so the mode has to be
                // known first. With a scale of 0.5, a Fixed position of 100 becomes 50, whereas a
                // Percent position of 0.5 stays 0.5.
                if (data.positionMode == PositionMode::Fixed) {
                    data.position *= scale_;
                }
                data.spacing = number(object, "spacing", 0, where);
                // Length and Fixed spacings are distances and get scaled, Percent and Proportional
                // ones are not. readPathTimelines repeats this choice for animated values, and the
                // two have to agree or the spacing would jump when an animation starts to key it.
                if (data.spacingMode == SpacingMode::Length ||
                    data.spacingMode == SpacingMode::Fixed) {
                    data.spacing *= scale_;
                }
                data.mixRotate =
                    number(object, "mixRotate", number(object, "rotateMix", 1, where), where);
                data.mixX = number(object, "mixX", number(object, "translateMix", 1, where), where);
                data.mixY = number(object, "mixY", data.mixX, where);
                model_.pathConstraints.push_back(std::move(data));
            });
    }

    // The physics constraints: bone, the share of each of its channels the spring moves,
    // the spring's settings and which of them follow the skeleton-wide values.
    void readPhysicsConstraints(const json& root) {
        readConstraintList(
            root, "physics", "physics constraint",
            [&](const json& object, const std::string& name, const std::string& where) {
                PhysicsConstraintData data;
                data.name = name;
                data.order = integerMember(object, "order", 0, where);
                data.skinRequired = flag(object, "skin", false, where);
                data.bone = knownBone(text(object, "bone", where).value_or(""), where);
                // Each channel starts at 0, so the spring moves only the channels the data names.
                // These are shares and not distances, which is why x and y are not scaled here
                // although they are in other constraints.
                data.x = number(object, "x", 0, where);
                data.y = number(object, "y", 0, where);
                data.rotate = number(object, "rotate", 0, where);
                data.scaleX = number(object, "scaleX", 0, where);
                data.shearX = number(object, "shearX", 0, where);
                // Scaled together with its default, so a scale of 0.5 turns a missing limit into
                // 2500.
                data.limit = number(object, "limit", 5000, where) * scale_;
                const int fps = integerMember(object, "fps", 60, where);
                // The step length below is the inverse of this number. Zero would divide by zero
                // and a negative rate would give a step that runs backwards, so both are refused.
                // The default of 60 gives a step of about 0.0167 seconds.
                if (fps < 1) {
                    fail(where + ": it has no steps per second");
                }
                data.step = 1.0f / static_cast<float>(fps);
                data.inertia = number(object, "inertia", 1, where);
                data.strength = number(object, "strength", 100, where);
                data.damping = number(object, "damping", 1, where);
                const float mass = number(object, "mass", 1, where);
                // The model keeps the inverse, so a mass of 2 is stored as 0.5 and a mass of 0
                // would become infinite.
                if (mass == 0) {
                    fail(where + ": its mass is 0");
                }
                data.massInverse = 1 / mass;
                data.wind = number(object, "wind", 0, where);
                data.gravity = number(object, "gravity", 0, where);
                data.mix = number(object, "mix", 1, where);
                data.inertiaGlobal = flag(object, "inertiaGlobal", false, where);
                data.strengthGlobal = flag(object, "strengthGlobal", false, where);
                data.dampingGlobal = flag(object, "dampingGlobal", false, where);
                data.massGlobal = flag(object, "massGlobal", false, where);
                data.windGlobal = flag(object, "windGlobal", false, where);
                data.gravityGlobal = flag(object, "gravityGlobal", false, where);
                data.mixGlobal = flag(object, "mixGlobal", false, where);
                model_.physicsConstraints.push_back(std::move(data));
            });
    }

    // A mode named by a text member; the fallback when absent.
    template <class Mode>
    static Mode modeOf(const json& object, const char* key, Mode fallback,
                       std::initializer_list<std::pair<const char*, Mode>> modes,
                       const std::string& where) {
        // Has to be called before the loop, because the loop's own variable "text" hides the
        // function of that name.
        const auto name = text(object, key, where);
        if (!name) {
            return fallback;
        }
        for (const auto& [text, mode] : modes) {
            if (*name == text) {
                return mode;
            }
        }
        // A name that is given but not in the table is an error. Only an absent or null member
        // takes the fallback, so a mode this reader does not know is not quietly read as another
        // one.
        fail(where + ": unknown " + key + " " + inQuotes(*name));
    }

    // The skin-required bones and constraints a version 4 skin lists by name.
    void readSkinLists(const json& skin, Skin& out, const std::string& where) {
        struct List {
            const char* key;
            // A pointer to one of the skin's index lists. With it, a single loop below fills the
            // five different lists, and a new kind needs only one more row in the table.
            std::vector<int> Skin::*indices;
            std::function<int(const std::string&)> find;
        };
        // The lookups capture this call's surroundings by reference, so the table must not outlive
        // the call. They search lists that read() has completed before it gets to the skins.
        const List lists[] = {
            {"bones", &Skin::bones, [&](const std::string& name) { return model_.findBone(name); }},
            {"ik", &Skin::ikConstraints,
             [&](const std::string& name) { return indexOf(model_.ikConstraints, name); }},
            {"transform", &Skin::transformConstraints,
             [&](const std::string& name) { return indexOf(model_.transformConstraints, name); }},
            {"path", &Skin::pathConstraints,
             [&](const std::string& name) { return indexOf(model_.pathConstraints, name); }},
            {"physics", &Skin::physicsConstraints,
             [&](const std::string& name) { return indexOf(model_.physicsConstraints, name); }},
        };
        for (const List& list : lists) {
            const json* names = container(skin, list.key, true, where);
            if (names == nullptr) {
                continue;
            }
            for (const json& name : *names) {
                // An entry that is not text gets -1 without a lookup, so it ends in the same error
                // as a name nothing matches.
                const int index = name.is_string() ? list.find(name.get<std::string>()) : -1;
                if (index < 0) {
                    fail(where + ": " + inQuotes(list.key) + " names something unknown");
                }
                (out.*list.indices).push_back(index);
            }
        }
    }

    // The index of a named constraint; -1 when there is none.
    template <class Item>
    static int indexOf(const std::vector<Item>& items, const std::string& name) {
        // A plain search that returns the first match, so if two constraints of one kind share a
        // name, the earlier one is meant by each reference.
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].name == name) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Skins as a map of skin name to slots (older data) or a list of named skins; the
    // default skin is put first.
    void readSkins(const json& root) {
        // container() cannot be used here because it accepts one kind only, and both an object and
        // a list are valid.
        const json* skins = member(root, "skins");
        if (skins == nullptr || skins->is_null()) {
            return;
        }
        if (skins->is_object()) {
            // The library keeps an object's members sorted by key, so skins from this form come in
            // order of name and not in the order of the file. The list form below keeps the file's
            // order.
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
                // A skin may list bones or constraints and have no attachments. The empty object
                // lets it be added all the same, and that temporary lives until the call returns.
                readSkin(*name, slots != nullptr ? *slots : json::object());
                // The last skin is the one readSkin has just added, so this call has to follow it
                // directly and before the default skin is moved to the front.
                readSkinLists(skin, model_.skins.back(), "skin " + inQuotes(*name));
            }
        } else {
            fail("\"skins\" is neither an object nor a list");
        }
        const int fallback = model_.findSkin("default");
        // With 0 the default skin is already first and with -1 there is none, so both need no
        // move. For the skins a, b, default, c the index is 2, and the rotation of the first three
        // gives default, a, b, c, so the others keep their order. No skin index has been stored
        // before this point, as linked meshes remember names, so the move leaves nothing pointing
        // at the wrong skin.
        if (fallback > 0) {
            std::rotate(model_.skins.begin(), model_.skins.begin() + fallback,
                        model_.skins.begin() + fallback + 1);
        }
    }

    // One skin: slot name -> attachment name -> attachment.
    void readSkin(const std::string& name, const json& slots) {
        // An object cannot hold one key twice once it is parsed, so this concerns the list form,
        // where two entries may carry the same name. Deform keys and linked meshes find a skin by
        // name and need it to be unique.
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
                // The key is the slot and the name used inside the skin, not the attachment's own
                // "name", which may differ. skinAttachment searches with the same pair, so the two
                // have to be changed together.
                skin.entries[{slot, attachmentName}] = index;
            }
        }
        model_.skins.push_back(std::move(skin));
    }

    // Reads one attachment into the model's list; its index.
    int readAttachment(const json& object, const std::string& key, int slot,
                       const std::string& where) {
        Attachment attachment;
        // Each name falls back to the one before it. An entry "hat" without "name" or "path" gets
        // "hat" for both, and with only "name": "red/hat" the path becomes "red/hat" too.
        attachment.name = text(object, "name", where).value_or(key);
        attachment.path = text(object, "path", where).value_or(attachment.name);
        const std::string type = text(object, "type", where).value_or("region");
        // The index the attachment will have once it is added at the end. This holds because none
        // of the helpers called in between adds to the list.
        const auto index = static_cast<int>(model_.attachments.size());
        if (type == "region") {
            readRegion(object, attachment, where);
        } else if (type == "mesh") {
            readMesh(object, attachment, where);
        } else if (type == "linkedmesh") {
            // A linked mesh is stored as an ordinary mesh with its own colour, size and sequence.
            // Its vertices, texture coordinates and triangles are not in the data and are supplied
            // by resolveLinkedMeshes.
            attachment.type = AttachmentType::Mesh;
            attachment.color = colorMember(object, "color", Color{}, where);
            readSequence(object, attachment, where);
            attachment.width = number(object, "width", 0, where) * scale_;
            attachment.height = number(object, "height", 0, where) * scale_;
            const auto parent = text(object, "parent", where);
            if (!parent) {
                fail(where + ": a linked mesh names no parent");
            }
            // "timelines" is the newer name and wins over "deform". If both are missing the mesh
            // follows its parent's deform keys.
            const bool inherits =
                flag(object, "timelines", flag(object, "deform", true, where), where);
            linkedMeshes_.push_back(
                {index, slot, *parent, text(object, "skin", where), inherits, where});
        } else if (type == "boundingbox" || type == "path" || type == "clipping") {
            attachment.type = type == "boundingbox" ? AttachmentType::BoundingBox
                              : type == "path"      ? AttachmentType::Path
                                                    : AttachmentType::Clipping;
            // These shapes have no texture coordinates to count, so the number of vertices must be
            // given. With a count above 0 but no "vertices", the empty list has the wrong length
            // for pairs and readVertices reports that it ends early.
            const int count = integerMember(object, "vertexCount", 0, where);
            const json* vertices = container(object, "vertices", true, where);
            readVertices(vertices != nullptr ? *vertices : json::array(), count,
                         attachment.vertices, where);
            readPathOrClipping(object, attachment, where);
        } else if (type == "point") {
            attachment.type = AttachmentType::Point;
            attachment.x = number(object, "x", 0, where) * scale_;
            attachment.y = number(object, "y", 0, where) * scale_;
            attachment.rotation = number(object, "rotation", 0, where);
        } else {
            fail(where + ": unknown attachment type " + inQuotes(type));
        }
        // Done only after the branch has read the attachment completely, and it makes the index
        // taken above come true.
        model_.attachments.push_back(std::move(attachment));
        return index;
    }

    // A path's shape flags and curve lengths, or the slot a clipping attachment ends at.
    void readPathOrClipping(const json& object, Attachment& attachment, const std::string& where) {
        // The type has to be set before the call, as it decides what is read. A bounding box takes
        // neither branch and has nothing more than its vertices.
        if (attachment.type == AttachmentType::Path) {
            attachment.closed = flag(object, "closed", false, where);
            attachment.constantSpeed = flag(object, "constantSpeed", true, where);
            if (const json* lengths = container(object, "lengths", true, where)) {
                for (const json& value : *lengths) {
                    // Curve lengths are distances along the path, so they are scaled like the
                    // vertices. Otherwise a position on the path would be measured in a different
                    // unit from the path itself.
                    attachment.lengths.push_back(numberItem(value, where) * scale_);
                }
            }
        } else if (attachment.type == AttachmentType::Clipping) {
            // The end slot is optional, and without it the attachment keeps its initial value. A
            // name that is given must belong to a known slot.
            if (const auto end = text(object, "end", where)) {
                attachment.clipEnd = model_.findSlot(*end);
                if (attachment.clipEnd < 0) {
                    fail(where + ": unknown end slot " + inQuotes(*end));
                }
            }
        }
    }

    // Fills a region, an image placed relative to its slot's bone. The offset and the size are
    // scaled, while rotation and scale factors are kept as written.
    void readRegion(const json& object, Attachment& region, const std::string& where) {
        region.type = AttachmentType::Region;
        region.x = number(object, "x", 0, where) * scale_;
        region.y = number(object, "y", 0, where) * scale_;
        region.rotation = number(object, "rotation", 0, where);
        region.scaleX = number(object, "scaleX", 1, where);
        region.scaleY = number(object, "scaleY", 1, where);
        // The default of 32 is scaled as well, so a region without a size read at a scale of 0.5
        // is 16 wide and 16 high.
        region.width = number(object, "width", 32, where) * scale_;
        region.height = number(object, "height", 32, where) * scale_;
        region.color = colorMember(object, "color", Color{}, where);
        readSequence(object, region, where);
    }

    // The image sequence of a region or mesh: frame count, first number, digits and the
    // setup frame.
    void readSequence(const json& object, Attachment& attachment, const std::string& where) {
        const json* sequence = container(object, "sequence", false, where);
        // Without the member the attachment keeps its initial sequence, so plain images are not
        // touched by the checks below.
        if (sequence == nullptr) {
            return;
        }
        const std::string at = where + ", sequence";
        attachment.sequence.count = integerMember(*sequence, "count", 0, at);
        attachment.sequence.start = integerMember(*sequence, "start", 1, at);
        attachment.sequence.digits = integerMember(*sequence, "digits", 0, at);
        attachment.sequence.setupIndex = integerMember(*sequence, "setup", 0, at);
        // A missing "count" falls back to 0 and is caught here too, so a sequence that is present
        // always ends up with at least one frame.
        if (attachment.sequence.count <= 0) {
            fail(at + ": it has no frames");
        }
    }

    // Reads a mesh with its own shape. The texture coordinates come first, because their number
    // fixes the vertex count that readVertices needs to tell plain vertices from weighted ones.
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
            // The model stores 16-bit indices, so the allowed range ends at 65535 and the cast
            // loses nothing.
            mesh.triangles.push_back(static_cast<std::uint16_t>(integer(value, 0, 65535, where)));
        }
        if (mesh.uvs.size() % 2 != 0) {
            fail(where + ": an odd number of texture coordinates");
        }
        // Each vertex has one pair of texture coordinates, so 8 numbers mean 4 vertices. An odd
        // number was refused just before, since halving it would drop a coordinate without notice.
        readVertices(*vertices, static_cast<int>(mesh.uvs.size() / 2), mesh.vertices, where);
        const json* hull = member(object, "hull");
        // The data counts the outline in vertices, but the model counts it in coordinates, hence
        // the doubling: a hull of 4 is stored as 8.
        mesh.hullLength = hull == nullptr ? 0 : integer(*hull, 0, 65535, where + " \"hull\"") * 2;
        readSequence(object, mesh, where);
    }

    // A finite number inside a list.
    static float numberItem(const json& value, const std::string& where) {
        // The same limits as in number(), but with no fallback: a null inside a list is an error,
        // because dropping or replacing it would shift the meaning of the numbers after it.
        if (!value.is_number() || !std::isfinite(value.get<double>()) ||
            std::fabs(value.get<double>()) > std::numeric_limits<float>::max()) {
            fail(where + ": a list holds something that is not a number");
        }
        return value.get<float>();
    }

    // Vertices: x, y pairs when the list has two numbers per vertex, else per vertex a
    // bone count and that many (bone, x, y, weight) groups.
    void readVertices(const json& list, int count, Vertices& vertices, const std::string& where) {
        // Must come before the count is converted to an unsigned size below, where a negative
        // number would turn into a huge one.
        if (count < 0) {
            fail(where + ": a negative vertex count");
        }
        vertices.count = count;
        // Nothing in the data says which form is used, so the length decides. Four vertices with 8
        // numbers are plain pairs. A weighted vertex takes one number plus four for each bone, so
        // one bone makes five numbers and the total normally differs from two per vertex. A count
        // of 0 with an empty list is plain.
        if (list.size() == static_cast<std::size_t>(count) * 2) {
            for (const json& value : list) {
                vertices.positions.push_back(numberItem(value, where) * scale_);
            }
            return;
        }
        vertices.weighted = true;
        std::size_t cursor = 0;
        for (int vertex = 0; vertex < count; ++vertex) {
            // Tested for each vertex, because how far the previous one reached depends on its own
            // bone count.
            if (cursor >= list.size()) {
                fail(where + ": the weighted vertices end early");
            }
            const int bones = integer(list[cursor++], 0, 65535, where);
            // Dividing what is left, instead of multiplying the bone count, means the comparison
            // cannot overflow. With 9 numbers left there are 2 whole groups, so a vertex that
            // claims 3 bones is refused before anything beyond the list is read.
            if ((list.size() - cursor) / 4 < static_cast<std::size_t>(bones)) {
                fail(where + ": the weighted vertices end early");
            }
            // The bone list holds each vertex's bone count followed by its bone indices, while
            // positions and weights run on without counts. For 2, 0, 10, 0, 0.5, 3, -4, 2, 0.5 at
            // a scale of 1, the bones get 2, 0, 3, the positions 10, 0, -4, 2 and the weights 0.5,
            // 0.5.
            vertices.bones.push_back(bones);
            for (int i = 0; i < bones; ++i) {
                vertices.bones.push_back(integer(list[cursor], 0, 65535, where));
                // The position is scaled but the weight is not, being a share. Each bone of a
                // vertex has its own x and y, so a vertex adds two positions per bone and not two
                // in all.
                vertices.positions.push_back(numberItem(list[cursor + 1], where) * scale_);
                vertices.positions.push_back(numberItem(list[cursor + 2], where) * scale_);
                vertices.weights.push_back(numberItem(list[cursor + 3], where));
                cursor += 4;
            }
        }
        // Numbers left over mean that the vertex count and the list disagree, so the vertices
        // already read cannot be relied on either.
        if (cursor != list.size()) {
            fail(where + ": more vertex data than vertices");
        }
    }

    // Gives linked meshes their parent mesh's shape.
    void resolveLinkedMeshes() {
        for (const LinkedMesh& linked : linkedMeshes_) {
            const int skin = linked.skin ? model_.findSkin(*linked.skin) : model_.defaultSkin();
            // Only a skin that was named and not found fails here. When no skin was named, the
            // default skin's index is passed on as it is, and the result of shareParentMesh
            // decides whether a parent was found.
            if (linked.skin && skin < 0) {
                fail(linked.where + ": unknown skin " + inQuotes(*linked.skin));
            }
            if (!shareParentMesh(model_, skin, linked.slot, linked.attachment, linked.parent,
                                 linked.inheritsDeform)) {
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
        // Events are numbered in the sorted order of their names, not in the order of the file.
        // Keys refer to them by name, so the numbering shows only in the stored indices.
        for (const auto& [name, item] : events->items()) {
            const std::string where = "event " + inQuotes(name);
            const json& event = objectItem(item, where);
            EventData data;
            data.name = name;
            // These values also serve as defaults: readEventKeys falls back to them for whatever a
            // key leaves out.
            data.intValue = integerMember(event, "int", 0, where);
            data.floatValue = number(event, "float", 0, where);
            data.stringValue = text(event, "string", where).value_or("");
            data.audioPath = text(event, "audio", where).value_or("");
            data.volume = number(event, "volume", 1, where);
            data.balance = number(event, "balance", 0, where);
            model_.events.push_back(std::move(data));
        }
    }

    // Collects the timelines of one animation in a local object and adds it to the model at the
    // end. The helpers it calls add to that object and turn names into indices, so they need the
    // finished lists of bones, slots, constraints, skins and events.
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
        readConstraintTimelines(object, animation, where);
        if (const json* physics = container(object, "physics", false, where)) {
            readPhysicsTimelines(*physics, animation, where);
        }
        readDeforms(object, animation, where);
        const json* drawOrder = container(object, "drawOrder", true, where);
        // Both spellings of the key are in use. The second is tried only when the first is absent
        // or null, so data with both is read once, from "drawOrder".
        drawOrder = drawOrder != nullptr ? drawOrder : container(object, "draworder", true, where);
        if (drawOrder != nullptr) {
            readDrawOrder(*drawOrder, animation, where);
        }
        if (const json* events = container(object, "events", true, where)) {
            readEventKeys(*events, animation, where);
        }
        model_.animations.push_back(std::move(animation));
    }

    // One value of a constraint key: its property, its member (and the version 3 name),
    // the value when absent (or the index of an earlier field whose value it copies), a
    // scale, and whether it is true or false (bend direction: 1 or -1; else 1 or 0).
    struct Field {
        Property property;
        const char* name;
        const char* olderName;
        float fallback;
        // A position in the same list of fields. It has to point to an earlier field, because the
        // value it copies is taken from what has already been stored for the current key.
        int copies = -1;
        // Applied to the value read and to its plain fallback alike, but not to a field that
        // copies another, since the copied number has been scaled already.
        float scale = 1;
        bool boolean = false;
    };

    // A constraint timeline whose keys hold the fields; the leading `curved` fields follow
    // the curves (one per field in version 4 data, one shared in version 3), the rest
    // switch at each key.
    ValueTimeline fieldTimeline(const json& keys, int target, const std::vector<Field>& fields,
                                std::size_t curved, const std::string& where) {
        if (!keys.is_array()) {
            fail(where + ": the keys are not a list");
        }
        ValueTimeline timeline;
        timeline.target = target;
        for (const Field& field : fields) {
            timeline.properties.push_back(field.property);
        }
        // keyTimes also makes sure that each key is an object, so it comes before the loop that
        // looks up members in the keys.
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            // Values are stored key after key, with one number per field in field order. This
            // remembers where the current key begins: with the five IK fields the second key
            // starts at 5.
            const std::size_t first = timeline.values.size();
            for (const Field& field : fields) {
                if (field.boolean) {
                    const bool on = flag(key, field.name, field.fallback != 0, where);
                    // A bend direction that is off is -1, matching the sign kept in the
                    // constraint's setup. Other switches use 0.
                    const float off = field.property == Property::IkBendDirection ? -1.0f : 0.0f;
                    timeline.values.push_back(on ? 1.0f : off);
                    continue;
                }
                // In a transform key with only "translateMix": 0.4, the X mix is stored as 0.4 at
                // position 1. The Y mix copies position 1 and finds 0.4 there, unless the key has
                // its own "mixY".
                const float fallback =
                    field.copies >= 0
                        ? timeline.values[first + static_cast<std::size_t>(field.copies)]
                        : number(key, field.olderName, field.fallback, where);
                timeline.values.push_back(number(key, field.name, fallback, where) *
                                          (field.copies >= 0 ? 1 : field.scale));
            }
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The curve of a key leads to the next one, so the last key has none to read. It still
            // gets default curves, which keeps the number of curves at one per field for each key.
            if (i + 1 < keys.size()) {
                readCurves(keys[i], curved, timeline.times[i], timeline.times[i + 1],
                           timeline.curves, where);
            } else {
                timeline.curves.insert(timeline.curves.end(), curved, Curve{});
            }
            // Fields beyond the curved ones hold their value until the next key. For IK keys, mix
            // and softness follow the curve and the three switches are stepped, since a value
            // halfway between two settings would mean nothing.
            timeline.curves.insert(timeline.curves.end(), fields.size() - curved,
                                   Curve{Curve::Type::Stepped});
        }
        // Version 3 curves are given as shares of the step between two keys, so they are resolved
        // last, when the times, the values and the curves are all in place. Version 4 curves were
        // already given in time and value.
        if (!newer_) {
            resolveShareCurves(timeline);
        }
        return timeline;
    }

    // The IK, transform and path constraint timelines of an animation, by constraint name.
    void readConstraintTimelines(const json& object, Animation& animation,
                                 const std::string& where) {
        using P = Property;
        if (const json* ik = container(object, "ik", false, where)) {
            for (const auto& [name, keys] : ik->items()) {
                const int target = indexOf(model_.ikConstraints, name);
                if (target < 0) {
                    fail(where + ": unknown IK constraint " + inQuotes(name));
                }
                // Only softness carries the scale, as in readIkConstraints. The 2 after the fields
                // says how many of them follow the curve, so mix and softness have to stay at the
                // front.
                animation.values.push_back(
                    fieldTimeline(keys, target,
                                  {{P::IkMix, "mix", "mix", 1},
                                   {P::IkSoftness, "softness", "softness", 0, -1, scale_},
                                   {P::IkBendDirection, "bendPositive", "", 1, -1, 1, true},
                                   {P::IkCompress, "compress", "", 0, -1, 1, true},
                                   {P::IkStretch, "stretch", "", 0, -1, 1, true}},
                                  2, where + ", IK constraint " + inQuotes(name)));
            }
        }
        if (const json* transforms = container(object, "transform", false, where)) {
            for (const auto& [name, keys] : transforms->items()) {
                const int target = indexOf(model_.transformConstraints, name);
                if (target < 0) {
                    fail(where + ": unknown transform constraint " + inQuotes(name));
                }
                // The numbers 1 and 3 in the Y fields are positions in this list: the Y mixes copy
                // the X mixes when a key leaves them out. Putting a field in between would make
                // them copy the wrong one. All six values follow the curve.
                animation.values.push_back(
                    fieldTimeline(keys, target,
                                  {{P::TransformMixRotate, "mixRotate", "rotateMix", 1},
                                   {P::TransformMixX, "mixX", "translateMix", 1},
                                   {P::TransformMixY, "mixY", "", 1, 1},
                                   {P::TransformMixScaleX, "mixScaleX", "scaleMix", 1},
                                   {P::TransformMixScaleY, "mixScaleY", "", 1, 3},
                                   {P::TransformMixShearY, "mixShearY", "shearMix", 1}},
                                  6, where + ", transform constraint " + inQuotes(name)));
            }
        }
        const json* paths = container(object, "path", false, where);
        // Either spelling is read, with "path" preferred. Only one of them is used when both are
        // there.
        paths = paths != nullptr ? paths : container(object, "paths", false, where);
        if (paths != nullptr) {
            for (const auto& [name, timelines] : paths->items()) {
                readPathTimelines(name, objectItem(timelines, where), animation, where);
            }
        }
    }

    // The physics timelines by constraint name ("" for every constraint whose setting is
    // global): curve timelines of one setting each, and reset keys.
    void readPhysicsTimelines(const json& physics, Animation& animation, const std::string& where) {
        using P = Property;
        static const std::pair<const char*, Property> kKinds[] = {
            {"inertia", P::PhysicsInertia}, {"strength", P::PhysicsStrength},
            {"damping", P::PhysicsDamping}, {"mass", P::PhysicsMass},
            {"wind", P::PhysicsWind},       {"gravity", P::PhysicsGravity},
            {"mix", P::PhysicsMix}};
        for (const auto& [name, timelines] : physics.items()) {
            const int target = name.empty() ? -1 : indexOf(model_.physicsConstraints, name);
            // A target of -1 has a meaning of its own here, so a name that was not found has to be
            // caught before its -1 could pass for "each constraint with the global setting".
            if (!name.empty() && target < 0) {
                fail(where + ": unknown physics constraint " + inQuotes(name));
            }
            const std::string at = where + ", physics constraint " + inQuotes(name);
            for (const auto& [kind, keys] : objectItem(timelines, at).items()) {
                if (kind == "reset") {
                    if (!keys.is_array()) {
                        fail(at + ": the keys are not a list");
                    }
                    // A reset key has a time and nothing else that is read, so neither values nor
                    // curves are stored.
                    animation.physicsResets.push_back({target, keyTimes(keys, at)});
                    continue;
                }
                const Property* property = nullptr;
                for (const auto& [label, keyed] : kKinds) {
                    // The pointer leads into the static table and so remains valid after the loop.
                    // It stays null when no label matches, which the next test reports.
                    property = kind == label ? &keyed : property;
                }
                if (property == nullptr) {
                    fail(at + ": unknown timeline " + inQuotes(kind));
                }
                // These settings exist in one layout only, so there is a single field with no
                // older name that could apply. None of them is scaled, in line with
                // readPhysicsConstraints.
                animation.values.push_back(
                    fieldTimeline(keys, target, {{*property, "value", "", 0}}, 1, at));
            }
        }
    }

    // A path constraint's position, spacing and mix timelines.
    void readPathTimelines(const std::string& name, const json& timelines, Animation& animation,
                           const std::string& where) {
        using P = Property;
        const int target = indexOf(model_.pathConstraints, name);
        const std::string at = where + ", path constraint " + inQuotes(name);
        if (target < 0) {
            fail(at + ": unknown constraint");
        }
        // The constraint's own modes are needed because they decide whether keyed positions and
        // spacings are distances.
        const PathConstraintData& data = model_.pathConstraints[static_cast<std::size_t>(target)];
        for (const auto& [kind, keys] : timelines.items()) {
            if (kind == "position") {
                // The same rule as for the setup value: a keyed position of 100 at a scale of 0.5
                // becomes 50 in Fixed mode and is left alone in Percent mode.
                const float scale = data.positionMode == PositionMode::Fixed ? scale_ : 1;
                animation.values.push_back(fieldTimeline(
                    keys, target, {{P::PathPosition, "value", "position", 0, -1, scale}}, 1, at));
            } else if (kind == "spacing") {
                const bool scaled = data.spacingMode == SpacingMode::Length ||
                                    data.spacingMode == SpacingMode::Fixed;
                animation.values.push_back(fieldTimeline(
                    keys, target,
                    {{P::PathSpacing, "value", "spacing", 0, -1, scaled ? scale_ : 1.0f}}, 1, at));
            } else if (kind == "mix") {
                // The third field copies position 1, the X mix, when a key has no "mixY". In
                // version 3 data one "translateMix" therefore drives both axes.
                animation.values.push_back(
                    fieldTimeline(keys, target,
                                  {{P::PathMixRotate, "mixRotate", "rotateMix", 1},
                                   {P::PathMixX, "mixX", "translateMix", 1},
                                   {P::PathMixY, "mixY", "", 1, 1}},
                                  3, at));
            } else {
                fail(at + ": unknown timeline " + inQuotes(kind));
            }
        }
    }

    // The curve of each channel from a key to the next.
    void readCurves(const json& key, std::size_t channels, float time0, float time1,
                    std::vector<Curve>& out, const std::string& where) const {
        const json* curve = member(key, "curve");
        // Each way out of this function adds exactly one curve per channel. Callers rely on that
        // to keep curves lined up with values, and readDeform takes the first curve without a
        // test.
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
        // The version 3.8 form, where the four numbers are spread over separate members that may
        // be left out. "curve": 0.25 alone stands for the points (0.25, 0) and (1, 1), shared by
        // the channels.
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
        // Version 4 gives four numbers for each channel, so a translate key with x and y needs 8.
        // Version 3 gives four for the whole key. A longer list is accepted and the rest is not
        // read.
        const std::size_t needed = newer_ ? 4 * channels : 4;
        if (curve->size() < needed) {
            fail(where + ": a curve list is too short");
        }
        for (std::size_t channel = 0; channel < channels; ++channel) {
            // In the newer layout the second channel reads numbers 4 to 7. In the older one each
            // channel starts at 0 and so gets the same curve.
            const std::size_t at = newer_ ? 4 * channel : 0;
            float points[4];
            for (std::size_t i = 0; i < 4; ++i) {
                points[i] = numberItem((*curve)[at + i], where);
            }
            // Newer points are in real time and value, so the times of both keys are needed to
            // make the curve. Older points are shares and do not use the times at this stage.
            out.push_back(
                newer_ ? absoluteBezier(points[0], points[1], points[2], points[3], time0, time1)
                       : shareBezier(points[0], points[1], points[2], points[3]));
        }
    }

    // The times of a list of keys.
    static std::vector<float> keyTimes(const json& keys, const std::string& where) {
        std::vector<float> times;
        // Callers make sure beforehand that the keys are a list. Times stay in the order of the
        // file, and a key without "time" is at 0, as the first key of a timeline often leaves it
        // out.
        for (const json& key : keys) {
            times.push_back(number(objectItem(key, where), "time", 0, where));
        }
        return times;
    }

    // Reads the curves of every key after its values are in.
    void readTimelineCurves(const json& keys, ValueTimeline& timeline, const std::string& where) {
        // The properties have to be set before this is called, as their number says how many
        // curves each key gets.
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
            // Rotations are dealt with before the curves are resolved, because shares are measured
            // between the values of neighbouring keys and those values have to be final by then.
            // Version 4 data needs neither step.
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
                // The scale multiplies the fallback as well. The names have to match the
                // properties in number and order, since the values are told apart only by their
                // place: x, y, x, y and so on for a translate timeline.
                timeline.values.push_back(number(key, name, fallback, where) * scale);
            }
        }
        readTimelineCurves(keys, timeline, where);
        return timeline;
    }

    // Turns the timelines of one bone into value timelines, apart from "inherit", whose keys hold
    // modes and no numbers. A table gives each timeline name its channels, its value when a key
    // leaves one out, and whether the scale applies.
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
            // The value a key means when it leaves the member out: 0 for the channels that add to
            // the setup, 1 for scales.
            float fallback;
            bool scaled;
        };
        // Only translations are distances and get scaled. The names with x or y at the end are the
        // one-channel timelines of version 4, and they lead to the same properties as the
        // two-channel ones.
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
            if (name == "inherit") {
                animation.inherits.push_back(readInheritKeys(keys, bone, at));
                continue;
            }
            const Kind* kind = nullptr;
            for (const Kind& candidate : kinds) {
                // Points into the local table, which lives until the method ends. Names are unique
                // there, so at most one row matches.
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
                // One name is chosen for the whole list, by the keys themselves and not by the
                // version. If some key has "value", each key is read by that name and one without
                // it counts as 0. Otherwise "angle" is used.
                names = {hasMember(keys, "value") ? "value" : "angle"};
            } else {
                names = {"value"};
            }
            animation.values.push_back(numberTimeline(keys, bone, kind->properties, names,
                                                      kind->fallback, kind->scaled ? scale_ : 1.0f,
                                                      at));
        }
    }

    // A bone's inherit mode keys: from each key's time on the bone takes its mode.
    static InheritTimeline readInheritKeys(const json& keys, int bone, const std::string& where) {
        if (!keys.is_array()) {
            fail(where + ": the keys are not a list");
        }
        InheritTimeline timeline{bone, keyTimes(keys, where), {}};
        for (const json& key : keys) {
            // A key without a mode means Normal, and an unknown mode fails in inheritOf. Each key
            // adds one entry, so the modes stay in step with the times.
            const auto mode = text(key, "inherit", where);
            timeline.modes.push_back(mode ? inheritOf(*mode, where) : Inherit::Normal);
        }
        return timeline;
    }

    // True when some key of a list has the member.
    static bool hasMember(const json& keys, const char* name) {
        for (const json& key : keys) {
            // This runs before keyTimes has checked the keys, so an entry may still be something
            // other than an object. It is skipped here and reported afterwards.
            if (key.is_object() && key.contains(name)) {
                return true;
            }
        }
        return false;
    }

    // Sorts the timelines of one slot by name: attachment changes get a timeline of their own,
    // while colours and alpha become value timelines. The older "color" and "twoColor" and the
    // newer "rgba" and "rgba2" lead to the same reader.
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
                    // A key whose name is null or absent is stored without a value and not
                    // dropped, so names and times stay in step and the key can stand for showing
                    // no attachment.
                    timeline.names.push_back(text(key, "name", at));
                }
                animation.attachments.push_back(std::move(timeline));
            } else if (name == "color" || name == "rgba" || name == "twoColor" || name == "rgba2") {
                // Timelines with two colours keep their main colour under "light". That is the one
                // read here, and their second colour is not taken into the model.
                const char* field = name == "color" || name == "rgba" ? "color" : "light";
                animation.values.push_back(colorTimeline(keys, slot, field, 4, at));
            } else if (name == "rgb" || name == "rgb2") {
                animation.values.push_back(
                    colorTimeline(keys, slot, name == "rgb" ? "color" : "light", 3, at));
            } else if (name == "alpha") {
                // The alpha of version 4 is a plain number and not a hexadecimal colour, so it
                // goes through the number reader with no scale. A key without "value" counts as 0.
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
        // Cutting the list to three drops Alpha, the last one, so an "rgb" timeline leaves the
        // slot's alpha to other timelines. The order has to match that of the values below.
        timeline.properties.resize(channels);
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            const Color color = colorMember(key, field, Color{}, where);
            const float values[4] = {color.r, color.g, color.b, color.a};
            // Copies only as many channels as there are properties. For three channels the alpha
            // that parseColor filled in is left out.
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
        // Both members are read by one loop, as they share the nesting of skin, slot and
        // attachment. If an animation has both, the keys of both are added.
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
                        // Comparing the pointers tells which member is being read. In the older
                        // form the attachment's value is the list of keys itself, in the newer one
                        // it is an object that may hold "deform" and "sequence".
                        if (skins == newer) {
                            const json& timelines = objectItem(keys, where);
                            if (const json* frames =
                                    container(timelines, "sequence", true, where)) {
                                readSequenceKeys(*frames, skin, slot, name, animation, where);
                            }
                            list = container(timelines, "deform", true, where);
                            // An attachment in the newer form may have sequence keys only. Those
                            // have been read above, so there is nothing left to do for it.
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

    // The index of an attachment of a skin slot; a FormatError when there is none.
    int skinAttachment(int skin, int slot, const std::string& name,
                       const std::string& where) const {
        // The skin index comes from findSkin and has been tested by the caller. It is the final
        // one, since the default skin was moved to the front before any animation was read.
        const auto& entries = model_.skins[static_cast<std::size_t>(skin)].entries;
        const auto found = entries.find(std::pair<int, std::string_view>(slot, name));
        if (found == entries.end()) {
            fail(where + ": no such attachment in the skin");
        }
        return found->second;
    }

    // Image sequence keys: time, mode, first frame and the delay between frames.
    void readSequenceKeys(const json& keys, int skin, int slot, const std::string& name,
                          Animation& animation, const std::string& where) {
        const std::string at = where + ", sequence of " + inQuotes(name);
        SequenceTimeline timeline;
        timeline.slot = slot;
        // Stored as an index into the model's attachment list, so the timeline belongs to this
        // very attachment and not to whatever the slot shows under the same name in another skin.
        timeline.attachment = skinAttachment(skin, slot, name, at);
        timeline.times = keyTimes(keys, at);
        for (const json& key : keys) {
            // Modes, indices and delays each get one entry per key, defaults included, so entry i
            // of each list belongs to time i.
            timeline.modes.push_back(
                modeOf<SequenceMode>(key, "mode", SequenceMode::Hold,
                                     {{"hold", SequenceMode::Hold},
                                      {"once", SequenceMode::Once},
                                      {"loop", SequenceMode::Loop},
                                      {"pingpong", SequenceMode::Pingpong},
                                      {"onceReverse", SequenceMode::OnceReverse},
                                      {"loopReverse", SequenceMode::LoopReverse},
                                      {"pingpongReverse", SequenceMode::PingpongReverse}},
                                     at));
            timeline.indices.push_back(integerMember(key, "index", 0, at));
            timeline.delays.push_back(number(key, "delay", 0, at));
        }
        animation.sequences.push_back(std::move(timeline));
    }

    // Reads the deform keys of one attachment. Each key gives an offset and a run of vertex
    // changes, and both are stored as written without being spread over the whole mesh. The lists
    // for times, offsets, changes and curves all get one entry per key.
    void readDeform(const json& keys, int skin, int slot, const std::string& name,
                    Animation& animation, const std::string& where) {
        const std::string at = where + ", deform of " + inQuotes(name);
        if (!keys.is_array()) {
            fail(at + ": the keys are not a list");
        }
        DeformTimeline timeline;
        timeline.slot = slot;
        timeline.attachment = skinAttachment(skin, slot, name, at);
        timeline.times = keyTimes(keys, at);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const json& key = keys[i];
            timeline.offsets.push_back(integerMember(key, "offset", 0, at));
            std::vector<float> deltas;
            // A key without "vertices" gets an empty list of changes, which keeps the lists in
            // step. The changes are distances, so they are scaled like the vertices they are meant
            // for.
            if (const json* vertices = container(key, "vertices", true, at)) {
                for (const json& value : *vertices) {
                    deltas.push_back(numberItem(value, at) * scale_);
                }
            }
            timeline.deltas.push_back(std::move(deltas));
            if (i + 1 < keys.size()) {
                std::vector<Curve> curve;
                // The whole shape blends as one channel, so one curve is asked for and readCurves
                // gives exactly one back. That makes taking the first one valid.
                readCurves(key, 1, timeline.times[i], timeline.times[i + 1], curve, at);
                timeline.curves.push_back(curve.front());
            } else {
                timeline.curves.push_back(Curve{});
            }
        }
        animation.deforms.push_back(std::move(timeline));
    }

    // Reads the changes of the drawing order. A key lists only the slots that move and by how
    // much, and drawOrderFromOffsets turns that into an order for the full number of slots.
    void readDrawOrder(const json& keys, Animation& animation, const std::string& where) {
        DrawOrderTimeline timeline;
        timeline.times = keyTimes(keys, where);
        for (const json& key : keys) {
            const json* offsets = container(key, "offsets", true, where);
            if (offsets == nullptr) {
                // A key without "offsets" moves nothing. It is stored as an empty order so that
                // orders and times keep the same length.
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
            // The slot count is final here, since slots are read before animations. Indices from
            // findSlot are below it.
            timeline.orders.push_back(
                drawOrderFromOffsets(static_cast<int>(model_.slots.size()), std::move(moves)));
        }
        animation.drawOrder = std::move(timeline);
    }

    // Reads the events an animation fires. They form one list for the whole animation, with no
    // target and no curves, in the order of the file.
    void readEventKeys(const json& keys, Animation& animation, const std::string& where) {
        for (const json& item : keys) {
            const json& key = objectItem(item, where);
            const std::string name = text(key, "name", where).value_or("");
            const int event = model_.findEvent(name);
            if (event < 0) {
                fail(where + ": unknown event " + inQuotes(name));
            }
            // What a key leaves out comes from the event's definition: with a default "int" of 5,
            // a key without the member fires 5 and one with 7 fires 7. This is why the events are
            // read before the animations.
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
    // Set once by readHeader and used only for curves: how many numbers a key holds and whether
    // they are shares. Member names do not depend on it, as older and newer names are both tried.
    bool newer_ = false;
    // Data of version 4.2 and later, whose slot names may start with the editor's folders.
    bool folders_ = false;
    SkeletonModel model_;
    // Filled while skins are read and worked off by resolveLinkedMeshes. Its attachment indices
    // hold because attachments are only ever added at the end of the model's list.
    std::vector<LinkedMesh> linkedMeshes_;
};

}  // namespace

ReadResult readJsonSkeleton(std::string_view text, float scale) {
    // The scale is multiplied into positions and lengths throughout the model, so an infinite or
    // undefined one would spoil them all. Any finite number is accepted.
    if (!std::isfinite(scale)) {
        return {nullptr, "the scale is not a number"};
    }
    // With the last argument false the parser does not throw on bad text but returns a discarded
    // value, which the next test picks up. The result has to stay alive during the read, as the
    // reader works with pointers into it.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return {nullptr, "the skeleton data is not valid JSON"};
    }
    try {
        return {JsonReader(scale).read(root), ""};
    } catch (const FormatError& error) {
        // Errors in the data reach the caller as a null model and a message, not as an exception.
        // A FormatError comes from the reader's own checks, and the clause below catches what the
        // JSON library raises. Other exceptions, such as running out of memory, pass through.
        return {nullptr, error.what()};
    } catch (const json::exception& error) {
        return {nullptr, std::string("malformed skeleton data: ") + error.what()};
    }
}

}  // namespace engine::skeleton
