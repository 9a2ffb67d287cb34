// Skeleton data: names from JSON data in both skin layouts, binary headers of both
// layouts, atlas checks, and clean failures on malformed or missing files.
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/MediaPaths.h"
#include "engine/SkeletonData.h"
#include "media_test_util.h"

namespace {

using engine::SkeletonData;
using Bytes = std::vector<std::uint8_t>;

// The two pages are split by a blank line, and the second leaves out the format, filter, repeat
// and rotate lines, so loading also covers sparse entries. The page names are relative, which is
// why the fixture writes images of those names beside the atlas.
const char* const kAtlas =
    "\n"
    "hero.png\n"
    "size: 64,64\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "head\n"
    "  rotate: false\n"
    "  xy: 0, 0\n"
    "  size: 32, 32\n"
    "\n"
    "hero2.png\n"
    "size: 32,32\n"
    "arm\n"
    "  xy: 0, 0\n";

// Skeleton JSON with the skins written as an object (older exports).
const char* const kJsonSkinObject = R"({
  "skeleton": {"hash": "abc123", "spine": "3.6.53", "width": 120, "height": 200},
  "bones": [{"name": "root"}, {"name": "body", "parent": "root"}],
  "slots": [{"name": "head", "bone": "body", "attachment": "head"}],
  "skins": {"default": {"head": {"head": {"width": 32, "height": 32}}}, "gold": {}},
  "animations": {
    "idle": {"bones": {"body": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.5, "angle": 10}]}}},
    "jump": {"slots": {"head": {"color": [{"time": 0.25, "color": "ffffffff"}]}}},
    "still": {}
  }
})";

// Skeleton JSON with the skins written as a list (newer exports).
const char* const kJsonSkinList = R"({
  "skeleton": {"hash": "x", "spine": "3.8.99"},
  "bones": [{"name": "root"}],
  "slots": [],
  "skins": [{"name": "default", "attachments": {}}, {"name": "winter", "attachments": {}}],
  "animations": {"walk": {"bones": {"root": {"translate": [{"x": 1}, {"time": 0.8, "x": 5}]}}}}
})";

// GoogleTest builds a fresh fixture for each test, so the folder, atlas and page images are not
// shared between tests. The media path resolver is global instead and outlives the fixture unless
// it is cleared.
class SkeletonDataTest : public ::testing::Test {
protected:
    // Runs even when an assertion ended the test body early, so a resolver installed by one test
    // cannot redirect the file names of the next.
    void TearDown() override { engine::setMediaPathResolver({}); }

    // A fatal failure here makes GoogleTest skip the test body, so a page image that could not be
    // saved is not mistaken for a loader error.
    void SetUp() override {
        for (const char* page : {"hero.png", "hero2.png"}) {
            ASSERT_TRUE(media_test::solidImage(64, 64, engine::Color4B::WHITE)
                            .saveToPNG(folder.file(page)));
        }
    }

    // Must stay declared before `atlas`, whose initializer writes into this folder; members are
    // initialized in declaration order.
    media_test::ScratchFolder folder;
    std::string atlas = folder.write("hero.atlas", kAtlas);
};

TEST_F(SkeletonDataTest, JsonDataListsSkinsAnimationsAndAtlasPages) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> skins;
        std::vector<std::string> animations;
        std::string version;
    };
    // The first skin and first animation of each case are also used for the positive lookups
    // below, so neither list may be empty.
    const Case cases[] = {
        {"skins as an object",
         kJsonSkinObject,
         {"default", "gold"},
         {"idle", "jump", "still"},
         "3.6.53"},
        {"skins as a list", kJsonSkinList, {"default", "winter"}, {"walk"}, "3.8.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass writes its own JSON to the same file name before loading it. The scale 0.5 is
        // exact in binary, so it can be compared with EXPECT_EQ.
        const auto data =
            SkeletonData::createWithJsonFile(folder.write("hero.json", c.json), atlas, 0.5f);
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->isBinary());
        EXPECT_EQ(data->getSkinNames(), c.skins);
        EXPECT_EQ(data->getAnimationNames(), c.animations);
        EXPECT_EQ(data->getVersion(), c.version);
        EXPECT_EQ(data->getScale(), 0.5f);
        EXPECT_TRUE(data->hasSkin(c.skins[0]));
        EXPECT_TRUE(data->hasAnimation(c.animations[0]));
        EXPECT_FALSE(data->hasSkin("no such skin"));
        EXPECT_FALSE(data->hasAnimation("no such animation"));
        // An unknown animation gives an empty optional, which keeps it apart from a known one
        // without keys, such as "still" below, whose duration is 0.
        EXPECT_FALSE(data->getAnimationDuration("no such animation").has_value());
        EXPECT_EQ(data->getAtlasPath(), atlas);
        EXPECT_EQ(data->getAtlasPages(), (std::vector<std::string>{"hero.png", "hero2.png"}));
    }
    // The same object-style JSON, this time from memory and with the default scale, for the values
    // that the table does not hold.
    const auto data = SkeletonData::createWithJsonData(kJsonSkinObject, atlas);
    EXPECT_EQ(data->getBoneNames(), (std::vector<std::string>{"root", "body"}));
    EXPECT_EQ(data->getSlotNames(), (std::vector<std::string>{"head"}));
    EXPECT_EQ(data->getHash(), "abc123");
    // The duration is the time of the last key: "idle" has rotate keys at 0 and 1.5, "jump" a
    // single color key at 0.25, and "still" no keys at all.
    EXPECT_EQ(data->getAnimationDuration("idle"), 1.5f);
    EXPECT_EQ(data->getAnimationDuration("jump"), 0.25f);
    EXPECT_EQ(data->getAnimationDuration("still"), 0.0f);
}

TEST_F(SkeletonDataTest, MalformedJsonIsRejected) {
    // In order: text that does not parse, a top level that is not an object, then sections of the
    // wrong type, entries of the wrong type and entries without a name.
    const char* const cases[] = {
        "",
        "{",
        "[]",
        "\"text\"",
        R"({"skeleton": 5})",
        R"({"bones": {"root": {}}})",
        R"({"bones": [{"parent": "root"}]})",
        R"({"bones": [7]})",
        R"({"slots": "head"})",
        R"({"skins": 3})",
        R"({"skins": [{"attachments": {}}]})",
        R"({"animations": []})",
    };
    for (const char* json : cases) {
        EXPECT_EQ(SkeletonData::createWithJsonData(json, atlas), nullptr) << json;
    }
    // Every section is optional, so the cases above are refused for what they contain and not for
    // the sections they leave out.
    EXPECT_NE(SkeletonData::createWithJsonData("{}", atlas), nullptr) << "an empty skeleton";
}

// Binary data in the older layout: hash and version as strings, then `rest`.
Bytes olderBinary(const std::string& hash, const std::string& version, const Bytes& rest) {
    Bytes bytes;
    for (const std::string& text : {hash, version}) {
        // Lengths are stored plus one, so "3.8.95" with 6 characters is preceded by 7. A single
        // byte is enough only while the stored value stays below 128, as larger ones need a
        // multi-byte varint.
        bytes.push_back(static_cast<std::uint8_t>(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Binary data in the newer layout: an eight-byte hash and the version, then `rest`.
Bytes newerBinary(const Bytes& hash, const std::string& version, const Bytes& rest) {
    // The hash has no length prefix, so the caller must pass exactly eight bytes or the version
    // after it is read from the wrong place.
    Bytes bytes = hash;
    bytes.push_back(static_cast<std::uint8_t>(version.size() + 1));
    bytes.insert(bytes.end(), version.begin(), version.end());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// What follows the header of an empty skeleton: bounds (four big-endian floats), no
// extras, then empty lists of strings, bones, slots, three kinds of constraints, the
// default skin, skins, events and animations.
const Bytes kEmptyBody = {0x42, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The same in the 4.2 layout: the reference scale after the bounds, and an empty list of
// physics constraints after the other constraints.
const Bytes kEmptyBody42 = {0x42, 0xC8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x43, 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(SkeletonDataTest, BinaryHeadersAreCheckedForTheSupportedVersion) {
    const Bytes older = olderBinary("kV3ZmWyHNMQ", "3.8.95", kEmptyBody);
    const auto fromBytes = SkeletonData::createWithBinaryData(older, atlas);
    ASSERT_NE(fromBytes, nullptr);
    EXPECT_TRUE(fromBytes->isBinary());
    EXPECT_EQ(fromBytes->getHash(), "kV3ZmWyHNMQ");
    EXPECT_EQ(fromBytes->getVersion(), "3.8.95");
    EXPECT_TRUE(fromBytes->getSkinNames().empty());
    EXPECT_FALSE(fromBytes->hasSkin("default"));
    EXPECT_FALSE(fromBytes->hasAnimation("walk"));
    // This float comes right after the header, so the exact value also shows that the header was
    // read to its last byte; one byte off would give another number.
    EXPECT_EQ(fromBytes->getModel()->x, 100) << "0x42C80000 is 100";

    const Bytes hash = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    const auto newer = newerBinary(hash, "4.1.17", kEmptyBody);
    const auto fromNewer = SkeletonData::createWithBinaryData(newer, atlas);
    ASSERT_NE(fromNewer, nullptr);
    // The eight bytes are shown as lowercase hex in file order, two digits each.
    EXPECT_EQ(fromNewer->getHash(), "0123456789abcdef");
    EXPECT_EQ(fromNewer->getVersion(), "4.1.17");
    EXPECT_EQ(fromNewer->getModel()->x, 100);
    const auto unhashed =
        SkeletonData::createWithBinaryData(newerBinary(Bytes(8, 0), "4.0.64", kEmptyBody), atlas);
    ASSERT_NE(unhashed, nullptr);
    EXPECT_EQ(unhashed->getHash(), "") << "a zero hash is none";
    // Loaded at scale 2, so the bound of 100 becomes 200. The reference scale is scaled in the
    // same way.
    const auto v42 =
        SkeletonData::createWithBinaryData(newerBinary(hash, "4.2.43", kEmptyBody42), atlas, 2);
    ASSERT_NE(v42, nullptr);
    EXPECT_EQ(v42->getModel()->x, 200);
    EXPECT_EQ(v42->getModel()->referenceScale, 400) << "0x43480000 is 200, times the scale";

    struct Refused {
        Bytes bytes;
        const char* reason;
    };
    // Each reason is a part of the expected message. The 4.2.43 case uses the older 27-byte body
    // where the 4.2 layout needs 32 (four bytes of reference scale and one more list count), so
    // reading runs out. The last two cases pair a supported version with the header layout of the
    // other generation.
    const Refused refused[] = {
        {newerBinary(hash, "4.3.01", kEmptyBody42),
         "version 4.3.01 is not supported; version 3.8, 4.0, 4.1 or 4.2 binary or JSON data is"},
        {olderBinary("h", "3.7.94", kEmptyBody), "version 3.7.94 is not supported"},
        {olderBinary("h", "3.6.53", kEmptyBody), "version 3.6.53 is not supported"},
        {newerBinary(hash, "4.2.43", kEmptyBody), "ends early"},
        {olderBinary("h", "4.0.64", kEmptyBody), "4.0.64 has the older header"},
        {newerBinary(hash, "3.8.99", kEmptyBody), "3.8.99 has the newer header"},
    };
    std::string error;
    for (const Refused& c : refused) {
        // Building the string from iterators keeps the zero bytes, which a C string would cut off
        // at the first one.
        const std::string path =
            folder.write("hero.skel", std::string(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(SkeletonData::createWithBinaryFile(path, atlas, 1, &error), nullptr);
        // `error` is reused between passes, so looking for this case's own reason also catches a
        // message left over from the one before.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(SkeletonDataTest, UnreadableBinaryHeadersAreRejected) {
    Bytes truncatedString = olderBinary("hash", "3.8.95", {});
    // The full header takes 1 + 4 + 1 + 6 = 12 bytes. Cutting it to 8 leaves "3." of a version
    // whose length byte still promises six characters.
    truncatedString.resize(8);
    // The length past the end is a complete five-byte varint of 0xFFFFFFFF with one character
    // behind it, while the endless one sets the continuation bit in all twelve bytes. In the JSON
    // text, '{' is 0x7B and reads as a length of 122 characters with one byte left.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"text instead of a version", olderBinary("hash", "hello", kEmptyBody)},
        {"truncated string", truncatedString},
        {"header only", olderBinary("hash", "3.8.95", {})},
        {"length past the end", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}},
        {"endless varint", Bytes(12, 0xFF)},
        {"json text", Bytes{'{', '}'}},
        {"eight bytes only", Bytes(8, 1)},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(SkeletonData::createWithBinaryData(bytes, atlas), nullptr) << name;
    }
}

TEST_F(SkeletonDataTest, MissingFilesAndAtlasesFail) {
    const std::string json = folder.write("hero.json", kJsonSkinList);
    EXPECT_EQ(SkeletonData::createWithJsonFile(folder.file("absent.json"), atlas), nullptr);
    EXPECT_EQ(SkeletonData::createWithJsonFile(json, folder.file("absent.atlas")), nullptr);
    EXPECT_EQ(SkeletonData::createWithJsonFile(json, ""), nullptr);
    // The file exists and can be read, but holds only white space and so names no page.
    EXPECT_EQ(SkeletonData::createWithJsonFile(json, folder.write("blank.atlas", "\n  \n")),
              nullptr);
    EXPECT_EQ(SkeletonData::createWithJsonFile(json, folder.file("")), nullptr) << "a folder";
    EXPECT_EQ(SkeletonData::createWithBinaryFile(folder.file("absent.skel"), atlas), nullptr);

    const std::string root = folder.file("");
    // `root` is captured by value because the resolver stays installed until TearDown, after this
    // test's locals are gone. Names that are already absolute pass through unchanged, so the
    // folder is not put in front twice.
    engine::setMediaPathResolver(
        [root](const std::string& name) { return name.starts_with("/") ? name : root + name; });
    const auto resolved = SkeletonData::createWithJsonFile("hero.json", "hero.atlas");
    ASSERT_NE(resolved, nullptr);
    // The stored path is the resolved one, not the bare name passed in.
    EXPECT_EQ(resolved->getAtlasPath(), atlas);
}

// Files over their kind's limit are refused unread, with the size in the message.
TEST_F(SkeletonDataTest, FilesOverTheirLimitAreRefusedUnread) {
    const std::string json = folder.write("hero.json", kJsonSkinList);
    const std::string huge = folder.write("huge.skel", "");
    // One byte over 64 MiB: 64 << 20 is 67108864. Resizing extends the file without the test
    // having to build its contents in memory.
    std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    std::string error;
    EXPECT_EQ(SkeletonData::createWithBinaryFile(huge, atlas, 1, &error), nullptr);
    EXPECT_NE(error.find("holds 67108865 bytes, more than the 67108864 bytes allowed"),
              std::string::npos)
        << error;
    const std::string hugeAtlas = folder.write("huge.atlas", "");
    std::filesystem::resize_file(hugeAtlas, (std::uintmax_t{16} << 20) + 1);
    // The JSON is valid and small, so the refusal can only come from the atlas, whose limit is
    // lower: 16 << 20 is 16777216. The sizes differ from those above, so the old text in `error`
    // would not match.
    EXPECT_EQ(SkeletonData::createWithJsonFile(json, hugeAtlas, 1, &error), nullptr);
    EXPECT_NE(error.find("holds 16777217 bytes, more than the 16777216 bytes allowed"),
              std::string::npos)
        << error;
}

}  // namespace
