// Excerpts of long texts: short texts whole, long ones cut on a character boundary and
// followed by their length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TextExcerpt.h"

namespace {

TEST(TextExcerptTest, CutsLongTextsOnACharacterBoundary) {
    struct Case {
        std::string text;
        std::size_t bytes;
        std::string excerpt;
    };
    const std::string e = "\xC3\xA9";        // é, two bytes
    const std::string han = "\xE4\xBD\xA0";  // 你, three bytes
    const std::vector<Case> cases = {
        {"", 4, ""},
        {"abcd", 4, "abcd"},
        {"abcde", 4, "abcd\u2026 (5 bytes)"},
        {"ab" + e, 4, "ab" + e},
        {"abc" + e, 4, "abc\u2026 (5 bytes)"},
        {"a" + han + han, 4, "a" + han + "\u2026 (7 bytes)"},
        {"a" + han + han, 5, "a" + han + "\u2026 (7 bytes)"},
        {han + han, 2, "\u2026 (6 bytes)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::textExcerpt(c.text, c.bytes), c.excerpt) << c.text << " " << c.bytes;
    }
    EXPECT_EQ(engine::nameExcerpt(std::string(200, 'a')), std::string(200, 'a'));
    EXPECT_EQ(engine::nameExcerpt(std::string(10000, 'a')),
              std::string(200, 'a') + "\u2026 (10000 bytes)");
}

}  // namespace
