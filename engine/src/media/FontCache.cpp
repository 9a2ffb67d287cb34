// The font cache and the system font lookup through fontconfig: family names to font
// files, and fallback fonts for code points a face lacks.
#include <fontconfig/fontconfig.h>

#include <string>

#include "engine/Font.h"
#include "engine/MediaPaths.h"

namespace engine {

// The fontconfig configuration the cache queries, loaded once per cache.
struct FontCache::Fontconfig {
    FcConfig* config = FcInitLoadConfigAndFonts();

    ~Fontconfig() {
        if (config != nullptr) {
            FcConfigDestroy(config);
        }
    }
};

namespace {

// The slot holding the process-wide instance.
std::unique_ptr<FontCache>& instanceSlot() {
    static std::unique_ptr<FontCache> instance;
    return instance;
}

// The file and face index of a fontconfig match, when it names a file.
std::optional<FontFile> fileOf(FcPattern* match) {
    FcChar8* file = nullptr;
    if (match == nullptr || FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        return std::nullopt;
    }
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
        index = 0;
    }
    return FontFile{reinterpret_cast<const char*>(file), index};
}

// Fontconfig's best match for a family name (after its substitution rules).
std::optional<FontFile> matchFamily(FcConfig* config, const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::optional<FontFile> found = fileOf(match);
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

FontCache::FontCache() : fontconfig_(std::make_unique<Fontconfig>()) {}

FontCache::~FontCache() = default;

FontCache* FontCache::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new FontCache());
    }
    return slot.get();
}

void FontCache::destroyInstance() {
    instanceSlot().reset();
}

std::shared_ptr<Font> FontCache::getFont(const std::string& path, int pixelSize, int faceIndex) {
    const std::string fullPath = path.empty() ? std::string() : resolveMediaPath(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    const std::string key =
        fullPath + '\n' + std::to_string(faceIndex) + '\n' + std::to_string(pixelSize);
    if (const auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second;
    }
    auto font = Font::create(fullPath, pixelSize, faceIndex);
    if (font != nullptr) {
        fonts_[key] = font;
    }
    return font;
}

std::optional<FontFile> FontCache::findSystemFontFile(const std::string& family) {
    if (fontconfig_->config == nullptr) {
        return std::nullopt;
    }
    if (const auto known = systemFontFiles_.find(family); known != systemFontFiles_.end()) {
        return known->second;
    }
    std::optional<FontFile> found = matchFamily(fontconfig_->config, family);
    if (!found) {
        found = matchFamily(fontconfig_->config, "sans-serif");
    }
    systemFontFiles_.emplace(family, found);
    return found;
}

std::shared_ptr<Font> FontCache::getSystemFont(const std::string& family, int pixelSize) {
    const std::optional<FontFile> file = findSystemFontFile(family);
    if (file) {
        if (auto font = getFont(file->path, pixelSize, file->faceIndex)) {
            return font;
        }
    }
    const std::optional<FontFile> sans = findSystemFontFile("sans-serif");
    return sans ? getFont(sans->path, pixelSize, sans->faceIndex) : nullptr;
}

std::shared_ptr<Font> FontCache::getFallbackFont(char32_t codepoint, int pixelSize) {
    for (const FontFile& file : fallbackFiles_) {
        auto font = getFont(file.path, pixelSize, file.faceIndex);
        if (font != nullptr && font->hasGlyph(codepoint)) {
            return font;
        }
    }
    if (uncoveredCodepoints_.contains(codepoint)) {
        return nullptr;
    }
    const std::optional<FontFile> file = findFileCovering(codepoint);
    auto font = file ? getFont(file->path, pixelSize, file->faceIndex) : nullptr;
    if (font == nullptr || !font->hasGlyph(codepoint)) {
        uncoveredCodepoints_.insert(codepoint);
        return nullptr;
    }
    fallbackFiles_.push_back(*file);
    return font;
}

std::optional<FontFile> FontCache::findFileCovering(char32_t codepoint) {
    FcConfig* config = fontconfig_->config;
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern == nullptr || wanted == nullptr) {
        if (pattern != nullptr) {
            FcPatternDestroy(pattern);
        }
        if (wanted != nullptr) {
            FcCharSetDestroy(wanted);
        }
        return std::nullopt;
    }
    FcCharSetAddChar(wanted, codepoint);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* candidates = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    std::optional<FontFile> found;
    for (int i = 0; candidates != nullptr && i < candidates->nfont && !found; ++i) {
        FcCharSet* covered = nullptr;
        if (FcPatternGetCharSet(candidates->fonts[i], FC_CHARSET, 0, &covered) == FcResultMatch &&
            FcCharSetHasChar(covered, codepoint)) {
            found = fileOf(candidates->fonts[i]);
        }
    }
    if (candidates != nullptr) {
        FcFontSetDestroy(candidates);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

void FontCache::removeAllFonts() {
    fonts_.clear();
    systemFontFiles_.clear();
}

}  // namespace engine
