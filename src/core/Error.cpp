// The framework error and the call-stack text. Frames come from the unwinder (which,
// unlike backtrace(), no sanitizer intercepts), names from the dynamic symbol table via
// dladdr, demangled. Executables link with -rdynamic so that their own functions have
// names; a frame without one shows as its binary and offset.
#include "core/Error.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace playdock {

namespace {

constexpr int kMaxFrames = 64;

// The return addresses collected by one unwind.
struct Frames {
    std::uintptr_t addresses[kMaxFrames];
    int count = 0;
};

// Adds the address of one frame.
_Unwind_Reason_Code collectFrame(_Unwind_Context* context, void* frames) {
    auto& collected = *static_cast<Frames*>(frames);
    if (collected.count == kMaxFrames) {
        return _URC_END_OF_STACK;
    }
    collected.addresses[collected.count++] = _Unwind_GetIP(context);
    return _URC_NO_REASON;
}

// The frames of the current stack; frame 0 is this function, frame 1 its caller.
__attribute__((noinline)) Frames captureFrames() {
    Frames frames;
    _Unwind_Backtrace(collectFrame, &frames);
    return frames;
}

// The demangled name of a symbol, or the symbol itself.
std::string demangle(const char* symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(symbol);
}

// One frame as "function at binary", or "binary(+0xoffset)" when it has no name. The
// address looked up is one before the return address, inside the call instruction, so
// that a call at the very end of a function is not taken for the next function.
std::string describeFrame(std::uintptr_t returnAddress) {
    const std::uintptr_t address = returnAddress - 1;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fname == nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(address));
        return text;
    }
    if (info.dli_sname != nullptr) {
        return demangle(info.dli_sname) + " at " + info.dli_fname;
    }
    char offset[32];
    std::snprintf(
        offset, sizeof offset, "(+0x%jx)",
        static_cast<std::uintmax_t>(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    return info.dli_fname + std::string(offset);
}

// The return addresses of the frames from `first` on.
std::vector<std::uintptr_t> framesFrom(const Frames& frames, int first) {
    const int start = std::clamp(first, 0, frames.count);
    return {frames.addresses + start, frames.addresses + frames.count};
}

// The stack text of the given return addresses.
std::string formatFrames(const std::vector<std::uintptr_t>& returnAddresses) {
    std::string text = "stack traceback:";
    for (const std::uintptr_t returnAddress : returnAddresses) {
        text += "\n\t";
        text += describeFrame(returnAddress);
    }
    return text;
}

}  // namespace

// Frames 0 and 1 are the capture and this constructor; frame 2 is the thrower.
Error::Error(const std::string& message)
    : std::runtime_error(message), frames_(framesFrom(captureFrames(), 2)) {}

const std::string& Error::getStack() const {
    if (stack_.empty()) {
        stack_ = formatFrames(frames_);
    }
    return stack_;
}

std::string typeNameOf(const std::exception& error) {
    return demangle(typeid(error).name());
}

// Frames 0 and 1 are the capture and this function; frame 2 is its caller.
std::string currentStackText(int skipFrames) {
    return formatFrames(framesFrom(captureFrames(), 2 + skipFrames));
}

std::string currentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace playdock
