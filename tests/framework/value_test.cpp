// The value readers' nesting limit and the text of values.
#include "util/Value.h"

#include <gtest/gtest.h>

namespace playdock {
namespace {

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(ValueReaders, NestingBeyondTheLimitIsMalformed) {
    EXPECT_NO_THROW(readJson(nested(kMaxJsonDepth)));
    EXPECT_FALSE(readJsonOrDiscarded(nested(kMaxJsonDepth)).is_discarded());
    EXPECT_THROW(readJson(nested(kMaxJsonDepth + 1)), Value::parse_error);
    EXPECT_TRUE(readJsonOrDiscarded(nested(kMaxJsonDepth + 1)).is_discarded());
    EXPECT_TRUE(readJsonOrDiscarded(std::string(1000000, '{')).is_discarded());
}

// Both readers refuse the same texts, and the strict one always as a parse error: a number
// too large for a double once escaped the launch's "not JSON" handling as another error.
TEST(ValueReaders, ReadersAgreeOnMalformedText) {
    for (const char* text : {"1e400", R"({"width": -2e308})", "[1, 2", ""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readJson(text), Value::parse_error);
        EXPECT_TRUE(readJsonOrDiscarded(text).is_discarded());
    }
    EXPECT_EQ(readJson("1e308"), readJsonOrDiscarded("1e308"));
}

TEST(ValueReaders, BracketsInsideTextsDoNotCount) {
    EXPECT_EQ(jsonNestingDepth(R"({"a":"[[[{{\"[[","b":[1,{"c":2}]})"), 3u);
    EXPECT_EQ(jsonNestingDepth("5"), 0u);
    EXPECT_EQ(jsonNestingDepth("]]]["), 1u);
}

TEST(ValueText, TextOfEachKind) {
    const Value values[] = {"abc", 3, 2.5, 1e15, 0.1, true, false, nullptr};
    const char* texts[] = {"abc", "3", "2.5", "1e+15", "0.1", "true", "false", "nil"};
    for (std::size_t index = 0; index < std::size(values); ++index) {
        EXPECT_EQ(textOf(values[index]), texts[index]);
    }
    EXPECT_EQ(textOf(nullptr), "nil");
    EXPECT_EQ(textOf(Value::object()), "{}");
    EXPECT_EQ(writeJson({{"a", Value::array()}, {"b", "\xc3"}}),
              "{\"a\":{},\"b\":\"\xef\xbf\xbd\"}");
}

}  // namespace
}  // namespace playdock
