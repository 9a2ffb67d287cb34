// Skeleton data: the names of a JSON skeleton, the header of a binary one, and the
// atlas that goes with either.
#include "engine/SkeletonData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "FileReading.h"
#include "engine/MediaPaths.h"

namespace engine {

namespace {

using nlohmann::json;

// The cap handed to readWholeFile for both skeleton forms, 67,108,864 bytes. The shift is done in
// std::size_t rather than int.
constexpr std::size_t kMaxSkeletonFileSize = std::size_t{64} << 20;
constexpr std::size_t kMaxAtlasFileSize = std::size_t{16} << 20;

// The "name" members of a list of objects; nullopt when the list is malformed.
std::optional<std::vector<std::string>> namesOfList(const json& root, const char* member) {
    std::vector<std::string> names;
    const auto list = root.find(member);
    // A missing list is not an error: it gives an empty vector, so a skeleton without slots still
    // loads. Only nullopt stands for malformed data.
    if (list == root.end()) {
        return names;
    }
    if (!list->is_array()) {
        return std::nullopt;
    }
    for (const json& item : *list) {
        // Only an object is searched for a name. For anything else item.end() is a mere
        // placeholder, and the is_object test below comes first so that it is never dereferenced.
        const auto name = item.is_object() ? item.find("name") : item.end();
        if (!item.is_object() || name == item.end() || !name->is_string()) {
            return std::nullopt;
        }
        names.push_back(name->get<std::string>());
    }
    return names;
}

// Skin names from either form: an object keyed by name, or a list of named objects.
std::optional<std::vector<std::string>> skinNamesOf(const json& root) {
    const auto skins = root.find("skins");
    // A missing member goes the same way as a list, because namesOfList already answers it with an
    // empty vector.
    if (skins == root.end() || skins->is_array()) {
        return namesOfList(root, "skins");
    }
    if (!skins->is_object()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // The json type keeps its object members sorted by key, so these names come out in key order
    // and not in the order of the text.
    for (const auto& [name, skin] : skins->items()) {
        names.push_back(name);
    }
    return names;
}

// The largest "time" of any key anywhere inside an animation.
float lastKeyTime(const json& animation) {
    // Starting from 0 gives an animation without keys a duration of 0 and makes negative times
    // count for nothing.
    float last = 0;
    // An explicit stack replaces recursion, so deep nesting costs heap memory and not call stack.
    // The pointers stay valid because the tree is not changed during the walk.
    std::vector<const json*> pending{&animation};
    while (!pending.empty()) {
        const json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            const auto time = value->find("time");
            // A time that is not a number is passed over and does not reject the file.
            if (time != value->end() && time->is_number() && std::isfinite(time->get<double>())) {
                last = std::max(last, time->get<float>());
            }
        }
        // Iterating an object yields its member values, so keys are found at any depth: {"a":
        // [{"time": 0.5}, {"b": {"time": 1.25}}]} gives 1.25.
        if (value->is_structured()) {
            for (const json& child : *value) {
                pending.push_back(&child);
            }
        }
    }
    return last;
}

// A string member of an object, or "".
std::string textMember(const json& object, const char* member) {
    const auto found = object.find(member);
    // A member of another type counts as missing, so it yields "" and does not make the load fail.
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Reads the header fields of binary data in order.
class HeaderReader {
public:
    // The reader keeps only a view, so the bytes must outlive it.
    explicit HeaderReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // A variable-length unsigned number: 7 bits a byte, low bits first, up to 5 bytes.
    std::optional<std::uint32_t> readVarint() {
        std::uint32_t value = 0;
        // The shifts are 0, 7, 14, 21 and 28. For example 0xAC 0x02 gives 0x2C + (2 << 7) = 44 +
        // 256 = 300; the clear top bit of the second byte ends the number.
        for (int shift = 0; shift < 35; shift += 7) {
            if (position_ >= bytes_.size()) {
                return std::nullopt;
            }
            const std::uint8_t byte = bytes_[position_++];
            value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        // Five bytes that all have the top bit set do not form a valid number.
        return std::nullopt;
    }

    // A string: its length plus one as a varint (0 for none), then its bytes.
    std::optional<std::string> readString() {
        const std::optional<std::uint32_t> length = readVarint();
        if (!length) {
            return std::nullopt;
        }
        // Both 0 (no string) and 1 (empty string) have no bytes after them and give the same
        // result. Returning here also keeps the subtraction below from wrapping at 0.
        if (*length <= 1) {
            return std::string();
        }
        const std::size_t size = *length - 1;
        // Comparing with the bytes that remain avoids a sum that could overflow. A length of 7
        // needs 6 more bytes, as for "3.8.99".
        if (size > bytes_.size() - position_) {
            return std::nullopt;
        }
        std::string text(reinterpret_cast<const char*>(bytes_.data() + position_), size);
        position_ += size;
        return text;
    }

    // Eight bytes as sixteen hexadecimal digits.
    std::optional<std::string> readHash64() {
        if (bytes_.size() - position_ < 8) {
            return std::nullopt;
        }
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (int i = 0; i < 8; ++i) {
            const std::uint8_t byte = bytes_[position_++];
            // The high half of the byte goes first and zeros are kept, so 0x0F becomes "0f" and
            // the result has 16 digits whatever the bytes.
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0xF];
        }
        return hex;
    }

private:
    std::span<const std::uint8_t> bytes_;
    // Never passes bytes_.size(), which the subtractions in the read methods rely on. A failed
    // read may leave it advanced, so another layout has to be tried with a fresh reader.
    std::size_t position_ = 0;
};

// True for a version text such as "3.8.99" or "4.1.23": digits, a dot, digits, and so on.
bool looksLikeVersion(const std::string& text) {
    // The cast matters because std::isdigit is undefined for negative char values, which bytes of
    // binary data can produce.
    if (text.empty() || text.size() > 32 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    bool dot = false;
    for (char c : text) {
        if (c == '.') {
            // Letters and hyphens may follow the first digit, so "4.2-beta" passes, while "42"
            // fails for want of a dot.
            dot = true;
        } else if (!std::isdigit(static_cast<unsigned char>(c)) &&
                   !std::isalpha(static_cast<unsigned char>(c)) && c != '-') {
            return false;
        }
    }
    return dot;
}

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::createWithJsonFile(const std::string& jsonPath,
                                                               const std::string& atlasPath,
                                                               float scale) {
    const auto text = media::readWholeFile(resolveMediaPath(jsonPath), kMaxSkeletonFileSize);
    return text ? createWithJsonData(*text, atlasPath, scale) : nullptr;
}

std::shared_ptr<SkeletonData> SkeletonData::createWithBinaryFile(const std::string& skelPath,
                                                                 const std::string& atlasPath,
                                                                 float scale) {
    const auto bytes = media::readWholeFile(resolveMediaPath(skelPath), kMaxSkeletonFileSize);
    if (!bytes) {
        return nullptr;
    }
    // The span points into the local bytes, which is enough because readBinaryHeader copies what
    // it keeps.
    return createWithBinaryData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), atlasPath,
        scale);
}

std::shared_ptr<SkeletonData> SkeletonData::createWithJsonData(std::string_view json,
                                                               const std::string& atlasPath,
                                                               float scale) {
    std::shared_ptr<SkeletonData> data(new SkeletonData());
    data->scale_ = scale;
    // The atlas is read only once the skeleton has been accepted. If either step fails the
    // half-filled object is dropped, so callers get complete data or nullptr.
    if (!data->readJson(json) || !data->readAtlas(atlasPath)) {
        return nullptr;
    }
    return data;
}

std::shared_ptr<SkeletonData> SkeletonData::createWithBinaryData(
    std::span<const std::uint8_t> bytes, const std::string& atlasPath, float scale) {
    std::shared_ptr<SkeletonData> data(new SkeletonData());
    data->scale_ = scale;
    if (!data->readBinaryHeader(bytes) || !data->readAtlas(atlasPath)) {
        return nullptr;
    }
    return data;
}

bool SkeletonData::readJson(std::string_view text) {
    // The false argument turns exceptions off: a syntax error yields a discarded value, tested
    // next.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        return false;
    }
    const auto skeleton = root.find("skeleton");
    // The header object is optional, but one of the wrong type rejects the file.
    if (skeleton != root.end()) {
        if (!skeleton->is_object()) {
            return false;
        }
        hash_ = textMember(*skeleton, "hash");
        version_ = textMember(*skeleton, "spine");
    }
    auto bones = namesOfList(root, "bones");
    auto slots = namesOfList(root, "slots");
    auto skins = skinNamesOf(root);
    const auto animations = root.find("animations");
    const bool animationsValid = animations == root.end() || animations->is_object();
    // All four parts are checked before any name is stored, so one malformed list rejects the
    // whole skeleton.
    if (!bones || !slots || !skins || !animationsValid) {
        return false;
    }
    if (animations != root.end()) {
        for (const auto& [name, animation] : animations->items()) {
            // The two vectors grow together: a duration has the same index as its name, and
            // getAnimationDuration depends on that.
            animationNames_.push_back(name);
            animationDurations_.push_back(lastKeyTime(animation));
        }
    }
    boneNames_ = std::move(*bones);
    slotNames_ = std::move(*slots);
    skinNames_ = std::move(*skins);
    // The root is moved last because the animations iterator used above points into it.
    json_ = std::move(root);
    return true;
}

bool SkeletonData::readBinaryHeader(std::span<const std::uint8_t> bytes) {
    // The layout is not marked in the data, so it is found by trial: first a hash string and a
    // version string, accepted only if the second looks like a version.
    HeaderReader older(bytes);
    auto hash = older.readString();
    auto version = hash ? older.readString() : std::nullopt;
    if (!version || !looksLikeVersion(*version)) {
        // The second try starts again at byte 0 with a new reader and takes eight raw hash bytes
        // before the version string.
        HeaderReader newer(bytes);
        hash = newer.readHash64();
        version = hash ? newer.readString() : std::nullopt;
        if (!version || !looksLikeVersion(*version)) {
            return false;
        }
    }
    // Members are set only after one layout has matched. This path fills no name lists, as nothing
    // beyond the version is parsed.
    binary_ = true;
    hash_ = std::move(*hash);
    version_ = std::move(*version);
    bytes_.assign(bytes.begin(), bytes.end());
    return true;
}

bool SkeletonData::readAtlas(const std::string& atlasPath) {
    const std::string fullPath = atlasPath.empty() ? std::string() : resolveMediaPath(atlasPath);
    const auto text = media::readWholeFile(fullPath, kMaxAtlasFileSize);
    if (!text) {
        return false;
    }
    bool pageNext = true;
    std::size_t start = 0;
    // The test is <= so that text without a final newline and empty text are handled alike; at
    // start == size the line is empty, and end + 1 then ends the loop.
    while (start <= text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) {
            end = text->size();
        }
        std::string line = text->substr(start, end - start);
        // This also removes the '\r' of Windows line ends, which would otherwise become part of a
        // page name.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.pop_back();
        }
        const bool blank = std::all_of(line.begin(), line.end(),
                                       [](unsigned char c) { return std::isspace(c) != 0; });
        if (blank) {
            pageNext = true;
        } else if (pageNext) {
            // A page name is the first line of the text or the first after a blank one: "a.png",
            // "size: 4,4", "", "b.png" gives the pages a.png and b.png.
            atlasPages_.push_back(line);
            pageNext = false;
        }
        start = end + 1;
    }
    // An atlas without pages is refused, and atlasPath_ is set only on success.
    if (atlasPages_.empty()) {
        return false;
    }
    atlasPath_ = fullPath;
    return true;
}

bool SkeletonData::hasSkin(std::string_view name) const {
    return std::find(skinNames_.begin(), skinNames_.end(), name) != skinNames_.end();
}

bool SkeletonData::hasAnimation(std::string_view name) const {
    return std::find(animationNames_.begin(), animationNames_.end(), name) != animationNames_.end();
}

std::optional<float> SkeletonData::getAnimationDuration(std::string_view name) const {
    const auto found = std::find(animationNames_.begin(), animationNames_.end(), name);
    if (found == animationNames_.end()) {
        return std::nullopt;
    }
    // The position of the name is also the index of its duration.
    return animationDurations_[static_cast<std::size_t>(found - animationNames_.begin())];
}

}  // namespace engine
