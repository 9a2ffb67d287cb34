// The crash handler and protected calls.
#include "core/CrashHandler.h"

#include <string>
#include <utility>

#include <cxxabi.h>

#include "bridge/NativeInterFace.h"
#include "core/Error.h"
#include "core/internal/ThrowSite.h"

namespace playdock {

namespace {

// The stack text of a throw site, or, when none was recorded, the catch site's (taken only
// then) under a line that says so.
__attribute__((noinline)) std::string stackOrCatchSite(const StackFrames& throwSite,
                                                       const std::string& what) {
    if (!throwSite.empty()) {
        return stackText(throwSite);
    }
    return what + " carries no stack; stack where it was caught:\n" + currentStackText(3);
}

// The message and stack text of an exception, its throw site's wherever one was recorded.
__attribute__((noinline)) std::pair<std::string, std::string> describe(
    const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return {failure.what(), failure.getStack()};
    } catch (const std::exception& failure) {
        const StackFrames site = throwSiteOf(dynamic_cast<const void*>(&failure), typeid(failure));
        return {failure.what(), stackOrCatchSite(site, typeNameOf(failure))};
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        const StackFrames site = type != nullptr ? latestThrowSiteOf(*type) : StackFrames();
        return {"unknown exception", stackOrCatchSite(site, "an exception of unknown type")};
    }
}

}  // namespace

__attribute__((noinline)) void handleCrash(std::string_view message) {
    handleCrash(message, currentStackText(1));
}

void handleCrash(std::string_view message, std::string_view stack) {
    ccprint("lua_trackback");
    ccprint(message);
    INFReportException(stack, Value(std::string(message)));
    ccTraceback(stack, Value(std::string(message)));
}

__attribute__((noinline)) void handleCrash(const std::exception_ptr& error) {
    const auto [message, stack] = describe(error);
    handleCrash(message, stack);
}

bool protectedCall(const std::function<void()>& function) {
    try {
        function();
        return true;
    } catch (...) {
        handleCrash(std::current_exception());
        return false;
    }
}

}  // namespace playdock
