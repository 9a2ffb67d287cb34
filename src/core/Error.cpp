// The framework error and the call-stack text: frames from backtrace(), names demangled.
// Function names show for symbols in the dynamic symbol table, so executables link with
// -rdynamic; other frames show as the binary and the address.
#include "core/Error.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace playdock {

namespace {

constexpr int kMaxFrames = 64;

// The demangled name of a mangled symbol, or the symbol itself.
std::string demangle(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

// One frame of backtrace_symbols ("binary(symbol+0x1f) [0xaddress]") as
// "function at binary", or the raw text when it names no function.
std::string describeFrame(std::string_view raw) {
    const auto open = raw.find('(');
    const auto plus = raw.find('+', open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1) {
        return std::string(raw);
    }
    const std::string symbol(raw.substr(open + 1, plus - open - 1));
    return demangle(symbol) + " at " + std::string(raw.substr(0, open));
}

// The stack text of the frames from `first` on.
std::string formatFrames(void* const* frames, int count, int first) {
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                         &std::free);
    std::string text = "stack traceback:";
    for (int index = first; index < count; ++index) {
        text += "\n\t";
        text += symbols ? describeFrame(symbols.get()[index]) : std::string("?");
    }
    return text;
}

}  // namespace

// Frame 0 is this constructor, frame 1 the function that throws.
Error::Error(const std::string& message) : std::runtime_error(message) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    stack_ = formatFrames(frames, count, 1);
}

std::string typeNameOf(const std::exception& error) {
    return demangle(typeid(error).name());
}

// Frame 0 is this function, frame 1 its caller.
std::string currentStackText(int skipFrames) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    return formatFrames(frames, count, 1 + skipFrames);
}

}  // namespace playdock
