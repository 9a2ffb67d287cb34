// Decoding and scheme-2 merging of the launch configuration.
#include "core/internal/LaunchConfig.h"

#include <gtest/gtest.h>

#include "base/Error.h"

namespace playdock {
namespace {

// The merge changes its argument in place, so it runs on a copy and the caller can still compare
// the result with the untouched record. The scheme is checked here, which leaves the tests only
// the merged values to look at.
Value merged(const Value& record, LaunchScheme expected) {
    Value copy = record;
    EXPECT_EQ(mergeLaunchConfig(copy), expected) << record.dump();
    return copy;
}

// Valid JSON is not enough: numbers, texts, arrays, null and true are refused because the top
// level must be an object. 1e400 fails because it is beyond the range of a double.
TEST(LaunchConfigDecode, RejectsTextThatIsNoJsonObject) {
    for (const char* text : {"", "not json", "{\"a\":", "5", "\"text\"", "[1,2]", "null", "true",
                             "{\"width\": 1e400}"}) {
        EXPECT_THROW(decodeLaunchConfig(text), Error) << text;
    }
    // The brackets are balanced, so depth is the only reason to refuse this text. The arrays alone
    // go one level past kMaxJsonDepth, and the object around them adds another.
    const std::string deep(kMaxJsonDepth + 1, '[');
    EXPECT_THROW(decodeLaunchConfig("{\"a\":" + deep + std::string(kMaxJsonDepth + 1, ']') + "}"),
                 Error);
}

TEST(LaunchConfigDecode, GivesAFreshSharedRecord) {
    const SharedValue record = decodeLaunchConfig(R"({"mainScript":"Main","path":"sdcard/A"})");
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, Value({{"mainScript", "Main"}, {"path", "sdcard/A"}}));
}

// "path" goes from p0 over p1 to p2 as the halves are applied, while "mainScript" stands only in
// "config" and so keeps its value. Both halves stay in the merged record unchanged.
TEST(LaunchConfigMerge, NativeDataWinsOverConfigWhichWinsOverTopLevel) {
    const Value record = {{"path", "p0"},
                          {"config", {{"mainScript", "A"}, {"path", "p1"}}},
                          {"nativeData", {{"path", "p2"}}}};
    const Value result = merged(record, LaunchScheme::ISOLATED);
    EXPECT_EQ(result["mainScript"], "A");
    EXPECT_EQ(result["path"], "p2");
    EXPECT_EQ(result["config"], record["config"]);
    EXPECT_EQ(result["nativeData"], record["nativeData"]);
}

// The false in "nativeData" is skipped, so the true from the top level stays. The null counts as a
// value and replaces the 2.
TEST(LaunchConfigMerge, FalseIsNotCopiedButNullIs) {
    const Value record = {{"ai_entry_visible", true},
                          {"pixes", 2},
                          {"config", {{"width", 1024}}},
                          {"nativeData", {{"ai_entry_visible", false}, {"pixes", nullptr}}}};
    const Value result = merged(record, LaunchScheme::ISOLATED);
    EXPECT_EQ(result["ai_entry_visible"], true);
    EXPECT_TRUE(result["pixes"].is_null());
    EXPECT_EQ(result["width"], 1024);
}

TEST(LaunchConfigMerge, OnlyBothObjectHalvesMakeSchemeTwo) {
    struct Case {
        Value record;
        LaunchScheme scheme;
    };
    // A record with one half is an old one. With both halves present, a null, a text, a number or
    // an array in place of either object makes them malformed, which still reports version 1.
    const Case cases[] = {
        {{{"path", "p0"}}, LaunchScheme::OLD},
        {{{"path", "p0"}, {"config", {{"path", "p1"}}}}, LaunchScheme::OLD},
        {{{"path", "p0"}, {"nativeData", {{"path", "p2"}}}}, LaunchScheme::OLD},
        {{{"path", "p0"}, {"config", nullptr}, {"nativeData", {{"path", "p2"}}}},
         LaunchScheme::MALFORMED_HALVES},
        {{{"path", "p0"}, {"config", {{"path", "p1"}}}, {"nativeData", "text"}},
         LaunchScheme::MALFORMED_HALVES},
        {{{"path", "p0"}, {"config", {1, 2}}, {"nativeData", 3}}, LaunchScheme::MALFORMED_HALVES},
    };
    for (const Case& c : cases) {
        // Nothing is merged unless the record is scheme 2.
        EXPECT_EQ(merged(c.record, c.scheme), c.record);
    }
    EXPECT_EQ(schemeVersionOf(LaunchScheme::OLD), 1);
    EXPECT_EQ(schemeVersionOf(LaunchScheme::MALFORMED_HALVES), 1);
    EXPECT_EQ(schemeVersionOf(LaunchScheme::ISOLATED), 2);
}

// Both halves must be taken before the first write. Merging "config" sets the top-level
// "nativeData" to 1 and "config" to "c", so reading the second half only then would find a number
// instead of an object. The second half then turns "config" into 2.
TEST(LaunchConfigMerge, HalvesThatNameTheHalvesMergeAsDecoded) {
    const Value record = {{"config", {{"nativeData", 1}, {"config", "c"}, {"a", 1}}},
                          {"nativeData", {{"config", 2}, {"b", 2}}}};
    const Value result = merged(record, LaunchScheme::ISOLATED);
    EXPECT_EQ(result, Value({{"config", 2}, {"nativeData", 1}, {"a", 1}, {"b", 2}}));
}

}  // namespace
}  // namespace playdock
