// The crash handler and protected calls.
#include "core/CrashHandler.h"

#include <string>
#include <utility>

#include <cxxabi.h>

#include "base/Error.h"
#include "base/internal/ThrowSite.h"
#include "core/internal/HostSide.h"
#include "engine/TextExcerpt.h"

namespace playdock {

namespace {

// The message of an exception and the stack text of where it happened.
using Description = std::pair<std::string, std::string>;

// The stack text of a throw site, or, when none was recorded, the catch site's (taken only
// then, from the function that caught the exception on) under a line that says so.
__attribute__((noinline)) std::string stackOrCatchSite(const StackFrames& throwSite,
                                                       const std::string& what) {
    if (!throwSite.empty()) {
        return stackText(throwSite);
    }
    return what + " carries no stack; stack where it was caught:\n" + currentStackText(2);
}

// The framework's error: its message and its own throw site.
Description describeError(const Error& failure) {
    return {failure.what(), failure.getStack()};
}

// Any other standard exception: its message and the throw site recorded for its object.
__attribute__((noinline)) Description describeStandard(const std::exception& failure) {
    const StackFrames site = throwSiteOf(dynamic_cast<const void*>(&failure), typeid(failure));
    return {failure.what(), stackOrCatchSite(site, typeNameOf(failure))};
}

// The exception being handled, of no standard type: the latest throw site of its type.
__attribute__((noinline)) Description describeUnknown() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    const StackFrames site = type != nullptr ? latestThrowSiteOf(*type) : StackFrames();
    return {"unknown exception", stackOrCatchSite(site, "an exception of unknown type")};
}

// The message and stack text of an exception caught earlier.
__attribute__((noinline)) Description describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return describeError(failure);
    } catch (const std::exception& failure) {
        return describeStandard(failure);
    } catch (...) {
        return describeUnknown();
    }
}

// The crash handler for a description.
void report(const Description& description) {
    handleCrash(description.first, description.second);
}

}  // namespace

__attribute__((noinline)) void handleCrash(std::string_view message) {
    handleCrash(message, currentStackText(1));
}

void handleCrash(std::string_view message, std::string_view stack) {
    const std::string shortened = engine::textExcerpt(message, engine::kLongestMessageBytes);
    HostSide& host = hostSide();
    host.consoleLine("lua_trackback");
    host.consoleLine(shortened);
    host.reportException(stack, shortened);
}

__attribute__((noinline)) void handleCrash(const std::exception_ptr& error) {
    const auto [message, stack] = describe(error);
    handleCrash(message, stack);
}

// The exception is described in the clause that catches it, without throwing it again.
bool protectedCall(const std::function<void()>& function) {
    try {
        function();
        return true;
    } catch (const Error& failure) {
        report(describeError(failure));
    } catch (const std::exception& failure) {
        report(describeStandard(failure));
    } catch (...) {
        report(describeUnknown());
    }
    return false;
}

}  // namespace playdock
