// The sprite-frame cache and its atlas property list reader. A list is read completely
// into frame records and checked against its texture before the first frame is added.
#include "engine/SpriteFrameCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "FileReading.h"
#include "PropertyList.h"
#include "engine/MediaPaths.h"
#include "engine/TextureCache.h"

namespace engine {

// One frame as an atlas list describes it.
struct SpriteFrameCache::FrameRecord {
    // The frame readers leave this empty; readFrames fills it from the frame's key in the list, or
    // from an alias.
    std::string name;
    Rect rect;
    // When set, rect still holds the upright width and height, and the texels occupy them swapped;
    // see fitsTexture.
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
};

namespace {

using nlohmann::json;
using FrameRecord = SpriteFrameCache::FrameRecord;

// Property lists larger than this are not read.
constexpr std::size_t kMaxPlistSize = std::size_t{64} << 20;

// The slot holding the process-wide instance.
std::unique_ptr<SpriteFrameCache>& instanceSlot() {
    // Built on first use and empty until getInstance fills it.
    static std::unique_ptr<SpriteFrameCache> instance;
    return instance;
}

// Reads exactly `count` numbers from a text such as "{1,2}" or "{{1,2},{3,4}}".
bool parseNumbers(const std::string& text, std::size_t count, float* out) {
    // Counts the numbers stored so far and is also the next index in out. On failure, out may
    // already hold some of them.
    std::size_t found = 0;
    const char* cursor = text.c_str();
    while (*cursor != '\0') {
        const unsigned char current = static_cast<unsigned char>(*cursor);
        // Braces, commas and spaces all count as plain separators and nesting is not checked, so
        // "{{1,2},{3,4}}" and "1 2 3 4" both give 1, 2, 3, 4. The unsigned char above matters
        // because isspace is undefined for negative values.
        if (current == '{' || current == '}' || current == ',' || std::isspace(current)) {
            ++cursor;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(cursor, &end);
        // Three cases end the parse: text that is no number (strtod did not advance), an infinity
        // or NaN, and one number too many. The last test also keeps the write below inside the
        // caller's array.
        if (end == cursor || !std::isfinite(value) || found == count) {
            return false;
        }
        out[found++] = static_cast<float>(value);
        cursor = end;
    }
    // Too few numbers fail as well: "{1}" with a count of 2 ends with found at 1.
    return found == count;
}

// The first member of an object among several names.
const json* findMember(const json& object, std::initializer_list<const char*> names) {
    // The order of the names is their priority: when an object has several of them, the earliest
    // in the list wins. The returned pointer refers into the object and lasts only as long as it
    // does.
    for (const char* name : names) {
        if (const auto found = object.find(name); found != object.end()) {
            return &*found;
        }
    }
    return nullptr;
}

// A numeric member, a default when absent; nullopt when present but not a finite number.
std::optional<float> numberMember(const json& object, const char* name, float fallback) {
    const auto found = object.find(name);
    if (found == object.end()) {
        return fallback;
    }
    if (!found->is_number() || !std::isfinite(found->get<double>())) {
        return std::nullopt;
    }
    return found->get<float>();
}

// A "{a,b}"-style text member with `count` numbers; absent gives false with ok = true.
bool textNumbersMember(const json& object, std::initializer_list<const char*> names,
                       std::size_t count, float* out, bool& ok) {
    const json* member = findMember(object, names);
    if (member == nullptr) {
        return false;
    }
    // From the two results a caller can tell three cases apart: true means the numbers were read,
    // false with ok still true means the member is absent, and false with ok false means it is
    // malformed. Absence leaves ok as it was, so the caller must set it to true beforehand.
    ok = member->is_string() && parseNumbers(member->get<std::string>(), count, out);
    return ok;
}

// The frame of a format 0 list (plain numeric members).
std::optional<FrameRecord> readNumericFrame(const json& frame) {
    // NAN serves as a marker for a missing member. numberMember rejects a non-finite value that is
    // present, so a NaN result can only mean absence, and the test below refuses both cases for
    // these four required members.
    const auto x = numberMember(frame, "x", NAN);
    const auto y = numberMember(frame, "y", NAN);
    const auto width = numberMember(frame, "width", NAN);
    const auto height = numberMember(frame, "height", NAN);
    if (!x || !y || !width || !height || std::isnan(*x) || std::isnan(*y) || std::isnan(*width) ||
        std::isnan(*height)) {
        return std::nullopt;
    }
    const auto offsetX = numberMember(frame, "offsetX", 0);
    const auto offsetY = numberMember(frame, "offsetY", 0);
    // The original size defaults to the frame's own size, meaning nothing was trimmed. Width and
    // height can be dereferenced here because the check above has passed.
    const auto originalWidth = numberMember(frame, "originalWidth", *width);
    const auto originalHeight = numberMember(frame, "originalHeight", *height);
    if (!offsetX || !offsetY || !originalWidth || !originalHeight) {
        return std::nullopt;
    }
    FrameRecord record;
    record.rect = Rect(*x, *y, *width, *height);
    record.offset = Vec2(*offsetX, *offsetY);
    record.originalSize = Size(*originalWidth, *originalHeight);
    return record;
}

// A boolean member, also accepting 0/1 and "true"/"false"; nullopt when it is neither.
std::optional<bool> flagMember(const json& object, std::initializer_list<const char*> names) {
    const json* member = findMember(object, names);
    if (member == nullptr) {
        return false;
    }
    if (member->is_boolean()) {
        return member->get<bool>();
    }
    // Any non-zero integer counts as true. A fractional number such as 1.0 is not an integer to
    // the JSON library and falls through to nullopt, as does text such as "yes".
    if (member->is_number_integer()) {
        return member->get<long long>() != 0;
    }
    if (member->is_string() && (*member == "true" || *member == "false")) {
        return *member == "true";
    }
    return std::nullopt;
}

// The frame of a format 1 to 3 list (rectangles and points written as text).
std::optional<FrameRecord> readTextFrame(const json& frame) {
    FrameRecord record;
    float rect[4];
    bool ok = false;
    // The rectangle is required, so absent and malformed need no distinction here and ok is
    // ignored. "{{2,4},{30,10}}" gives x 2, y 4, width 30 and height 10.
    if (!textNumbersMember(frame, {"frame", "textureRect"}, 4, rect, ok)) {
        return std::nullopt;
    }
    record.rect = Rect(rect[0], rect[1], rect[2], rect[3]);
    float pair[2];
    // Reset so that a missing offset, which does not touch ok, is accepted while a malformed one
    // is refused.
    ok = true;
    if (textNumbersMember(frame, {"offset", "spriteOffset"}, 2, pair, ok)) {
        record.offset = Vec2(pair[0], pair[1]);
    }
    if (!ok) {
        return std::nullopt;
    }
    // Stands when the list gives no source size; a size found below replaces it.
    record.originalSize = record.rect.size;
    if (textNumbersMember(frame, {"sourceSize", "spriteSourceSize"}, 2, pair, ok)) {
        record.originalSize = Size(pair[0], pair[1]);
    }
    const std::optional<bool> rotated = flagMember(frame, {"rotated", "textureRotated"});
    // A malformed source size is caught here through ok, which was still true before that member
    // was read.
    if (!ok || !rotated) {
        return std::nullopt;
    }
    record.rotated = *rotated;
    return record;
}

// The list's format number: 0 without metadata; nullopt when it is not 0 to 3.
std::optional<int> formatOf(const json& root) {
    const auto metadata = root.find("metadata");
    if (metadata == root.end()) {
        return 0;
    }
    if (!metadata->is_object()) {
        return std::nullopt;
    }
    const auto format = metadata->find("format");
    if (format == metadata->end()) {
        return 0;
    }
    // The integer test comes first, so 2.0 is refused rather than taken as 2.
    if (!format->is_number_integer() || *format < 0 || *format > 3) {
        return std::nullopt;
    }
    return format->get<int>();
}

// Every frame of a list (aliases of format 3 as frames of their own); nullopt when any
// part of the list is malformed.
std::optional<std::vector<FrameRecord>> readFrames(const json& root) {
    if (!root.is_object()) {
        return std::nullopt;
    }
    const std::optional<int> format = formatOf(root);
    const auto frames = root.find("frames");
    // A missing format number means format 0, but an unusable one fails the list instead of being
    // guessed.
    if (!format || frames == root.end() || !frames->is_object()) {
        return std::nullopt;
    }
    std::vector<FrameRecord> records;
    for (const auto& [name, frame] : frames->items()) {
        if (!frame.is_object() || name.empty()) {
            return std::nullopt;
        }
        // Format 0 selects the numeric reader and 1 to 3 share the text reader.
        std::optional<FrameRecord> record =
            *format == 0 ? readNumericFrame(frame) : readTextFrame(frame);
        if (!record) {
            return std::nullopt;
        }
        record->name = name;
        records.push_back(*record);
        // Aliases are looked up whatever the format is. A frame "a" with the aliases "b" and "c"
        // yields three records that differ only in name.
        const auto aliases = frame.find("aliases");
        if (aliases == frame.end()) {
            continue;
        }
        if (!aliases->is_array()) {
            return std::nullopt;
        }
        for (const json& alias : *aliases) {
            if (!alias.is_string() || alias.get<std::string>().empty()) {
                return std::nullopt;
            }
            records.push_back(*record);
            records.back().name = alias.get<std::string>();
        }
    }
    // Names may repeat here, for instance when an alias equals another frame's key; addFrames then
    // keeps the first one.
    return records;
}

// True when the frame's texels lie inside the texture and its sizes make sense.
bool fitsTexture(const FrameRecord& record, const Texture2D& texture) {
    const Rect& rect = record.rect;
    // A rotated frame lies on its side in the texture, so width and height trade places for the
    // bounds test. A rotated 30 x 10 frame at x 90 covers 10 texels across and just fits a texture
    // 100 wide; unrotated it would reach 120 and be refused.
    const float occupiedWidth = record.rotated ? rect.size.height : rect.size.width;
    const float occupiedHeight = record.rotated ? rect.size.width : rect.size.height;
    return rect.origin.x >= 0 && rect.origin.y >= 0 && rect.size.width >= 0 &&
           rect.size.height >= 0 && record.originalSize.width >= 0 &&
           record.originalSize.height >= 0 &&
           rect.origin.x + occupiedWidth <= static_cast<float>(texture.getPixelsWide()) &&
           rect.origin.y + occupiedHeight <= static_cast<float>(texture.getPixelsHigh());
}

// The folder part of a path, with its final "/" (empty when there is none).
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "ui/icons.plist" gives "ui/", so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The texture file a list names, relative to the list's folder, or the list's own
// name with the extension ".png".
std::string textureFileFor(const json& root, const std::string& plistPath) {
    const auto metadata = root.find("metadata");
    if (metadata != root.end()) {
        // A missing, empty or non-text name is not an error; it leads to the name derived from the
        // list below.
        const json* name = findMember(*metadata, {"textureFileName", "realTextureFileName"});
        if (name != nullptr && name->is_string() && !name->get<std::string>().empty()) {
            const std::string file = name->get<std::string>();
            return file.front() == '/' ? file : folderOf(plistPath) + file;
        }
    }
    const auto dot = plistPath.find_last_of('.');
    const auto slash = plistPath.find_last_of('/');
    // A dot counts as an extension only after the last slash. "ui/icons.plist" becomes
    // "ui/icons.png", while "a.b/icons" has no extension and becomes "a.b/icons.png" instead of
    // "a.png".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plistPath.substr(0, dot) : plistPath) + ".png";
}

}  // namespace

// Creates the cache on first use, and again after destroyInstance, in which case it starts empty.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new SpriteFrameCache());
    }
    return slot.get();
}

void SpriteFrameCache::destroyInstance() {
    // Pointers from earlier getInstance calls dangle after this. Frames that others hold through
    // shared pointers live on.
    instanceSlot().reset();
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath) {
    return addFramesFromFile(plistPath, nullptr);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistPath,
                                               const std::string& texturePath) {
    return addFramesFromFile(plistPath, &texturePath);
}

// Runs the whole load in order: resolve the path, read, parse, build records, get the texture, add
// the frames. A null texturePath means the list itself decides the texture. Nothing in this cache
// changes until addFrames has checked every record.
bool SpriteFrameCache::addFramesFromFile(const std::string& plistPath,
                                         const std::string* texturePath) {
    const std::string fullPath = plistPath.empty() ? std::string() : resolveMediaPath(plistPath);
    if (fullPath.empty()) {
        return false;
    }
    // The resolved path is the key in sources_. A list that is already loaded reports success at
    // once, without reading the file or looking at texturePath.
    if (sources_.contains(fullPath)) {
        return true;
    }
    const std::optional<std::string> text = media::readWholeFile(fullPath, kMaxPlistSize);
    // Each stage runs only if the one before gave a value, so one test of records covers reading,
    // parsing and format errors, and root can be dereferenced after it.
    const std::optional<json> root = text ? plist::parse(*text) : std::nullopt;
    const auto records = root ? readFrames(*root) : std::nullopt;
    if (!records) {
        return false;
    }
    const std::string textureFile =
        texturePath != nullptr ? *texturePath : textureFileFor(*root, fullPath);
    // Requested only once the list has proved well formed, so a broken list does not load an
    // image.
    const auto texture = TextureCache::getInstance()->addImage(textureFile);
    return texture != nullptr && addFrames(*records, texture, fullPath);
}

bool SpriteFrameCache::addSpriteFramesWithData(std::string_view plistText,
                                               const std::shared_ptr<Texture2D>& texture,
                                               const std::string& sourceName) {
    // The source name is the key under which these frames can later be removed, so it may not be
    // empty.
    if (texture == nullptr || sourceName.empty()) {
        return false;
    }
    const std::optional<json> root = plist::parse(plistText);
    const auto records = root ? readFrames(*root) : std::nullopt;
    // Unlike the file route, this does not stop when the source name is already known; addFrames
    // then extends that source's list of names.
    return records && addFrames(*records, texture, sourceName);
}

bool SpriteFrameCache::addFrames(const std::vector<FrameRecord>& records,
                                 const std::shared_ptr<Texture2D>& texture,
                                 const std::string& sourceName) {
    // All records are checked before any is added, so a list is taken whole or not at all. An
    // empty list passes and is still registered as a source.
    const bool allFit = std::all_of(records.begin(), records.end(), [&texture](const auto& record) {
        return fitsTexture(record, *texture);
    });
    if (!allFit) {
        return false;
    }
    // Creates the entry even if no name follows, which is what marks the source as loaded.
    std::vector<std::string>& added = sources_[sourceName];
    for (const FrameRecord& record : records) {
        // A name already in the cache keeps its present frame and is not credited to this source.
        // If lists A and B both define "icon" and A came first, removing B leaves A's "icon" in
        // place.
        if (frames_.contains(record.name)) {
            continue;
        }
        frames_[record.name] = SpriteFrame::create(texture, record.rect, record.rotated,
                                                   record.offset, record.originalSize);
        added.push_back(record.name);
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plistPath) const {
    // The text is tried as given first, which finds names passed to addSpriteFramesWithData and
    // paths already resolved; only then is it resolved as a media path.
    if (sources_.contains(plistPath)) {
        return true;
    }
    return !plistPath.empty() && sources_.contains(resolveMediaPath(plistPath));
}

// Replaces any frame already stored under the name, unlike the loading of a list, and records no
// source for it. A null frame or an empty name is ignored.
void SpriteFrameCache::addSpriteFrame(const std::shared_ptr<SpriteFrame>& frame,
                                      const std::string& name) {
    if (frame != nullptr && !name.empty()) {
        frames_[name] = frame;
    }
}

std::shared_ptr<SpriteFrame> SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    const auto found = frames_.find(name);
    return found == frames_.end() ? nullptr : found->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (frames_.erase(name) > 0) {
        // The sources must follow, or the list would go on counting as loaded after its last frame
        // had gone.
        forgetNames({name});
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plistPath) {
    // Same lookup order as isSpriteFramesWithFileLoaded: the literal key, then the resolved path.
    auto found = sources_.find(plistPath);
    if (found == sources_.end() && !plistPath.empty()) {
        found = sources_.find(resolveMediaPath(plistPath));
    }
    if (found == sources_.end()) {
        return;
    }
    for (const std::string& name : found->second) {
        // Erases only the names this source added itself. The source entry goes last because the
        // loop reads its list.
        frames_.erase(name);
    }
    sources_.erase(found);
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    sources_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> removed;
    for (auto it = frames_.begin(); it != frames_.end();) {
        // A count of 1 means the cache holds the only reference. This includes frames that were
        // loaded but never requested, so calling this right after a load drops them.
        if (it->second.use_count() == 1) {
            removed.push_back(it->first);
            // erase returns the next iterator, which is why only the other branch advances. The
            // name is saved first because the erase destroys it.
            it = frames_.erase(it);
        } else {
            ++it;
        }
    }
    // Done once for all the names, so the sources are walked a single time.
    forgetNames(removed);
}

void SpriteFrameCache::forgetNames(const std::vector<std::string>& names) {
    // A set makes each lookup cheap, since every name of every source is tested against it.
    const std::unordered_set<std::string> forgotten(names.begin(), names.end());
    for (auto source = sources_.begin(); source != sources_.end();) {
        std::erase_if(source->second,
                      [&forgotten](const std::string& name) { return forgotten.contains(name); });
        // A source left without names is dropped, so addFramesFromFile will read that list again
        // instead of returning early. A source with names remaining stays loaded.
        source = source->second.empty() ? sources_.erase(source) : std::next(source);
    }
}

}  // namespace engine
