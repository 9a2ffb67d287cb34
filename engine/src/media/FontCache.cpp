// The font cache and the system font lookup through fontconfig: family names to font
// files, and fallback fonts for code points a face lacks. fontconfig reads its whole
// configuration when it starts, so it starts only at the first lookup that needs it: text
// in font files alone never loads it.
#include <string>

#include "FontLibraries.h"
#include "engine/Font.h"
#include "engine/MediaPaths.h"

namespace engine {

namespace {

// fontconfig's functions; only called once a configuration exists, so it is loaded.
const media::FontconfigApi& fc() {
    return *media::fontconfigApi();
}

}  // namespace

// The fontconfig configuration the cache queries, loaded at most once per cache.
struct FontCache::Fontconfig {
    // Stays null when fontconfig is missing or cannot load its configuration; lookups then find
    // nothing.
    FcConfig* config =
        media::fontconfigApi() != nullptr ? fc().FcInitLoadConfigAndFonts() : nullptr;

    ~Fontconfig() {
        if (config != nullptr) {
            fc().FcConfigDestroy(config);
        }
    }
};

namespace {

// The slot holding the process-wide instance.
std::unique_ptr<FontCache>& instanceSlot() {
    // Destroyed at process exit unless destroyInstance empties it earlier.
    static std::unique_ptr<FontCache> instance;
    return instance;
}

// The file and face index of a fontconfig match, when it names a file.
std::optional<FontFile> fileOf(FcPattern* match) {
    FcChar8* file = nullptr;
    // The string belongs to the pattern, so callers must take the result before they destroy the
    // pattern.
    if (match == nullptr || fc().FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
        return std::nullopt;
    }
    int index = 0;
    if (fc().FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) {
        // Without a stated index the first face of the file is used.
        index = 0;
    }
    return FontFile{reinterpret_cast<const char*>(file), index};
}

// Fontconfig's best match for a family name (after its substitution rules).
std::optional<FontFile> matchFamily(FcConfig* config, const std::string& family) {
    FcPattern* pattern = fc().FcPatternCreate();
    if (pattern == nullptr) {
        return std::nullopt;
    }
    fc().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fc().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before the match: they add the configured aliases and fill in
    // the defaults that FcFontMatch compares.
    fc().FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This is the closest font, not necessarily one of the requested family. The returned pattern
    // is the caller's to destroy.
    FcPattern* match = fc().FcFontMatch(config, pattern, &result);
    std::optional<FontFile> found = fileOf(match);
    if (match != nullptr) {
        fc().FcPatternDestroy(match);
    }
    fc().FcPatternDestroy(pattern);
    return found;
}

}  // namespace

FontCache::FontCache() = default;

// Defined here, where Fontconfig is a complete type that fontconfig_ can destroy.
FontCache::~FontCache() = default;

FontCache* FontCache::getInstance() {
    auto& slot = instanceSlot();
    // After destroyInstance the next call builds a new, empty cache; pointers to the old one are
    // then invalid.
    if (!slot) {
        slot.reset(new FontCache());
    }
    return slot.get();
}

void FontCache::destroyInstance() {
    instanceSlot().reset();
}

FontCache::Fontconfig& FontCache::fontconfig() {
    if (!fontconfig_) {
        // The holder is kept even when its config is null, so a failed start is not repeated by
        // this cache.
        fontconfig_ = std::make_unique<Fontconfig>();
    }
    return *fontconfig_;
}

std::shared_ptr<Font> FontCache::getFont(const std::string& path, int pixelSize, int faceIndex) {
    // The key uses the resolved path, so different spellings that resolve to the same file share
    // one font.
    const std::string fullPath = path.empty() ? std::string() : resolveMediaPath(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    // The separators keep the numbers apart: without them face 1 at size 16 and face 11 at size 6
    // would both end in 116.
    const std::string key =
        fullPath + '\n' + std::to_string(faceIndex) + '\n' + std::to_string(pixelSize);
    if (const auto found = fonts_.find(key); found != fonts_.end()) {
        return found->second;
    }
    auto font = Font::create(fullPath, pixelSize, faceIndex);
    // Failures are not stored, so a file that appears later can still be opened.
    if (font != nullptr) {
        fonts_[key] = font;
    }
    return font;
}

std::optional<FontFile> FontCache::findSystemFontFile(const std::string& family) {
    FcConfig* config = fontconfig().config;
    if (config == nullptr) {
        return std::nullopt;
    }
    if (const auto known = systemFontFiles_.find(family); known != systemFontFiles_.end()) {
        return known->second;
    }
    std::optional<FontFile> found = matchFamily(config, family);
    // Catches a lookup that yields no file, for instance when the match names none.
    if (!found) {
        found = matchFamily(config, "sans-serif");
    }
    // Misses are remembered as well, under the requested family, until removeAllFonts.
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
    // Reached when no file was found or the found one could not be opened as a font.
    const std::optional<FontFile> sans = findSystemFontFile("sans-serif");
    return sans ? getFont(sans->path, pixelSize, sans->faceIndex) : nullptr;
}

std::shared_ptr<Font> FontCache::getFallbackFont(char32_t codepoint, int pixelSize) {
    // Files that already helped are tried first, in the order they were found, so further
    // characters of the same script usually need no new search.
    for (const FontFile& file : fallbackFiles_) {
        auto font = getFont(file.path, pixelSize, file.faceIndex);
        if (font != nullptr && font->hasGlyph(codepoint)) {
            return font;
        }
    }
    // Checked after the known files, so it only saves the costly fontconfig search.
    if (uncoveredCodepoints_.contains(codepoint)) {
        return nullptr;
    }
    const std::optional<FontFile> file = findFileCovering(codepoint);
    auto font = file ? getFont(file->path, pixelSize, file->faceIndex) : nullptr;
    // The opened face has the last word: fontconfig's coverage data alone does not make a file a
    // fallback.
    if (font == nullptr || !font->hasGlyph(codepoint)) {
        uncoveredCodepoints_.insert(codepoint);
        return nullptr;
    }
    fallbackFiles_.push_back(*file);
    return font;
}

std::optional<FontFile> FontCache::findFileCovering(char32_t codepoint) {
    FcConfig* config = fontconfig().config;
    if (config == nullptr) {
        return std::nullopt;
    }
    FcPattern* pattern = fc().FcPatternCreate();
    FcCharSet* wanted = fc().FcCharSetCreate();
    if (pattern == nullptr || wanted == nullptr) {
        // Either allocation may have succeeded alone, so each is released on its own.
        if (pattern != nullptr) {
            fc().FcPatternDestroy(pattern);
        }
        if (wanted != nullptr) {
            fc().FcCharSetDestroy(wanted);
        }
        return std::nullopt;
    }
    fc().FcCharSetAddChar(wanted, codepoint);
    fc().FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    fc().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    fc().FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new coverage in the list. It is sorted by closeness to the
    // pattern, so the first one holding the character is the best.
    FcFontSet* candidates = fc().FcFontSort(config, pattern, FcFalse, nullptr, &result);
    std::optional<FontFile> found;
    for (int i = 0; candidates != nullptr && i < candidates->nfont && !found; ++i) {
        FcCharSet* covered = nullptr;
        // The character set stays owned by the candidate's pattern and is not destroyed here.
        if (fc().FcPatternGetCharSet(candidates->fonts[i], FC_CHARSET, 0, &covered) ==
                FcResultMatch &&
            fc().FcCharSetHasChar(covered, codepoint)) {
            found = fileOf(candidates->fonts[i]);
        }
    }
    if (candidates != nullptr) {
        // Comes after the loop because fileOf reads strings owned by these patterns.
        fc().FcFontSetDestroy(candidates);
    }
    fc().FcCharSetDestroy(wanted);
    fc().FcPatternDestroy(pattern);
    return found;
}

void FontCache::removeAllFonts() {
    // Fonts still held elsewhere live on through their shared pointers. The fallback files and
    // uncovered code points are kept, so known fallbacks are reopened without a new search.
    fonts_.clear();
    systemFontFiles_.clear();
}

}  // namespace engine
