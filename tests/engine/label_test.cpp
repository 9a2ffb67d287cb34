// Labels: TrueType files through the search paths and system fonts by family, sizes from
// the real glyph metrics (wider text, Chinese text, outlines, lines), text colour with
// alpha, outline drawing, and clean failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/Font.h"
#include "engine/Label.h"
#include "visual_test_util.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::FontCache;
using engine::Label;
using engine::Size;
using engine::TTFConfig;
using visual_test::colorNear;
using visual_test::kBlack;

// Checks that labels measure and draw text by the glyphs of real fonts. Before each test the
// fixture copies an installed font into the scratch folder, so tests can load it as
// fonts/sans.ttf. The size tests change a label's text, font or outline and read getContentSize
// back without drawing. The drawing tests add the label to the running scene, draw a frame and
// judge the colours along pixel row 40, which crosses the middle of the text.
class LabelTest : public visual_test::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        const auto sans = FontCache::getInstance()->findSystemFontFile("DejaVu Sans");
        // A fatal failure here leaves SetUp before sans is dereferenced, and the test body is then
        // not run.
        ASSERT_TRUE(sans.has_value());
        folder.makeDirectory("fonts");
        std::filesystem::copy_file(sans->path, folder.folder() + "fonts/sans.ttf");
    }

    // The width of a text in the copied TrueType font at a size.
    float widthOf(const std::string& text, float size = 20) {
        auto label = Label::createWithTTF(text, "fonts/sans.ttf", size);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns float; a missing label counts as width 0.
        EXPECT_NE(label, nullptr);
        return label ? label->getContentSize().width : 0;
    }
};

TEST_F(LabelTest, WiderTextGivesAWiderLabel) {
    const float one = widthOf("1");
    const float three = widthOf("100");
    const float six = widthOf("100000");
    EXPECT_GT(one, 0);
    EXPECT_NEAR(three, 3 * one, 1.0f) << "digits share one advance";
    EXPECT_NEAR(six, 6 * one, 1.0f);
    EXPECT_GT(widthOf("100", 40), 1.8f * three) << "a bigger size is wider";
    auto label = Label::createWithTTF("9", "fonts/sans.ttf", 20);
    ASSERT_NE(label, nullptr);
    const Size small = label->getContentSize();
    label->setString("99999");
    EXPECT_NEAR(label->getContentSize().width, 5 * small.width, 1.0f);
    // The height is compared exactly: it belongs to the line, so more digits on the same line must
    // not change it.
    EXPECT_EQ(label->getContentSize().height, small.height);
    EXPECT_EQ(label->getString(), "99999");
    label->setString("9\n9");
    EXPECT_GT(label->getContentSize().height, 1.8f * small.height) << "two lines";
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size());
}

TEST_F(LabelTest, ChineseTextMeasuresByItsGlyphs) {
    auto chinese = Label::createWithSystemFont("\xE4\xBD\xA0", "WenQuanYi Micro Hei", 20);
    ASSERT_NE(chinese, nullptr);
    const float one = chinese->getContentSize().width;
    EXPECT_NEAR(one, 20, 2) << "a CJK glyph is about one em wide";
    chinese->setString("\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C");  // four characters
    // Each of these characters takes three bytes in UTF-8, so measuring by bytes would count
    // twelve units instead of four.
    EXPECT_NEAR(chinese->getContentSize().width, 4 * one, 1.0f);
    // A Latin font takes the glyphs from an installed font that has them.
    auto mixed = Label::createWithTTF("\xE4\xBD\xA0\xE5\xA5\xBD", "fonts/sans.ttf", 20);
    ASSERT_NE(mixed, nullptr);
    EXPECT_NEAR(mixed->getContentSize().width, 2 * one, 2.0f);
}

TEST_F(LabelTest, SystemFontsResolveByFamilyWithSubstitutes) {
    for (const char* family : {"Arial", "DejaVu Sans", "No Such Family 12345", ""}) {
        auto label = Label::createWithSystemFont("Score 10", family, 30);
        ASSERT_NE(label, nullptr) << family;
        EXPECT_TRUE(label->hasFont());
        EXPECT_GT(label->getContentSize().width, 60) << family;
        // The label reports the family that was asked for, even where another font stands in.
        EXPECT_EQ(label->getSystemFontName(), family);
    }
    auto label = Label::createWithSystemFont("10", "Arial", 30);
    const float width = label->getContentSize().width;
    label->setSystemFontSize(60);
    EXPECT_NEAR(label->getContentSize().width, 2 * width, 2.0f);
}

TEST_F(LabelTest, TrueTypeConfigurationAndFailures) {
    EXPECT_EQ(Label::createWithTTF("x", "fonts/absent.ttf", 20), nullptr);
    // This file exists but holds no font data, so the failure comes from its contents and not from
    // a missing path as above.
    folder.write("fonts/fake.ttf", "not a font");
    EXPECT_EQ(Label::createWithTTF("x", "fonts/fake.ttf", 20), nullptr);
    auto label = Label::create();
    label->setString("42");
    EXPECT_FALSE(label->hasFont());
    EXPECT_EQ(label->getContentSize(), Size()) << "no font, nothing to measure";
    // The text set before there was a font is kept, and setting the configuration measures it
    // without another setString.
    EXPECT_TRUE(label->setTTFConfig(TTFConfig("fonts/sans.ttf", 24)));
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_EQ(label->getTTFConfig().fontSize, 24);
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("fonts/absent.ttf", 24)));
    EXPECT_EQ(label->getTTFConfig().fontFilePath, "fonts/sans.ttf") << "the old font stays";
    for (float size : {0.0f, -5.0f, 1e9f}) {
        EXPECT_NE(Label::createWithTTF("8", "fonts/sans.ttf", size), nullptr) << size;
    }
}

TEST_F(LabelTest, OutlineWidensTheBlockAndIsDrawnUnderTheGlyphs) {
    auto label = Label::createWithTTF("I", "fonts/sans.ttf", 40);
    ASSERT_NE(label, nullptr);
    const Size plain = label->getContentSize();
    label->setTextColor(Color4B(255, 0, 0, 255));
    label->enableOutline(Color4B(255, 255, 255, 255), 3);
    EXPECT_EQ(label->getOutlineSize(), 3);
    // The outline adds its size on both sides, 2 * 3 = 6, in width and in height.
    EXPECT_EQ(label->getContentSize(), Size(plain.width + 6, plain.height + 6));
    label->setPosition(50, 40);
    runScene()->addChild(label);
    const auto& frame = drawFrame();
    // Along the middle row: black, then the white outline, the red stem, white again.
    std::vector<char> runs;
    for (int x = 0; x < frame.getWidth(); ++x) {
        const Color4B c = frame.getPixel(x, 40);
        // Blended edge pixels such as (255, 128, 128) match neither colour and are skipped, like
        // the black background. A letter is added only when it differs from the last one, so a
        // band several pixels wide leaves one entry.
        const char kind = c.r > 200 && c.g > 200 ? 'w' : (c.r > 200 && c.g < 60 ? 'r' : '.');
        if (kind != '.' && (runs.empty() || runs.back() != kind)) {
            runs.push_back(kind);
        }
    }
    EXPECT_EQ(std::string(runs.begin(), runs.end()), "wrw");
    label->disableEffect();
    EXPECT_EQ(label->getContentSize(), plain);
}

TEST_F(LabelTest, TextColourAlphaAndNodeTintCombine) {
    auto label = Label::createWithTTF("I", "fonts/sans.ttf", 40);
    ASSERT_NE(label, nullptr);
    label->setPosition(50, 40);
    runScene()->addChild(label);
    // Draws a new frame on each call, so the result follows the label's latest state. The
    // brightest pixel of the row is taken because pixels at the edge of the stem may be blended
    // with the background.
    const auto stemColour = [&] {
        const auto& frame = drawFrame();
        Color4B brightest = kBlack;
        for (int x = 0; x < frame.getWidth(); ++x) {
            const Color4B c = frame.getPixel(x, 40);
            if (c.r + c.g + c.b > brightest.r + brightest.g + brightest.b) {
                brightest = c;
            }
        }
        return brightest;
    };
    EXPECT_TRUE(colorNear(stemColour(), Color4B(255, 255, 255, 255)));
    label->setTextColor(Color4B(0, 255, 0, 128));
    // Alpha 128 over black leaves 255 * 128 / 255 = 128 of the green.
    EXPECT_TRUE(colorNear(stemColour(), Color4B(0, 128, 0, 255)));
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setColor(Color3B{0, 0, 255});
    label->setOpacity(128);
    // White text times the blue tint gives (0, 0, 255), and opacity 128 over black brings that
    // down to 128.
    EXPECT_TRUE(colorNear(stemColour(), Color4B(0, 0, 128, 255)));
    label->setContentSize(Size(200, 200));  // the text stays centred on the anchor
    EXPECT_TRUE(colorNear(stemColour(), Color4B(0, 0, 128, 255)));
}

}  // namespace
