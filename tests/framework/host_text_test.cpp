// Texts for the host: valid UTF-8 passes unchanged, every invalid sequence becomes U+FFFD.
#include "util/internal/HostText.h"

#include <gtest/gtest.h>

namespace playdock {
namespace {

TEST(HostText, InvalidSequencesBecomeReplacementCharacters) {
    const struct {
        std::string_view text;
        std::string_view valid;
    } cases[] = {
        {"plain", "plain"},
        {"猫 \xF0\x9F\x98\x80", "猫 \xF0\x9F\x98\x80"},
        {"\x80", "\uFFFD"},
        {"a\xFFz", "a\uFFFDz"},
        {"\xC0\x80", "\uFFFD\uFFFD"},            // overlong NUL
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE4\xBD", "\uFFFD"},  // cut at the end
        {"\xE4\xBD"
         "A",
         "\uFFFDA"},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(validUtf8(text), valid) << text;
        EXPECT_EQ(isValidUtf8(text), text == valid) << text;
        EXPECT_TRUE(isValidUtf8(validUtf8(text))) << text;
    }
}

}  // namespace
}  // namespace playdock
