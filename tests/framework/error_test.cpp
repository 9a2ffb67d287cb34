// The framework error records the stack of its throw site.
#include "base/Error.h"

#include <gtest/gtest.h>

// The helpers have external linkage, outside any anonymous namespace, so that their
// names are in the dynamic symbol table that the stack text reads.
__attribute__((noinline)) void playdockErrorTestThrowingHelper() {
    throw playdock::Error("deep failure");
}

__attribute__((noinline)) void playdockErrorTestOuter() {
    playdockErrorTestThrowingHelper();
    asm volatile("");
}

__attribute__((noinline)) std::string playdockErrorTestStackCaller() {
    std::string stack = playdock::currentStackText();
    asm volatile("");
    return stack;
}

namespace playdock {
namespace {

// The first frame line of a stack text.
std::string firstFrame(const std::string& stack) {
    const std::string head = "stack traceback:\n\t";
    EXPECT_EQ(stack.rfind(head, 0), 0u) << stack;
    const auto end = stack.find('\n', head.size());
    return stack.substr(head.size(), end == std::string::npos ? end : end - head.size());
}

TEST(Error, StackTextNamesTheThrowingFunctionFirst) {
    try {
        playdockErrorTestOuter();
        FAIL() << "no exception";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "deep failure");
        const std::string& stack = error.getStack();
        EXPECT_NE(firstFrame(stack).find("playdockErrorTestThrowingHelper()"), std::string::npos)
            << stack;
        EXPECT_EQ(stack.find("Error::Error"), std::string::npos) << stack;
    }
}

TEST(Error, CurrentStackTextStartsAtTheCaller) {
    const std::string stack = playdockErrorTestStackCaller();
    EXPECT_NE(firstFrame(stack).find("playdockErrorTestStackCaller"), std::string::npos) << stack;
    EXPECT_EQ(stack.find("currentStackText"), std::string::npos) << stack;
}

}  // namespace
}  // namespace playdock
