// The framework error and the call-stack text. Frames come from the unwinder (which,
// unlike backtrace(), no sanitizer intercepts), names from the dynamic symbol table via
// dladdr, demangled, and kept per address: a symbol lookup scans whole tables, so each
// address is looked up once. Executables link with -rdynamic so that their own functions
// have names; every frame also shows its binary and the offset a symboliser takes.
#include "base/Error.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unwind.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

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

// One frame as "function at binary (+0xoffset)", or "binary (+0xoffset)" when it has no
// name: the offset from the binary's load address is what `addr2line -e binary 0xoffset`
// and `llvm-symbolizer --obj=binary 0xoffset` take. The address looked up is one before
// the return address, inside the call instruction, so that a call at the very end of a
// function is not taken for the next function (and the symboliser names that call's line).
std::string describeFrame(std::uintptr_t returnAddress) {
    const std::uintptr_t address = returnAddress - 1;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_fname == nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%jx", static_cast<std::uintmax_t>(address));
        return text;
    }
    char offset[32];
    std::snprintf(
        offset, sizeof offset, " (+0x%jx)",
        static_cast<std::uintmax_t>(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
    const std::string module = info.dli_fname + std::string(offset);
    if (info.dli_sname != nullptr) {
        return demangle(info.dli_sname) + " at " + module;
    }
    return module;
}

// The line of one frame, named once per address. The names of a process's code do not
// change while it runs, except when a library is unloaded; the table is emptied when it
// grows past any real program's number of throw and crash sites.
const std::string& frameLine(std::uintptr_t returnAddress) {
    constexpr std::size_t kMaxNamed = 4096;
    static std::unordered_map<std::uintptr_t, std::string> named;
    if (const auto found = named.find(returnAddress); found != named.end()) {
        return found->second;
    }
    if (named.size() >= kMaxNamed) {
        named.clear();
    }
    return named.emplace(returnAddress, describeFrame(returnAddress)).first->second;
}

// The return addresses of the frames from `first` on.
std::vector<std::uintptr_t> framesFrom(const Frames& frames, int first) {
    const int start = std::clamp(first, 0, frames.count);
    return {frames.addresses + start, frames.addresses + frames.count};
}

}  // namespace

Error::Error(const std::string& message) : std::runtime_error(message) {}

Error::Error(const std::string& message, std::string leadingFrames)
    : std::runtime_error(message), leadingFrames_(std::move(leadingFrames)) {}

const std::string& Error::getStack() const {
    if (stack_.empty()) {
        stack_ = stackText(frames_);
        stack_.insert(std::string_view("stack traceback:").size(), leadingFrames_);
    }
    return stack_;
}

void Error::setThrowSite(std::vector<std::uintptr_t> frames) {
    frames_ = std::move(frames);
    stack_.clear();
}

std::string stackText(const std::vector<std::uintptr_t>& returnAddresses) {
    std::string text = "stack traceback:";
    for (const std::uintptr_t returnAddress : returnAddresses) {
        // The unwinder marks the outermost frame with an address that is no code.
        if (returnAddress <= 1 || returnAddress == UINTPTR_MAX) {
            continue;
        }
        text += "\n\t";
        text += frameLine(returnAddress);
    }
    return text;
}

std::string typeNameOf(const std::exception& error) {
    return demangle(typeid(error).name());
}

// Frames 0 and 1 are the capture and this function; frame 2 is its caller.
std::string currentStackText(int skipFrames) {
    return stackText(framesFrom(captureFrames(), 2 + skipFrames));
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
