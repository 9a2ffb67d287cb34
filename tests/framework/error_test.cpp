// The framework error records the stack of its throw site.
#include "base/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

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

// What `addr2line -f -C -e <module> <offset>` says of a frame: its function and line.
std::string symbolise(const std::string& module, const std::string& offset) {
    const std::string command = "addr2line -f -C -e '" + module + "' " + offset + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string answer;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        answer += buffer;
    }
    return answer;
}

TEST(Error, EachFrameGivesItsModuleAndTheOffsetASymboliserTakes) {
    const std::string frame = firstFrame(playdockErrorTestStackCaller());
    std::smatch parts;
    ASSERT_TRUE(std::regex_search(frame, parts, std::regex(" at (.+) \\(\\+(0x[0-9a-f]+)\\)$")))
        << frame;
    EXPECT_NE(symbolise(parts[1], parts[2]).find("playdockErrorTestStackCaller"), std::string::npos)
        << frame;
}

}  // namespace
}  // namespace playdock
