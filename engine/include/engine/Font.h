// Fonts: TrueType/OpenType faces loaded with FreeType at a pixel size, system fonts
// found by family name through fontconfig, UTF-8 text layout (advances, kerning, line
// height, "\n" line breaks), glyph rasterisation to coverage bitmaps with an optional
// outline (FreeType's stroker), and text rendering to an image. Glyphs a face lacks
// come from a fallback font that fontconfig finds for them (CJK text in a Latin font).
// Fonts are cached by (path, face index, pixel size) in the FontCache; glyph pointers
// stay valid as long as their font lives.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Image.h"
#include "engine/Raster.h"

namespace engine {

// Decodes UTF-8 text into code points. Every invalid, overlong, surrogate or truncated
// sequence becomes one U+FFFD; nothing past the end of the text is read.
PLAYDOCK_API std::u32string decodeUtf8(std::string_view text);

// Horizontal alignment of the lines of a text block.
enum class TextAlignment { Left, Center, Right };

class Font;

// One rasterised glyph.
struct PLAYDOCK_API Glyph {
    // The coverage bitmap (empty for blank glyphs such as the space).
    raster::AlphaBitmap bitmap;
    // From the pen position right to the bitmap's left edge, in pixels.
    int left = 0;
    // From the baseline up to the bitmap's top edge, in pixels.
    int top = 0;
    // How far the pen moves after the glyph, in pixels.
    float advance = 0;
    // The glyph's index in its face.
    unsigned index = 0;
};

// A glyph placed by text layout, in the text block's own coordinates (top-left origin,
// y down).
struct PLAYDOCK_API PlacedGlyph {
    char32_t codepoint = 0;
    // The font that supplies the glyph: the laid-out font or a fallback font.
    Font* font = nullptr;
    const Glyph* glyph = nullptr;
    // The pen position: x from the block's left edge, the baseline from its top edge.
    float x = 0;
    float baseline = 0;
};

// The result of laying out a text block. Its glyph and font pointers stay valid while
// those fonts live (fallback fonts live in the font cache).
struct PLAYDOCK_API TextLayout {
    // Width of the widest line and the height of all lines, outline included.
    Size size;
    int lineCount = 0;
    std::vector<float> lineWidths;
    std::vector<PlacedGlyph> glyphs;
};

// How renderText draws a text block.
struct PLAYDOCK_API TextStyle {
    Color4B color = Color4B::WHITE;
    Color4B outlineColor = Color4B::BLACK;
    // Outline width in pixels; 0 draws no outline.
    int outlineWidth = 0;
    TextAlignment alignment = TextAlignment::Left;
};

class PLAYDOCK_API Font {
public:
    // Largest accepted pixel size and outline width.
    static constexpr int kMaxPixelSize = 1024;
    static constexpr int kMaxOutlineWidth = 64;

    // Loads a face of a font file at a pixel size, bypassing the cache; nullptr when the
    // file cannot be read as a font or the size is outside 1..kMaxPixelSize.
    static std::shared_ptr<Font> create(const std::string& path, int pixelSize, int faceIndex = 0);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& getPath() const { return path_; }
    int getFaceIndex() const { return faceIndex_; }
    int getPixelSize() const { return pixelSize_; }
    std::string getFamilyName() const;
    // Distance between the baselines of two lines, in pixels.
    int getLineHeight() const { return lineHeight_; }
    // Height above the baseline (positive) and depth below it (negative), in pixels.
    int getAscender() const { return ascender_; }
    int getDescender() const { return descender_; }

    // True when this face itself has a glyph for the code point.
    bool hasGlyph(char32_t codepoint) const;
    // The glyph of a code point in this face only, with an outline of the given width
    // (the bitmap then covers the glyph grown by that width); the face's missing-glyph
    // box when it has none, nullptr only when FreeType fails.
    const Glyph* getOwnGlyph(char32_t codepoint, int outlineWidth = 0);
    // The horizontal kerning between two glyph indices of this face, in pixels.
    float getKerning(unsigned leftIndex, unsigned rightIndex) const;

    // Lays out UTF-8 text: lines split at "\n", glyphs from this face or a fallback
    // font, kerning between neighbours of one face, and every line aligned within the
    // widest. An outline widens and heightens the block by twice its width.
    TextLayout layoutText(std::string_view text, TextAlignment alignment = TextAlignment::Left,
                          int outlineWidth = 0);
    // The size of the laid-out text block; zero for empty text.
    Size measureText(std::string_view text, int outlineWidth = 0);
    // Draws a text block into a straight-alpha image of its measured size (outline under
    // the glyphs); an empty image for empty text.
    Image renderText(std::string_view text, const TextStyle& style = {});

private:
    // The shared FreeType library, and this font's face and stroker.
    struct Library;
    struct Face;

    Font() = default;

    // A glyph's hinted outline in this face, loaded once: enough to measure text, and
    // rasterised (plain or stroked) only when a glyph is drawn.
    struct Shape;

    // The glyph a code point lays out with: the font that supplies it, its index there and
    // its advance, and its rendered glyph when layout asked for one.
    struct Pick {
        Font* font = nullptr;
        unsigned index = 0;
        float advance = 0;
        const Glyph* glyph = nullptr;
    };

    // The hinted shape of a code point in this face; nullptr when FreeType fails.
    const Shape* getShape(char32_t codepoint);
    // The glyph to use for a code point (this face's, a fallback font's, or the box),
    // rendered when `rendered`; nullopt when FreeType fails.
    std::optional<Pick> pickGlyph(char32_t codepoint, bool rendered);
    // Lays out the lines of a text block, left-aligned, with rendered glyphs only when
    // `rendered`; the index of each line's first glyph goes to `lineStarts`, with the
    // glyph count last.
    TextLayout layoutLines(std::string_view text, int outlineWidth, bool rendered,
                           std::vector<std::size_t>& lineStarts);

    std::shared_ptr<Library> library_;
    std::unique_ptr<Face> face_;
    std::string path_;
    int faceIndex_ = 0;
    int pixelSize_ = 0;
    int lineHeight_ = 0;
    int ascender_ = 0;
    int descender_ = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<char32_t, std::unique_ptr<Shape>> shapes_;
};

// A font file and the index of a face in it (collections such as .ttc hold several).
struct PLAYDOCK_API FontFile {
    std::string path;
    int faceIndex = 0;
};

class PLAYDOCK_API FontCache {
public:
    // The process-wide instance, created at the first call.
    static FontCache* getInstance();
    // Drops the instance, its fonts and its fontconfig state (tests).
    static void destroyInstance();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font of a file (a name resolved through the media path resolver) at a pixel
    // size, loaded once; nullptr when it cannot be loaded.
    std::shared_ptr<Font> getFont(const std::string& path, int pixelSize, int faceIndex = 0);
    // The font fontconfig picks for a family name (an installed substitute when the
    // family itself is missing, "Arial" included) at a pixel size; nullptr only when no
    // usable font is installed at all.
    std::shared_ptr<Font> getSystemFont(const std::string& family, int pixelSize);
    // The font file fontconfig picks for a family name; each family is asked once, and the
    // answer kept until removeAllFonts().
    std::optional<FontFile> findSystemFontFile(const std::string& family);
    // A font at the pixel size that has a glyph for the code point, or nullptr.
    std::shared_ptr<Font> getFallbackFont(char32_t codepoint, int pixelSize);
    // Forgets every cached font.
    void removeAllFonts();

private:
    // The fontconfig configuration the lookups use; none until a lookup needs one.
    struct Fontconfig;

    FontCache();

    // The fontconfig configuration, loaded at the first call.
    Fontconfig& fontconfig();
    // Asks fontconfig for a font file with a glyph for the code point.
    std::optional<FontFile> findFileCovering(char32_t codepoint);

    std::unique_ptr<Fontconfig> fontconfig_;
    std::unordered_map<std::string, std::shared_ptr<Font>> fonts_;
    std::vector<FontFile> fallbackFiles_;
    std::unordered_map<std::string, std::optional<FontFile>> systemFontFiles_;
    std::unordered_set<char32_t> uncoveredCodepoints_;
};

}  // namespace engine
