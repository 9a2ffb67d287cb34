// Textures (premultiplied storage, memory size, origin) and the texture cache: one
// texture per file, keys through the path resolver, removal, and the information text.
#include <gtest/gtest.h>

#include <regex>

#include "engine/FrameBuffer.h"
#include "engine/MediaPaths.h"
#include "engine/TextureCache.h"
#include "media_test_util.h"

namespace {

using engine::Color4B;
using engine::Image;
using engine::Texture2D;
using engine::TextureCache;

// Premultiplying scales each colour channel by alpha / 255 and rounds to nearest, while getPixel
// divides it back out. The round trip can therefore lose a step: 200 at alpha 128 is stored as 100
// and comes back as 199, while 100 and 50 survive.
TEST(Texture2DTest, KeepsPremultipliedPixelsAndReportsItsSizes) {
    Image image = media_test::solidImage(3, 2, Color4B(200, 100, 50, 128));
    image.setPixel(2, 1, Color4B(255, 255, 255, 0));
    const auto texture = Texture2D::createWithImage(image, "/assets/a.png");
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    // Four bytes a pixel with no row padding: 3 * 2 * 4 = 24.
    EXPECT_EQ(texture->getMemorySize(), 3u * 2u * 4u);
    EXPECT_EQ(texture->getBitsPerPixel(), 32);
    EXPECT_EQ(texture->getPath(), "/assets/a.png");
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getPixels()[0], engine::packPixel(100, 50, 25, 128));
    // Index 5 is row 1 * width 3 + column 2, the white pixel with alpha 0. Scaling by zero alpha
    // clears its colour as well, so the whole packed value is 0.
    EXPECT_EQ(texture->getPixels()[5], 0u);
    EXPECT_EQ(texture->getPixel(0, 0), Color4B(199, 100, 50, 128));
    // (5, 5) lies outside the 3 x 2 texture; such a read gives transparent.
    EXPECT_EQ(texture->getPixel(5, 5), Color4B::TRANSPARENT);
    EXPECT_EQ(texture->toImage().getPixel(2, 1), Color4B::TRANSPARENT);
}

// Checks the conversion of a whole image against premultipliedPixel, the conversion of one pixel,
// so both must round alike for every pair of channel and alpha.
TEST(Texture2DTest, EveryChannelOverEveryAlphaPremultipliesAsOnePixelDoes) {
    // Column c, row a: channels c, 255 - c and c / 2 under alpha a; the odd width leaves a
    // last pixel of each run of two on its own.
    Image image;
    image.initWithSize(257, 256);
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 257; ++c) {
            // Column 256 wraps to channel 0, which gives the extra column a valid colour.
            const auto channel = static_cast<std::uint8_t>(c % 256);
            image.setPixel(
                c, a,
                Color4B(channel, static_cast<std::uint8_t>(255 - channel),
                        static_cast<std::uint8_t>(channel / 2), static_cast<std::uint8_t>(a)));
        }
    }
    const auto texture = Texture2D::createWithImage(image);
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 257; ++c) {
            // ASSERT stops at the first mismatch, which keeps a broken conversion from reporting
            // up to 65,792 pixels.
            ASSERT_EQ(texture->getPixels()[static_cast<std::size_t>(a) * 257 + c],
                      engine::premultipliedPixel(image.getPixel(c, a)))
                << "channel " << c << ", alpha " << a;
        }
    }
}

TEST(Texture2DTest, OneTranslucentPixelAmongOpaqueOrClearOnesIsStillPremultiplied) {
    // Runs of opaque or clear pixels are taken whole; one pixel of another alpha at any
    // place in such a run must still be scaled.
    for (const std::uint8_t runAlpha : {std::uint8_t{0}, std::uint8_t{255}}) {
        // The odd values sit right beside the run values (1 next to 0, 254 next to 255) as well as
        // in the middle, so a check for opaque or clear that is off by one shows up.
        for (const std::uint8_t oddAlpha :
             {std::uint8_t{1}, std::uint8_t{128}, std::uint8_t{254}}) {
            for (int place = 0; place < 8; ++place) {
                Image image;
                image.initWithSize(8, 1, Color4B(200, 100, 50, runAlpha));
                // The colour differs from the run's in every channel, so a pixel written to the
                // wrong place is noticed too.
                image.setPixel(place, 0, Color4B(201, 99, 3, oddAlpha));
                const auto texture = Texture2D::createWithImage(image);
                for (int x = 0; x < 8; ++x) {
                    // All eight pixels are compared, not just the odd one, because its neighbours
                    // must keep their own alpha. The message widens the alphas to int, since a
                    // uint8_t would print as a character.
                    ASSERT_EQ(texture->getPixels()[static_cast<std::size_t>(x)],
                              engine::premultipliedPixel(image.getPixel(x, 0)))
                        << "run alpha " << int{runAlpha} << ", odd alpha " << int{oddAlpha}
                        << " at " << place << ", pixel " << x;
                }
            }
        }
    }
}

// Frame buffer rows count from the bottom and texture rows from the top. With height 3, buffer row
// 0 becomes texture row 3 - 1 - 0 = 2.
TEST(Texture2DTest, FrameBufferCopiesComeOutUpright) {
    engine::FrameBuffer buffer(2, 3);
    buffer.clear(Color4B::BLACK);
    buffer.rowAt(0)[1] = engine::premultipliedPixel(Color4B(255, 0, 0, 255));  // bottom right
    const auto texture = Texture2D::createWithFrameBuffer(buffer);
    EXPECT_EQ(texture->getPixel(1, 2), Color4B(255, 0, 0, 255));  // last row from the top
    EXPECT_EQ(texture->getPixel(1, 0), Color4B::BLACK);
    buffer.clear(Color4B::WHITE);
    // The same texture object takes the new contents, so those who hold it see the update without
    // fetching another one.
    texture->updateWithFrameBuffer(buffer);
    EXPECT_EQ(texture->getPixel(1, 2), Color4B::WHITE);
}

// Gives each test two image files on disk, one of them in a subfolder, and undoes the process-wide
// state afterwards: the cache instance and the path resolver.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        redPath = folder.file("red.png");
        bluePath = folder.file("sub/blue.png");
        // The subfolder has to exist before the blue image is saved into it.
        std::filesystem::create_directories(folder.file("sub"));
        ASSERT_TRUE(media_test::solidImage(4, 2, Color4B(255, 0, 0, 255)).saveToPNG(redPath));
        ASSERT_TRUE(media_test::solidImage(8, 8, Color4B(0, 0, 255, 255)).saveToPNG(bluePath));
    }
    // Both the cache and the resolver are shared by the whole process. Left in place, they would
    // carry textures and name lookups into the next test, and counts that expect an empty cache
    // would fail.
    void TearDown() override {
        TextureCache::destroyInstance();
        engine::setMediaPathResolver({});
    }

    media_test::ScratchFolder folder;
    std::string redPath;
    std::string bluePath;
};

TEST_F(TextureCacheTest, LoadsEachFileOnceAndRemembersWhereItCameFrom) {
    TextureCache* cache = TextureCache::getInstance();
    const auto red = cache->addImage(redPath);
    ASSERT_NE(red, nullptr);
    // Compares pointers, so a second texture with equal pixels would not pass.
    EXPECT_EQ(cache->addImage(redPath), red);
    EXPECT_EQ(red->getPath(), redPath);
    EXPECT_EQ(red->getPixel(3, 1), Color4B(255, 0, 0, 255));
    const auto blue = cache->addImage(bluePath);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(blue, red);
    EXPECT_EQ(cache->getTextureCount(), 2u);
    EXPECT_EQ(cache->getTextureForKey(redPath), red);
    // 32 bytes for the red texture plus 256 for the blue one; the repeated load of red adds
    // nothing.
    EXPECT_EQ(cache->getTotalMemorySize(), 4u * 2u * 4u + 8u * 8u * 4u);
}

// Covers a file that does not exist, one that cannot be decoded and an empty name. The count of 0
// shows that no null entry stays behind under any of these keys.
TEST_F(TextureCacheTest, FailedLoadsAreNotCached) {
    TextureCache* cache = TextureCache::getInstance();
    EXPECT_EQ(cache->addImage(folder.file("absent.png")), nullptr);
    EXPECT_EQ(cache->addImage(folder.write("bad.png", "garbage")), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 0u);
    EXPECT_EQ(cache->getTextureForKey(""), nullptr);
}

TEST_F(TextureCacheTest, NamesGoThroughTheResolverAndCacheByFullPath) {
    const std::string root = folder.file("");
    // Full paths pass through unchanged and other names get the root in front, so a short name and
    // its full path end in the same key.
    engine::setMediaPathResolver(
        [root](const std::string& name) { return name.starts_with("/") ? name : root + name; });
    TextureCache* cache = TextureCache::getInstance();
    const auto blue = cache->addImage("sub/blue.png");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->getPath(), bluePath);
    EXPECT_EQ(cache->addImage(bluePath), blue);
    EXPECT_EQ(cache->getTextureForKey("sub/blue.png"), blue);
    EXPECT_EQ(cache->getTextureCount(), 1u);

    engine::setMediaPathResolver([](const std::string&) { return std::string(); });
    EXPECT_EQ(cache->addImage("sub/red.png"), nullptr);
}

TEST_F(TextureCacheTest, RemovalByTextureByKeyAllAndUnused) {
    TextureCache* cache = TextureCache::getInstance();
    // The variables red and made keep their textures in use; the result for blue is dropped on
    // purpose, which makes it the one unused texture.
    auto red = cache->addImage(redPath);
    cache->addImage(bluePath);
    const auto made =
        cache->addImage(media_test::solidImage(2, 2, Color4B::WHITE), "render/target");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cache->getTextureForKey("render/target"), made);
    // An image without pixels is refused and leaves no entry, which the count of 2 below relies
    // on.
    EXPECT_EQ(cache->addImage(Image(), "empty"), nullptr);

    cache->removeUnusedTextures();  // the blue texture has no holder outside the cache
    EXPECT_EQ(cache->getTextureForKey(bluePath), nullptr);
    EXPECT_EQ(cache->getTextureCount(), 2u);

    cache->removeTexture(red);
    EXPECT_EQ(cache->getTextureForKey(redPath), nullptr);
    EXPECT_EQ(red->getPixelsWide(), 4);  // holders keep their texture
    cache->removeTextureForKey("render/target");
    EXPECT_EQ(cache->getTextureCount(), 0u);

    cache->addImage(redPath);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // The variable red still holds the first texture, so its address cannot be reused and a
    // differing pointer proves a new load.
    EXPECT_NE(cache->addImage(redPath), red);  // loaded again
}

// Lines are ordered by key, while ids follow the order of loading: red is loaded first and has id
// 1, yet it is listed third. The rc value counts holders outside the cache, so only red, kept in a
// variable, shows 1.
TEST_F(TextureCacheTest, InfoTextListsEveryTextureThenTheSummary) {
    TextureCache* cache = TextureCache::getInstance();
    EXPECT_EQ(cache->getCachedTextureInfo(), "0 textures, 0.00 MB\n");
    const auto red = cache->addImage(redPath);
    cache->addImage(media_test::solidImage(1280, 1024, Color4B::WHITE), "/big/exact.png");
    cache->addImage(media_test::solidImage(5121, 256, Color4B::WHITE), "/big/over.png");
    cache->addImage(media_test::solidImage(16, 16, Color4B::WHITE), "no-slash-key");
    // Sizes are in units of 1024 bytes: 1280 * 1024 * 4 / 1024 = 5120, and red's 32 bytes show as
    // 0. The sum of 10,487,840 bytes is 10.002 MB, printed as 10.00. The place of redPath assumes
    // a folder path that sorts after "/big/over.png" and before "no-slash-key".
    const std::string expected =
        "\"/big/exact.png\" rc=0 id=2 1280 x 1024 @ 32 bpp => 5120 KB\n"
        "\"/big/over.png\" rc=0 id=3 5121 x 256 @ 32 bpp => 5121 KB\n"
        "\"" +
        redPath +
        "\" rc=1 id=1 4 x 2 @ 32 bpp => 0 KB\n"
        "\"no-slash-key\" rc=0 id=4 16 x 16 @ 32 bpp => 1 KB\n"
        "4 textures, 10.00 MB\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

TEST_F(TextureCacheTest, InfoLinesMatchTheLayoutTheTelemetryParserReads) {
    TextureCache* cache = TextureCache::getInstance();
    cache->addImage(media_test::solidImage(1280, 1024, Color4B::WHITE), "/big/exact.png");
    cache->addImage(media_test::solidImage(5121, 256, Color4B::WHITE), "/big/over.png");
    cache->addImage(media_test::solidImage(2, 2, Color4B::WHITE), "/odd\"name\nx.png");
    // Groups: the name after the last slash, the dimensions, and the size in KB. The key may hold
    // neither quotes nor line breaks. The raw string needs its own delimiter because the pattern
    // itself contains a parenthesis followed by a quote.
    const std::regex textureLine(
        R"re("[^"\n]*/([^"/\n]*)" rc=\d+ id=\d+ (\d+ x \d+) @ 32 bpp => (\d+) KB)re");
    const std::regex summaryLine(R"re((\d+) textures, (\d+\.\d+) MB)re");
    std::vector<std::string> lines;
    std::string info = cache->getCachedTextureInfo();
    // The loop below depends on this final line break. Without it, find would return npos, end + 1
    // would wrap to 0 and the loop would start over without end.
    ASSERT_EQ(info.back(), '\n');
    for (std::size_t start = 0; start < info.size();) {
        const std::size_t end = info.find('\n', start);
        lines.push_back(info.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    // The match refers to characters inside the matched string, so lines must stay unchanged while
    // its groups are read.
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[0], match, textureLine)) << lines[0];
    EXPECT_EQ(match[1], "exact.png");
    EXPECT_EQ(match[2], "1280 x 1024");
    EXPECT_EQ(match[3], "5120");
    ASSERT_TRUE(std::regex_match(lines[1], match, textureLine)) << lines[1];
    EXPECT_EQ(match[3], "5121");
    // The quote and the line break in the key each become a question mark, which keeps the entry
    // on one line with only its two enclosing quotes.
    EXPECT_EQ(lines[2], "\"/odd?name?x.png\" rc=0 id=3 2 x 2 @ 32 bpp => 0 KB");
    ASSERT_TRUE(std::regex_match(lines[3], match, summaryLine)) << lines[3];
    EXPECT_EQ(match[1], "3");
    EXPECT_EQ(match[2], "10.00");
}

}  // namespace
