// The sprite-frame cache: the four atlas list formats, texture lookup next to the list,
// all-or-nothing loading of bad lists, and frame removal.
#include <gtest/gtest.h>

#include "engine/MediaPaths.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "media_test_util.h"

namespace {

using engine::Rect;
using engine::Size;
using engine::SpriteFrameCache;
using engine::TextureCache;
using engine::Vec2;

// The trailing slash matters: the tests append bare file names to this string, and one of them
// also uses it as the root of a path resolver.
const std::string kAtlasFolder = std::string(PLAYDOCK_TEST_DATA_DIR) + "/atlas/";

// The frame cache and the texture cache are process-wide singletons, so the tests stay independent
// only because each one ends by destroying both. Exact counts such as one texture after four loads
// depend on that clean start.
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    // The resolver is reset along with the caches, since one test installs its own and every later
    // file lookup would otherwise go through it.
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        TextureCache::destroyInstance();
        engine::setMediaPathResolver({});
    }

    // GoogleTest builds a new fixture object per test, so this initializer runs again after the
    // previous TearDown and picks up a new instance. A test that destroyed the cache halfway would
    // leave this pointer dangling.
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
};

// What a frame of the fixture atlas must hold.
struct ExpectedFrame {
    const char* name;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size originalSize;
};

// One table of expected frames is checked against four list files, so a format that reads a field
// differently fails on that field. The count is compared with the table too, which catches a frame
// too many as well as one missing.
TEST_F(SpriteFrameCacheTest, EveryFormatGivesTheSameFrames) {
    const ExpectedFrame red{"red.png", Rect(0, 0, 8, 8), false, Vec2(0, 0), Size(8, 8)};
    // Green is a 6 x 4 picture trimmed from 8 x 6. Its offset runs from the centre of the original
    // to the centre of the picture with y up: (4, 3) + (1, -1) = (5, 2), so the picture fills x 2
    // to 8 and y 0 to 4 of the original box.
    const ExpectedFrame green{"green.png", Rect(8, 0, 6, 4), false, Vec2(1, -1), Size(8, 6)};
    // A rotated frame keeps its unturned size in the rectangle: 8 x 4 here, although it takes up 4
    // x 8 pixels of the atlas. The upright entry below describes that same atlas area as it lies.
    const ExpectedFrame blueRotated{"blue.png", Rect(16, 0, 8, 4), true, Vec2(), Size(8, 4)};
    const ExpectedFrame blueUpright{"blue.png", Rect(16, 0, 4, 8), false, Vec2(), Size(4, 8)};
    // Lime repeats the values of green under a second name, so the format 3 list must yield three
    // names from two different atlas areas.
    const ExpectedFrame lime{"lime.png", Rect(8, 0, 6, 4), false, Vec2(1, -1), Size(8, 6)};
    const std::vector<std::pair<const char*, std::vector<ExpectedFrame>>> files = {
        {"atlas.plist", {red, green}},
        {"format1.plist", {red, green, blueUpright}},
        {"format2.plist", {red, green, blueRotated}},
        {"format3.plist", {green, lime, blueRotated}},
    };
    for (const auto& [file, frames] : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(cache->addSpriteFramesWithFile(kAtlasFolder + file));
        EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(kAtlasFolder + file));
        EXPECT_EQ(cache->getSpriteFrameCount(), frames.size());
        for (const ExpectedFrame& expected : frames) {
            SCOPED_TRACE(expected.name);
            const auto frame = cache->getSpriteFrameByName(expected.name);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->getRect(), expected.rect);
            EXPECT_EQ(frame->isRotated(), expected.rotated);
            EXPECT_EQ(frame->getOffset(), expected.offset);
            EXPECT_EQ(frame->getOriginalSize(), expected.originalSize);
            ASSERT_NE(frame->getTexture(), nullptr);
            EXPECT_EQ(frame->getTexture()->getPath(), kAtlasFolder + "atlas.png");
        }
        // Frames must go before the next list is loaded: a name already in the cache keeps its old
        // frame, so the next round would check the frames of this format again.
        cache->removeSpriteFramesFromFile(kAtlasFolder + file);
        EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(kAtlasFolder + file));
    }
    // All four lists use the same picture, which is therefore cached once. It also outlives the
    // removal of the frames, as the frame count is already zero here.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 1u);
}

TEST_F(SpriteFrameCacheTest, TheTextureIsFoundNextToTheListOrWhereTheCallerSays) {
    media_test::ScratchFolder folder;
    // The subfolder has to exist first, because copy_file does not create parent directories.
    std::filesystem::create_directories(folder.file("lists"));
    // The list is renamed but its picture is not, so the texture can only be found through the
    // name written inside the list, not by changing the extension of the list file.
    std::filesystem::copy_file(kAtlasFolder + "format2.plist", folder.file("lists/sheet.plist"));
    std::filesystem::copy_file(kAtlasFolder + "atlas.png", folder.file("lists/atlas.png"));
    std::filesystem::copy_file(kAtlasFolder + "atlas.png", folder.file("other.png"));
    ASSERT_TRUE(cache->addSpriteFramesWithFile(folder.file("lists/sheet.plist")));
    EXPECT_EQ(cache->getSpriteFrameByName("red.png")->getTexture()->getPath(),
              folder.file("lists/atlas.png"));
    // Without this the second load would prove nothing: the list would count as loaded and red.png
    // would keep its first texture.
    cache->removeSpriteFrames();

    // The picture named in the list still lies beside it, so this shows that the caller's choice
    // wins over it.
    ASSERT_TRUE(
        cache->addSpriteFramesWithFile(folder.file("lists/sheet.plist"), folder.file("other.png")));
    EXPECT_EQ(cache->getSpriteFrameByName("red.png")->getTexture()->getPath(),
              folder.file("other.png"));
}

TEST_F(SpriteFrameCacheTest, RelativeNamesResolveAndALoadedFileIsNotReadAgain) {
    const std::string root = kAtlasFolder;
    // Names that are already full paths pass through unchanged, so a path built from a resolved
    // one does not get the root put in front twice.
    engine::setMediaPathResolver(
        [root](const std::string& name) { return name.starts_with("/") ? name : root + name; });
    ASSERT_TRUE(cache->addSpriteFramesWithFile("format2.plist"));
    const auto red = cache->getSpriteFrameByName("red.png");
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("format2.plist"));
    // Loading a loaded list again reports success, and the same frame object coming back shows
    // that nothing was replaced.
    EXPECT_TRUE(cache->addSpriteFramesWithFile("format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("red.png"), red);
    ASSERT_TRUE(cache->addSpriteFramesWithFile("format1.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("red.png"), red) << "a cached name keeps its frame";
    // The first list holds blue rotated and the second holds it upright, so a rotated blue means
    // the frame of the first list was kept.
    EXPECT_TRUE(cache->getSpriteFrameByName("blue.png")->isRotated());
}

TEST_F(SpriteFrameCacheTest, MissingListOrTextureAddsNothing) {
    media_test::ScratchFolder folder;
    std::string text = media_test::readFile(kAtlasFolder + "format2.plist");
    // 26 is the length of the searched text: 8 for the opening tag, 9 for the name and 9 for the
    // closing tag. If the list stopped containing that text, find would return npos and replace
    // would throw, so the test cannot pass by accident.
    text.replace(text.find("<string>atlas.png</string>"), 26, "<string>missing.png</string>");
    const std::string list = folder.write("sheet.plist", text);
    EXPECT_FALSE(cache->addSpriteFramesWithFile(list));
    EXPECT_FALSE(cache->addSpriteFramesWithFile(folder.file("absent.plist")));
    EXPECT_FALSE(cache->addSpriteFramesWithFile(""));
    // A texture path given by the caller has no fallback: the load fails even though the picture
    // named in the list exists beside it.
    EXPECT_FALSE(
        cache->addSpriteFramesWithFile(kAtlasFolder + "format2.plist", folder.file("absent.png")));
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(list));
    // A failed load leaves no entry in the texture cache either.
    EXPECT_EQ(TextureCache::getInstance()->getTextureCount(), 0u);
}

// A format 2 list with one frame whose dictionary body is given.
std::string listWithFrame(const std::string& frameBody, const std::string& format = "2") {
    // The sound frame good.png stands before bad.png, so a loader that stored frames while still
    // parsing would leave it behind when the second one fails. The body is pasted in as raw
    // markup, which lets a case put any element there.
    return "<plist><dict><key>frames</key><dict>"
           "<key>good.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>"
           "<key>bad.png</key><dict>" +
           frameBody + "</dict></dict><key>metadata</key><dict><key>format</key><integer>" +
           format + "</integer></dict></dict></plist>";
}

// A list that is nothing but arrays inside arrays.
std::string nestedArrays(int depth) {
    // Opening and closing tags balance, so the text is well-formed at every depth and only the
    // nesting grows.
    std::string text = "<plist>";
    for (int i = 0; i < depth; ++i) {
        text += "<array>";
    }
    for (int i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text + "</plist>";
}

TEST_F(SpriteFrameCacheTest, MalformedListsAddNoFrameAtAll) {
    // The texture is made in memory and handed over directly, so no file lookup can cause a
    // failure. Its 32 x 16 size is what the bounds cases are measured against: x 30 plus width 4
    // ends at 34, and a 20 x 4 frame that fits upright needs 20 rows once rotated.
    const auto texture =
        engine::Texture2D::createWithImage(media_test::solidImage(32, 16, engine::Color4B::WHITE));
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not xml", "{{0,0},{1,1}}"},
        {"unclosed", "<plist><dict><key>frames</key><dict>"},
        {"not a dictionary", "<plist><array/></plist>"},
        {"no frames", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
        {"frames not a dictionary",
         "<plist><dict><key>frames</key><string>x</string></dict></plist>"},
        {"key without value", "<plist><dict><key>frames</key></dict></plist>"},
        {"unknown element", listWithFrame("<key>frame</key><blob>1</blob>")},
        {"unknown format", listWithFrame("<key>frame</key><string>{{0,0},{1,1}}</string>", "7")},
        {"missing rectangle", listWithFrame("<key>offset</key><string>{0,0}</string>")},
        {"rectangle with three numbers",
         listWithFrame("<key>frame</key><string>{{0,0},{1}}</string>")},
        {"rectangle with five numbers",
         listWithFrame("<key>frame</key><string>{{0,0},{1,1,1}}</string>")},
        {"rectangle not numbers", listWithFrame("<key>frame</key><string>{{a,0},{1,1}}</string>")},
        {"infinite number", listWithFrame("<key>frame</key><string>{{inf,0},{1,1}}</string>")},
        {"rectangle as a number", listWithFrame("<key>frame</key><integer>4</integer>")},
        {"bad offset", listWithFrame("<key>frame</key><string>{{0,0},{1,1}}</string><key>offset</"
                                     "key><string>{0}</string>")},
        {"bad rotation flag", listWithFrame("<key>frame</key><string>{{0,0},{1,1}}</"
                                            "string><key>rotated</key><string>yes</string>")},
        {"outside the texture", listWithFrame("<key>frame</key><string>{{30,0},{4,4}}</string>")},
        {"rotated outside the texture",
         listWithFrame("<key>frame</key><string>{{0,0},{20,4}}</string><key>rotated</key><true/>")},
        {"negative origin", listWithFrame("<key>frame</key><string>{{-1,0},{4,4}}</string>")},
        {"negative size", listWithFrame("<key>frame</key><string>{{4,4},{-2,4}}</string>")},
        {"format 0 without width",
         listWithFrame("<key>x</key><integer>0</integer><key>y</key><integer>0</"
                       "integer><key>height</key><integer>1</integer>",
                       "0")},
        {"format 0 bad integer",
         listWithFrame(
             "<key>x</key><integer>1.5</integer><key>y</key><integer>0</integer><key>width</"
             "key><integer>1</integer><key>height</key><integer>1</integer>",
             "0")},
        {"bad aliases",
         "<plist><dict><key>frames</key><dict><key>a.png</key><dict><key>textureRect</"
         "key><string>{{0,0},{1,1}}</string><key>aliases</key><array><integer>1</integer></array></"
         "dict></dict><key>metadata</key><dict><key>format</key><integer>3</integer></dict></"
         "dict></plist>"},
        {"deep nesting", nestedArrays(200)},
    };
    // Each case uses the same list name, so a failed load must not register it.
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(cache->addSpriteFramesWithData(text, texture, "list"));
        EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
        EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("list"));
    }
    // The accepted counterpart of the bounds cases: 30 + 2 = 32 and 14 + 2 = 16 touch the texture
    // edges exactly. It also shows that the earlier failures do not block the list name. The count
    // of 2 is this frame plus good.png.
    EXPECT_TRUE(cache->addSpriteFramesWithData(
        listWithFrame("<key>frame</key><string>{{30,14},{2,2}}</string>"), texture, "list"));
    EXPECT_EQ(cache->getSpriteFrameCount(), 2u);
}

TEST_F(SpriteFrameCacheTest, FramesCanBeAddedAndRemovedOneByOneOrWhenUnused) {
    ASSERT_TRUE(cache->addSpriteFramesWithFile(kAtlasFolder + "format2.plist"));
    // Holding this pointer is what makes the frame count as used in the next step; green has no
    // holder outside the cache and is dropped.
    const auto red = cache->getSpriteFrameByName("red.png");
    cache->removeUnusedSpriteFrames();
    EXPECT_EQ(cache->getSpriteFrameByName("red.png"), red);
    EXPECT_EQ(cache->getSpriteFrameByName("green.png"), nullptr);
    // A list stays loaded while one of its frames is still cached. Removing red, the last one,
    // clears the mark below.
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded(kAtlasFolder + "format2.plist"));
    cache->removeSpriteFrameByName("red.png");
    EXPECT_EQ(cache->getSpriteFrameCount(), 0u);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded(kAtlasFolder + "format2.plist"));
    EXPECT_EQ(cache->getSpriteFrameByName("unknown"), nullptr);

    // The removed frame is still usable, because the test shares ownership of it, and through it
    // the atlas texture is reached.
    const auto whole = engine::SpriteFrame::createWithTexture(red->getTexture());
    cache->addSpriteFrame(whole, "whole");
    EXPECT_EQ(cache->getSpriteFrameByName("whole")->getRect(), Rect(0, 0, 32, 16));
    // A null frame is ignored rather than stored under the name.
    cache->addSpriteFrame(nullptr, "none");
    EXPECT_EQ(cache->getSpriteFrameByName("none"), nullptr);
    EXPECT_EQ(engine::SpriteFrame::create(nullptr, Rect()), nullptr);
}

}  // namespace
