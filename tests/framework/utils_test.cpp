// The text, version, UTF-8, data and geometry helpers of Utils, and the cached-texture
// report built from the texture cache's information text (parsed text and real textures).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "engine/Image.h"
#include "engine/TextureCache.h"
#include "util/Utils.h"

namespace {

using playdock::CharSize;
using playdock::SharedValue;
using playdock::Utils;
using playdock::Value;

// Other results depend on these exact values: the mask's opacity of 25.5 is cut to 25, and the
// shortened PI shifts the angles of getDegree slightly.
TEST(UtilsConstantsTest, HoldTheirFixedValues) {
    EXPECT_DOUBLE_EQ(Utils::Opacity, 25.5);
    EXPECT_DOUBLE_EQ(Utils::PI, 3.1415926);
}

// Text without a separator comes back whole for both parts, so a caller can't tell from the result
// whether a split took place. A separator at either end leaves an empty part, and absent text
// gives an empty string.
TEST(UtilsTextTest, GetStrPartSplitsAtTheLastSeparator) {
    struct Case {
        std::optional<std::string> text;
        bool after;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"sdcard/games/HelloWorld", true, "HelloWorld"},
        {"sdcard/games/HelloWorld", false, "sdcard/games"},
        {"HelloWorld", true, "HelloWorld"},
        {"HelloWorld", false, "HelloWorld"},
        {"a/", true, ""},
        {"a/", false, "a"},
        {"/a", false, ""},
        {"", true, ""},
        {std::nullopt, true, ""},
        {std::nullopt, false, ""},
    };
    for (const Case& c : cases) {
        // The view borrows from the case's string, which outlives the call. An absent text stays
        // absent instead of becoming an empty view.
        const auto text = c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
        EXPECT_EQ(Utils::getStrPart(text, "/", c.after), c.expected)
            << c.text.value_or("<absent>") << " after=" << c.after;
    }
}

// The flag isn't read for truthiness: the text "true", the number 1 and an empty object all select
// the part before the separator, as a null pointer does.
TEST(UtilsTextTest, GetStrPartTakesThePartAfterOnlyForTheBooleanTrue) {
    const std::vector<Value> notTrue = {"true", 1, 0, false, nullptr, Value::object()};
    for (const Value& flag : notTrue) {
        // The flag can come as a pointer or as a value, and both forms must agree.
        EXPECT_EQ(Utils::getStrPart("a/b/c", "/", &flag), "a/b") << flag.dump();
        EXPECT_EQ(Utils::getStrPart("a/b/c", "/", flag), "a/b") << flag.dump();
    }
    EXPECT_EQ(Utils::getStrPart("a/b/c", "/", nullptr), "a/b");
    EXPECT_EQ(Utils::getStrPart("a/b/c", "/", Value(true)), "c");
}

// Unlike getStrPart, the separator stays on the result: "a/b/c" gives "a/b/" and not "a/b". With
// no separator in the text, or an empty one, the whole text is returned.
TEST(UtilsTextTest, FindLastOfPrefixKeepsTheLastSeparator) {
    EXPECT_EQ(Utils::findLastOfPrefix("a/b/c", "/"), "a/b/");
    EXPECT_EQ(Utils::findLastOfPrefix("abc", "/"), "abc");
    EXPECT_EQ(Utils::findLastOfPrefix("a/", "/"), "a/");
    EXPECT_EQ(Utils::findLastOfPrefix(std::nullopt, "/"), "");
    EXPECT_EQ(Utils::findLastOfPrefix("a/b", ""), "a/b");
}

TEST(UtilsTextTest, CheckAppVersionComparesComponentsAsNumbers) {
    struct Case {
        std::string current;
        std::string required;
        bool expected;
    };
    // Components compare as numbers, so "2.10" beats "2.4" because 10 is above 4, while a text
    // comparison would say the opposite. The first difference decides: "2.5.x" passes at 5 against
    // 4 before the 'x' matters, but "2.x" fails because its second component is needed. Empty,
    // infinite and NaN components fail, while "1e1" is read as 10.
    const std::vector<Case> cases = {
        {"2.4", "2.4", true},    {"2.10", "2.4", true},   {"2.4.1", "2.4", true},
        {"2.4.0", "2.4", true},  {"3", "2.4", true},      {"2.3.9", "2.4", false},
        {"2", "2.4", false},     {"2.x", "2.4", false},   {"2.5.x", "2.4", true},
        {"", "2.4", false},      {"10.0", "9.9.9", true}, {" 2 .4", "2.4", true},
        {"2.4", "2.x", false},   {"2..4", "2.4", false},  {"inf", "2.4", false},
        {"nan.1", "0.1", false}, {"2.4", "", false},      {"1e1", "9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::checkAppVersion(c.current, c.required), c.expected)
            << c.current << " >= " << c.required;
        const Value current = c.current;
        const Value required = c.required;
        // The overload that takes pointers to values must give the same answers as the one for
        // plain text.
        EXPECT_EQ(Utils::checkAppVersion(&current, &required), c.expected);
    }
}

// A number isn't accepted as a version, even 3 against "2.4", where the text "3" would pass. A
// null pointer and a null value are refused alike.
TEST(UtilsTextTest, CheckAppVersionIsFalseForAbsentOrNonTextVersions) {
    const Value version = "2.4";
    const Value number = 3;
    const Value null = nullptr;
    EXPECT_FALSE(Utils::checkAppVersion(nullptr, &version));
    EXPECT_FALSE(Utils::checkAppVersion(&version, nullptr));
    EXPECT_FALSE(Utils::checkAppVersion(&number, &version));
    EXPECT_FALSE(Utils::checkAppVersion(&version, &number));
    EXPECT_FALSE(Utils::checkAppVersion(&null, &version));
}

// The size is what the lead byte announces, and the flag marks a byte that can't start a
// character: 128 to 191, 254, 255 and numbers outside a byte. Those still have size 1, so a scan
// that adds the size moves on; zero is kept for an absent byte.
TEST(UtilsUtf8Test, CheckCharSizeFollowsTheLeadByteAlone) {
    struct Case {
        std::optional<int> byte;
        CharSize expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {0, false}}, {0, {1, false}},   {127, {1, false}}, {128, {1, true}},
        {191, {1, true}},           {192, {2, false}}, {223, {2, false}}, {224, {3, false}},
        {239, {3, false}},          {240, {4, false}}, {247, {4, false}}, {248, {5, false}},
        {251, {5, false}},          {252, {6, false}}, {253, {6, false}}, {254, {1, true}},
        {255, {1, true}},           {-1, {1, true}},   {256, {1, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::checkCharSize(c.byte), c.expected) << c.byte.value_or(-999);
    }
}

// The arguments are a start counted from 1 and a number of characters, not bytes. A start below 1
// is taken as 1 without shortening the count, so (0, 1) and (-5, 1) both give the first character.
// A start past the end or a count below 1 gives an empty text.
TEST(UtilsUtf8Test, CountsAndCutsByCharacters) {
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97";  // three characters
    EXPECT_EQ(Utils::utf8len(text), 3u);
    EXPECT_EQ(Utils::utf8sub(text, 2, 1), "\xE5\xA5\xBD");
    EXPECT_EQ(Utils::utf8sub(text, 2, 5), "\xE5\xA5\xBD\xE5\x90\x97");
    EXPECT_EQ(Utils::utf8sub(text, 0, 1), "\xE4\xBD\xA0");
    EXPECT_EQ(Utils::utf8sub(text, -5, 1), "\xE4\xBD\xA0");
    EXPECT_EQ(Utils::utf8sub(text, 4, 1), "");
    EXPECT_EQ(Utils::utf8sub(text, 1, 0), "");
    EXPECT_EQ(Utils::utf8sub(text, 1, -1), "");
    EXPECT_EQ(Utils::utf8sub("a\xC3\xA9z", 2, 1), "\xC3\xA9");
    EXPECT_EQ(Utils::utf8len(""), 0u);
    EXPECT_EQ(Utils::utf8sub("", 1, 1), "");
}

TEST(UtilsUtf8Test, MalformedBytesStayInsideTheText) {
    // A stray continuation byte counts as one character; a lead byte that announces more
    // bytes than are left takes what is there.
    EXPECT_EQ(Utils::utf8len("\x80"), 1u);
    // The literal is split because a hex escape takes as many hex digits as follow, and 'b' is
    // one; joined, it would become part of the escape. The same holds for the 'a' after "\xF0"
    // below.
    EXPECT_EQ(Utils::utf8len("a\x80\xBF"
                             "b"),
              4u);
    EXPECT_EQ(Utils::utf8len("ab\xE4"), 3u);
    EXPECT_EQ(Utils::utf8len("\xFC\x80"), 1u);
    EXPECT_EQ(Utils::utf8sub("ab\xE4", 3, 1), "\xE4");
    EXPECT_EQ(Utils::utf8sub("ab\xF0\x9F", 3, 2), "\xF0\x9F");
    // The lead byte announces four bytes and takes the two there are, 'a' included, so no second
    // character is left.
    EXPECT_EQ(Utils::utf8sub("\xF0"
                             "a",
                             2, 1),
              "");
    // Start plus count would overflow a signed 64-bit integer here, so the end can't be found by
    // simply adding them.
    EXPECT_EQ(Utils::utf8sub("abc", INT64_MAX, INT64_MAX), "");
    EXPECT_EQ(Utils::utf8sub("abc", 2, INT64_MAX), "bc");
}

TEST(UtilsUtf8Test, CharactersCutOneByOneRebuildEveryShortText) {
    // Every text of up to two bytes, and a few lead bytes before ASCII: cutting character
    // i for i = 1 .. utf8len rebuilds the text, and nothing is left after the last one.
    std::vector<std::string> texts;
    // That makes 256 single bytes, 256 texts with "xyz" behind and 65536 pairs. The four-byte
    // texts also cover leads that announce five or six bytes and so run past the end.
    for (int first = 0; first < 256; ++first) {
        texts.emplace_back(1, static_cast<char>(first));
        texts.push_back(std::string(1, static_cast<char>(first)) + "xyz");
        for (int second = 0; second < 256; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    for (const std::string& text : texts) {
        const auto length = static_cast<std::int64_t>(Utils::utf8len(text));
        std::string rebuilt;
        for (std::int64_t index = 1; index <= length; ++index) {
            const std::string piece = Utils::utf8sub(text, index, 1);
            // An empty piece would mean that utf8len counts more characters than utf8sub can
            // deliver.
            ASSERT_FALSE(piece.empty());
            rebuilt += piece;
        }
        ASSERT_EQ(rebuilt, text);
        ASSERT_EQ(Utils::utf8sub(text, length + 1, 1), "");
        ASSERT_EQ(Utils::utf8sub(text, 1, length), text);
    }
}

// Values compare by content and keep the order of their first appearance. 1 and 1.0 are equal, but
// "1", true and 1 are three values, as are false, null and 0. Input that is neither a list nor a
// map gives an empty list, not an error.
TEST(UtilsDataTest, TableUniqueKeepsTheFirstOfEachValue) {
    struct Case {
        Value input;
        Value expected;
    };
    // In these braces a list of pairs that start with text, such as {{"k", 1}}, builds an object,
    // while {1, 2} stays a list.
    const std::vector<Case> cases = {
        {{3, 1, 3, 2, 1}, {3, 1, 2}},
        {{1, 1.0, "1", true, 1}, {1, "1", true}},
        {{false, false, nullptr, nullptr, 0}, {false, nullptr, 0}},
        {{"b", "a", "b"}, {"b", "a"}},
        {{{{"k", 1}}, {{"k", 1}}, {{"k", 2}}, {1, 2}, {1, 2}}, {{{"k", 1}}, {{"k", 2}}, {1, 2}}},
        {{{"x", 2}, {"y", 1}, {"z", 2}}, {2, 1}},  // a map: its values in key order
        {Value::array(), Value::array()},
        {"not a list", Value::array()},
        {42, Value::array()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::table_unique(c.input), c.expected) << c.input.dump();
    }
}

// NaN is unequal to itself, so plain comparison would keep both. -0.0 equals 0 and the first of
// them stays, which leaves three of the five values.
TEST(UtilsDataTest, TableUniqueTreatsEveryNaNAsOneValue) {
    const Value input = {std::nan(""), 1, std::nan(""), -0.0, 0};
    const Value unique = Utils::table_unique(input);
    ASSERT_EQ(unique.size(), 3u);
    EXPECT_TRUE(std::isnan(unique[0].get<double>()));
    EXPECT_EQ(unique[1], 1);
    EXPECT_EQ(unique[2], 0);
}

TEST(UtilsDataTest, DeepcopyOfAValueSharesNothing) {
    const Value original = {{"list", {1, {{"deep", "x"}}}}, {"n", 2}};
    Value copy = Utils::deepcopy(original);
    EXPECT_EQ(copy, original);
    // The change is made two levels down, where a shallow copy of the containers would still share
    // the inner object.
    copy["list"][1]["deep"] = "changed";
    EXPECT_EQ(original["list"][1]["deep"], "x");
    EXPECT_EQ(Utils::deepcopy(Value("text")), "text");
}

TEST(UtilsDataTest, DeepcopyOfSharedRecordsMakesNewRecordsAndKeepsTheirSharing) {
    const SharedValue shared = std::make_shared<Value>(Value{{"score", 1}});
    const SharedValue other = std::make_shared<Value>(Value{{"score", 2}});

    // Comparing the pointers shows a new record; comparing what they point to shows equal content.
    const SharedValue single = Utils::deepcopy(shared);
    ASSERT_NE(single, nullptr);
    EXPECT_NE(single, shared);
    EXPECT_EQ(*single, *shared);
    EXPECT_EQ(Utils::deepcopy(SharedValue()), nullptr);

    // The first and third entries point to one record, and their copies must again point to one
    // record, only a new one. Copying entry by entry would give two, and the write through list[0]
    // wouldn't show in list[2]. A null entry stays null.
    const auto list = Utils::deepcopy(std::vector<SharedValue>{shared, other, shared, nullptr});
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], list[2]);
    EXPECT_NE(list[0], shared);
    EXPECT_NE(list[1], other);
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(list[3], nullptr);
    (*list[0])["score"] = 9;
    EXPECT_EQ((*shared)["score"], 1);
    EXPECT_EQ((*list[2])["score"], 9);

    // Sharing is kept across keys too: "a" and "b" get the same new record, "c" another one.
    const auto map = Utils::deepcopy(
        std::map<std::string, SharedValue>{{"a", shared}, {"b", shared}, {"c", other}});
    EXPECT_EQ(map.at("a"), map.at("b"));
    EXPECT_NE(map.at("a"), shared);
    EXPECT_NE(map.at("a"), map.at("c"));
    EXPECT_EQ(*map.at("c"), *other);
}

TEST(UtilsGeometryTest, DistanceAndDegree) {
    using engine::Vec2;
    EXPECT_DOUBLE_EQ(Utils::getDistance(Vec2(3, 4), Vec2(0, 0)), 5);
    EXPECT_DOUBLE_EQ(Utils::getDistance(Vec2(-1, -1), Vec2(2, 3)), 5);
    EXPECT_DOUBLE_EQ(Utils::getDistance(Vec2(7, 7), Vec2(7, 7)), 0);

    struct Case {
        Vec2 first;
        Vec2 second;
        double degrees;
    };
    // The angle is that of the first point seen from the second, so (0, 0) against (1, 1) has the
    // direction (-1, -1) and gives -135, not 45.
    const std::vector<Case> cases = {
        {{0, 1}, {0, 0}, 90},   {{-1, 0}, {0, 0}, 180}, {{1, 0}, {0, 0}, 0},
        {{0, -1}, {0, 0}, -90}, {{5, 5}, {4, 4}, 45},   {{0, 0}, {1, 1}, -135},
    };
    for (const Case& c : cases) {
        // The tolerance leaves room for the shortened PI, which makes a half turn about
        // 180.000003.
        EXPECT_NEAR(Utils::getDegree(c.first, c.second), c.degrees, 1e-4);
    }
    // PI is cut at seven decimals, so a half turn comes out a little above 180.
    EXPECT_GT(Utils::getDegree(Vec2(-1, 0), Vec2(0, 0)), 180.0);
}

// A texture is listed when it takes more than 5120 KB and its quoted name holds a slash:
// "edge.png" sits exactly on the limit and "noslash.png" has no slash, so both are left out. The
// name is what follows the last slash, and the size in megabytes is KB / 1024 with two decimals,
// so 5121 gives "5.00".
TEST(UtilsTextureInfoTest, ParsesTheInformationText) {
    const std::string info =
        "\"/res/a/big.png\" rc=1 id=1 1024 x 2048 @ 32 bpp => 8192 KB\n"
        "\"/res/edge.png\" rc=0 id=2 1024 x 1280 @ 32 bpp => 5120 KB\n"
        "\"/res/over.png\" rc=0 id=3 256 x 5121 @ 32 bpp => 5121 KB\n"
        "\"render/target\" rc=0 id=4 2048 x 2048 @ 32 bpp => 16384 KB\n"
        "\"noslash.png\" rc=0 id=5 2048 x 2048 @ 32 bpp => 16384 KB\n"
        "\"/res/small.png\" rc=0 id=6 8 x 8 @ 32 bpp => 0 KB\n"
        "6 textures, 51.00 MB\n";
    const Value report = Utils::parseCachedTextureInfo(info);
    ASSERT_TRUE(report["cocos_message"].get<std::string>().starts_with("@"));
    // The '@' in front isn't JSON and has to be cut off before parsing. Comparing parsed values
    // keeps the check independent of key order.
    const Value list = Value::parse(report["cocos_message"].get<std::string>().substr(1));
    EXPECT_EQ(list, Value::parse(R"([
        {"name": "big.png", "size": "1024 x 2048", "ram": "8.00"},
        {"name": "over.png", "size": "256 x 5121", "ram": "5.00"},
        {"name": "target", "size": "2048 x 2048", "ram": "16.00"}])"));
    EXPECT_EQ(report["cocos_texture_number"], "6");
    EXPECT_EQ(report["cocos_texture_ram"], "51.00");
    EXPECT_EQ(report.size(), 3u);
}

// Lines count only when they end in a line break, and each one sets both figures anew, so a
// texture line after the summary turns them into "nil". With no complete line at all they keep
// their starting values, an empty text and "0". A texture line without a full size still gives an
// entry, just without that key: 9000 KB becomes "8.79".
TEST(UtilsTextureInfoTest, FiguresComeFromTheLastCompleteLine) {
    struct Case {
        std::string info;
        std::string message;
        std::string number;
        std::string ram;
    };
    const std::vector<Case> cases = {
        {"", "@{}", "", "0"},
        {"3 textures, 3.38 MB", "@{}", "", "0"},  // no line break: not read
        {"0 textures, 0.00 MB\n", "@{}", "0", "0.00"},
        {"2 textures, 12 MB\n", "@{}", "2", "12"},
        {"2 textures, 7 MB\n", "@{}", "2", "nil"},  // one digit is no figure
        {"4 textures, 1.5.25 MB\n", "@{}", "4", "5.25"},
        {"5 textures, 9.99 MB\nrest without break 1 textures", "@{}", "5", "9.99"},
        {"5 textures, 9.99 MB\n\"/x.png\" 1 x 1 => 1 KB\n", "@{}", "nil", "nil"},
        {"\"/a/b/\" 9 x 9 => 9000 KB\n", R"(@[{"name":"","ram":"8.79","size":"9 x 9"}])", "nil",
         "nil"},
        {"\"/a.png\" 9 x => 9000 KB\n", R"(@[{"name":"a.png","ram":"8.79"}])", "nil", "nil"},
        {"\"/a.png\" no kilobytes\n", "@{}", "nil", "nil"},
    };
    for (const Case& c : cases) {
        const Value report = Utils::parseCachedTextureInfo(c.info);
        EXPECT_EQ(report["cocos_message"], c.message) << c.info;
        EXPECT_EQ(report["cocos_texture_number"], c.number) << c.info;
        EXPECT_EQ(report["cocos_texture_ram"], c.ram) << c.info;
    }
}

// 400 nines exceed the largest double, about 1.8e308, so the figure becomes infinite and is
// written as "inf" instead of failing.
TEST(UtilsTextureInfoTest, HugeKilobyteFiguresKeepAllTheirDigits) {
    const Value infinite =
        Utils::parseCachedTextureInfo("\"/a.png\" " + std::string(400, '9') + " KB\n");
    EXPECT_EQ(infinite["cocos_message"], R"(@[{"name":"a.png","ram":"inf"}])");

    // 2048 followed by 120 zeros kilobytes: about 2e120 megabytes, 121 digits and ".00".
    const Value large =
        Utils::parseCachedTextureInfo("\"/a.png\" 2048" + std::string(120, '0') + " KB\n");
    const Value list = Value::parse(large["cocos_message"].get<std::string>().substr(1));
    const std::string ram = list.at(0).at("ram");
    // The 121 digits plus ".00" make 124 characters, so a short fixed buffer would cut the figure.
    EXPECT_EQ(ram.size(), 124u) << ram;
    EXPECT_TRUE(ram.ends_with(".00")) << ram;
}

// Real textures loaded through the engine's texture cache from PNG files of chosen sizes.
class CachedTextureReportTest : public ::testing::Test {
protected:
    // The cache is shared by the whole process, and a texture left by another test would change
    // the count and the total.
    void SetUp() override { engine::TextureCache::destroyInstance(); }
    void TearDown() override { engine::TextureCache::destroyInstance(); }

    // Writes a black PNG of the size and loads it through the texture cache.
    void load(const std::string& name, int width, int height) {
        engine::Image image;
        ASSERT_TRUE(image.initWithSize(width, height, engine::Color4B::BLACK));
        // The name is appended directly, so folder() has to end in a slash for the report to show
        // just the file name.
        const std::string path = folder.folder() + name;
        ASSERT_TRUE(image.saveToPNG(path));
        ASSERT_NE(engine::TextureCache::getInstance()->addImage(path), nullptr);
    }

    // Each test runs on a new fixture object and so gets a folder of its own.
    testsupport::TempDir folder;
};

// At four bytes a pixel, 1024 x 1280 is exactly 5120 KB and stays off the list, while 256 x 5121
// is one KB more and appears. The figures still cover all three textures: 5120 + 5121 + 1 = 10242
// KB, or 10.00 MB.
TEST_F(CachedTextureReportTest, ListsOnlyTexturesAboveFiveMegabytes) {
    load("exact.png", 1024, 1280);  // 5120 KB
    load("over.png", 256, 5121);    // 5121 KB
    load("small.png", 16, 16);
    const Value report = Utils::getCachedTextureInfo();
    EXPECT_EQ(report["cocos_message"],
              R"(@[{"name":"over.png","ram":"5.00","size":"256 x 5121"}])");
    EXPECT_EQ(report["cocos_texture_number"], "3");
    EXPECT_EQ(report["cocos_texture_ram"], "10.00");
}

// An empty cache still yields a summary line, so the figures are "0" and "0.00" and not the
// starting values that an empty text leaves.
TEST_F(CachedTextureReportTest, AnEmptyCacheGivesAnEmptyList) {
    const Value report = Utils::getCachedTextureInfo();
    EXPECT_EQ(report["cocos_message"], "@{}");
    EXPECT_EQ(report["cocos_texture_number"], "0");
    EXPECT_EQ(report["cocos_texture_ram"], "0.00");
}

}  // namespace
