// Fonts: safe UTF-8 decoding, system font lookup through fontconfig, measurement with
// advances, kerning and line height, CJK fallback, glyph and outline rasterisation,
// text rendering, the font cache and clean failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Font.h"
#include "engine/MediaPaths.h"
#include "media_test_util.h"

namespace {

using engine::Color4B;
using engine::Font;
using engine::FontCache;
using engine::Size;
using engine::TextAlignment;

// Follows text from bytes to pixels: UTF-8 is decoded to code points, a font is found by family or
// path, lines are laid out and measured, and glyphs are drawn into an image. Tests share fonts
// through FontCache, and the fixture destroys that cache and clears the global path resolver after
// each one. Glyph sizes depend on the installed fonts, so they are mostly compared with each other
// or within a tolerance. The decoder cases come first and need no font.
TEST(Utf8Test, InvalidSequencesBecomeReplacementCharacters) {
    // A sequence cut short after valid bytes becomes one U+FFFD, as E4 BD does. Bytes that cannot
    // belong together are replaced one by one: after E0 the next byte must be at least A0, so E0
    // 80 80 gives three.
    const std::pair<std::string, std::u32string> cases[] = {
        {"", U""},
        {"Az~", U"Az~"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", U"\u4F60\u597D"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"\x80", U"\uFFFD"},
        {"a\xFFz", U"a\uFFFDz"},
        {"\xC0\x80", U"\uFFFD\uFFFD"},                      // overlong NUL
        {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE4\xBD", U"\uFFFD"},                            // truncated at the end
        {"\xE4\xBD"
         "A",
         U"\uFFFDA"},  // truncated before a character
        {"\xF0\x9F\x98", U"\uFFFD"},
        {"\xC3", U"\uFFFD"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(engine::decodeUtf8(text), expected) << text;
    }
    // The third byte does exist just past the view; a decoder reading beyond the end would return
    // U+4F60 instead.
    const std::string truncated = "\xE4\xBD\xA0";
    EXPECT_EQ(engine::decodeUtf8(std::string_view(truncated.data(), 2)), U"\uFFFD");
}

class FontTest : public ::testing::Test {
protected:
    void TearDown() override {
        FontCache::destroyInstance();
        // An empty function removes the resolver, which otherwise would stay set for later tests.
        engine::setMediaPathResolver({});
    }

    // An installed font file for a family, as fontconfig finds it.
    std::string fileOf(const std::string& family) {
        const auto file = FontCache::getInstance()->findSystemFontFile(family);
        // An empty path stands for "not found"; getFont refuses it, so the tests fail at their
        // null checks.
        return file ? file->path : "";
    }

    FontCache* cache = FontCache::getInstance();
};

TEST_F(FontTest, FamilyNamesResolveToInstalledFonts) {
    // Unknown and empty families must still give a usable font, since fontconfig offers its
    // nearest match; only the installed family is checked by name below.
    for (const char* family : {"Arial", "DejaVu Sans", "sans-serif", "No Such Family 12345", ""}) {
        SCOPED_TRACE(family);
        const auto font = cache->getSystemFont(family, 24);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getPixelSize(), 24);
        EXPECT_FALSE(font->getFamilyName().empty());
        EXPECT_GT(font->getLineHeight(), 20);
    }
    EXPECT_EQ(cache->getSystemFont("DejaVu Sans", 24)->getFamilyName(), "DejaVu Sans");
}

TEST_F(FontTest, MeasurementFollowsAdvancesKerningAndLines) {
    const auto font = cache->getSystemFont("DejaVu Sans", 32);
    ASSERT_NE(font, nullptr);
    const Size one = font->measureText("1");
    const Size three = font->measureText("111");
    EXPECT_GT(one.width, 10);
    // If widths are rounded up to whole pixels, three single roundings exceed one rounding of the
    // sum by at most 2.
    EXPECT_NEAR(three.width, 3 * one.width, 2);
    EXPECT_GT(font->measureText("1000").width, font->measureText("100").width);
    EXPECT_GT(font->measureText("WWW").width, font->measureText("iii").width);
    EXPECT_EQ(one.height, font->getLineHeight());
    // Empty text has no size at all, not even the height of one line.
    EXPECT_EQ(font->measureText(""), Size());

    // The final newline opens a third, empty line, so the height is three lines while the width is
    // that of the widest one.
    const Size lines = font->measureText("111\n1\n");
    EXPECT_EQ(lines.height, 3 * font->getLineHeight());
    EXPECT_EQ(lines.width, three.width);

    const auto* a = font->getOwnGlyph('A');
    const auto* v = font->getOwnGlyph('V');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(v, nullptr);
    // Kerning is looked up by glyph index, not by character code. A negative value pulls the V
    // towards the A, and the width below has to include it.
    const float kerning = font->getKerning(a->index, v->index);
    EXPECT_LT(kerning, 0) << "DejaVu Sans kerns A and V";
    EXPECT_NEAR(font->measureText("AV").width, std::ceil(a->advance + v->advance + kerning), 1);

    const Size outlined = font->measureText("111", 3);
    // The outline adds its 3 pixels on both sides, hence 6 in each direction, once for the whole
    // text and not for each glyph.
    EXPECT_EQ(outlined.width, three.width + 6);
    EXPECT_EQ(outlined.height, three.height + 6);
}

TEST_F(FontTest, ChineseTextUsesAFallbackFontWithTheGlyphs) {
    const auto latin = cache->getSystemFont("DejaVu Sans", 30);
    const auto chinese = cache->getFont(fileOf("WenQuanYi Micro Hei"), 30);
    ASSERT_NE(latin, nullptr);
    ASSERT_NE(chinese, nullptr);
    // Without this the test would prove nothing: the first font must lack the character for the
    // fallback to be used.
    EXPECT_FALSE(latin->hasGlyph(U'\u4F60'));
    EXPECT_TRUE(chinese->hasGlyph(U'\u4F60'));
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C";  // four characters
    const Size measured = latin->measureText(text);
    EXPECT_EQ(measured.width, chinese->measureText(text).width);
    // These characters are about as wide as the font size, so four at 30 pixels take about 120.
    EXPECT_NEAR(measured.width, 4 * 30, 8);
    const auto layout = latin->layoutText(text);
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_NE(layout.glyphs[0].font, latin.get());
    // Index 0 is the glyph a font draws for characters it lacks.
    EXPECT_NE(layout.glyphs[0].glyph->index, 0u) << "a real glyph, not the missing-glyph box";
    EXPECT_GT(layout.glyphs[0].glyph->bitmap.width, 10);
}

TEST_F(FontTest, MeasuringWithoutRenderingGivesTheLaidOutSize) {
    // Measuring loads glyph shapes only; a fresh font for each case measures before any
    // glyph of it is rendered, and the layout after it renders them from those shapes.
    const std::pair<std::string, int> cases[] = {
        {"AV Wa\tT.", 0},
        {"AV\nWa", 3},
        {"\xE4\xBD\xA0"
         "A"
         "\xE5\xA5\xBD",
         0},  // fallback glyphs among the face's own
        {" ", 2},
    };
    for (const auto& [text, outline] : cases) {
        // Created outside the cache, so no glyph loaded by another case or test is reused.
        const auto font = Font::create(fileOf("DejaVu Sans"), 27);
        ASSERT_NE(font, nullptr);
        const Size measured = font->measureText(text, outline);
        // Alignment moves lines within the box but must not change its size.
        EXPECT_EQ(measured, font->layoutText(text, TextAlignment::Right, outline).size) << text;
        const engine::Image image = font->renderText(text, {.outlineWidth = outline});
        EXPECT_EQ(Size(static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight())),
                  measured)
            << text;
    }
}

TEST_F(FontTest, InvalidUtf8MeasuresAsReplacementCharacters) {
    const auto font = cache->getSystemFont("DejaVu Sans", 20);
    const Size invalid = font->measureText("a\xFF\xE4\xBD");
    // FF gives one replacement and the cut E4 BD another; EF BF BD is U+FFFD itself in UTF-8, so
    // both texts decode alike.
    EXPECT_EQ(invalid, font->measureText("a\xEF\xBF\xBD\xEF\xBF\xBD"));
    EXPECT_EQ(font->layoutText("\x01\t\r").glyphs.size(), 1u)
        << "controls vanish, a tab is a space";
}

TEST_F(FontTest, GlyphsAreCoverageBitmapsAndOutlinesGrowThem) {
    const auto font = cache->getSystemFont("DejaVu Sans", 40);
    const auto* plain = font->getOwnGlyph('O');
    const auto* outlined = font->getOwnGlyph('O', 4);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(font->getOwnGlyph('O'), plain) << "glyphs are cached";
    EXPECT_GT(plain->bitmap.width, 20);
    // One coverage byte per pixel, with no padding at the end of a row.
    EXPECT_EQ(plain->bitmap.coverage.size(),
              std::size_t(plain->bitmap.width * plain->bitmap.height));
    const auto maximum =
        *std::max_element(plain->bitmap.coverage.begin(), plain->bitmap.coverage.end());
    EXPECT_EQ(maximum, 255);
    // An outline of 4 grows the glyph on each side, so both dimensions gain 8. The left edge moves
    // 4 to the left, and top rises by 4 because it counts upwards.
    EXPECT_NEAR(outlined->bitmap.width, plain->bitmap.width + 8, 2);
    EXPECT_NEAR(outlined->bitmap.height, plain->bitmap.height + 8, 2);
    EXPECT_NEAR(outlined->left, plain->left - 4, 1);
    EXPECT_NEAR(outlined->top, plain->top + 4, 1);
    // The outline does not push the following glyph further away.
    EXPECT_EQ(outlined->advance, plain->advance);
    EXPECT_TRUE(font->getOwnGlyph(' ')->bitmap.isEmpty());
}

TEST_F(FontTest, RenderedTextHasTheMeasuredSizeColourAndOutline) {
    const auto font = cache->getSystemFont("DejaVu Sans", 36);
    const Size size = font->measureText("Hi\nyou", 2);
    const engine::TextStyle style{Color4B(250, 108, 0, 255), Color4B::WHITE, 2,
                                  TextAlignment::Center};
    const engine::Image image = font->renderText("Hi\nyou", style);
    ASSERT_EQ(image.getWidth(), static_cast<int>(size.width));
    ASSERT_EQ(image.getHeight(), static_cast<int>(size.height));
    int fill = 0;
    int outline = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const Color4B pixel = image.getPixel(x, y);
            // Only exact matches count; the blended pixels at the edges equal neither colour.
            fill += pixel == style.color ? 1 : 0;
            outline += pixel == Color4B::WHITE ? 1 : 0;
        }
    }
    EXPECT_GT(fill, 100);
    EXPECT_GT(outline, 100);
    EXPECT_TRUE(font->renderText("").isEmpty());

    // Centred lines: the short first line starts further right than with left alignment.
    const auto centred = font->layoutText("Hi\nyou", TextAlignment::Center);
    const auto left = font->layoutText("Hi\nyou", TextAlignment::Left);
    EXPECT_GT(centred.glyphs[0].x, left.glyphs[0].x);
    // The newline produces no glyph, so index 2 is the "y". Its line is the widest and does not
    // move when centred.
    EXPECT_EQ(centred.glyphs[2].x, left.glyphs[2].x);
    EXPECT_EQ(centred.glyphs[2].baseline - centred.glyphs[0].baseline, font->getLineHeight());
}

TEST_F(FontTest, FontsAreCachedByPathAndSize) {
    const std::string path = fileOf("DejaVu Sans");
    ASSERT_FALSE(path.empty());
    const auto font = cache->getFont(path, 20);
    EXPECT_EQ(cache->getFont(path, 20), font);
    EXPECT_NE(cache->getFont(path, 21), font);
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    // The resolver turns the bare name into the same full path, so the cache has to compare
    // resolved paths to return the same font.
    engine::setMediaPathResolver([folder](const std::string& name) { return folder + name; });
    const std::string name = path.substr(folder.size());
    EXPECT_EQ(cache->getFont(name, 20), font);
    cache->removeAllFonts();
    // The local pointer keeps the old font alive, so a new one cannot reuse its address and pass
    // for it.
    EXPECT_NE(cache->getFont(name, 20), font);
}

TEST_F(FontTest, UnusableFontsFailCleanly) {
    media_test::ScratchFolder folder;
    const std::string path = fileOf("DejaVu Sans");
    EXPECT_EQ(cache->getFont(folder.file("absent.ttf"), 20), nullptr);
    EXPECT_EQ(cache->getFont(folder.write("fake.ttf", "not a font at all"), 20), nullptr);
    EXPECT_EQ(cache->getFont("", 20), nullptr);
    // Zero and one above the maximum are the nearest sizes outside the accepted range.
    EXPECT_EQ(cache->getFont(path, 0), nullptr);
    EXPECT_EQ(cache->getFont(path, Font::kMaxPixelSize + 1), nullptr);
    EXPECT_EQ(cache->getFont(path, 20, 99), nullptr);
    // The cut file starts like a real font, so it gets further than the plain text above before
    // its missing data is noticed.
    const std::string truncated = media_test::readFile(path).substr(0, 5000);
    EXPECT_EQ(cache->getFont(folder.write("cut.ttf", truncated), 20), nullptr);
}

}  // namespace
