// The crash handler and protected calls.
#include "core/CrashHandler.h"

#include <string>
#include <utility>

#include "bridge/NativeInterFace.h"
#include "core/Error.h"

namespace playdock {

namespace {

// The message and stack text of an exception. Exceptions not of the framework's type have
// no throw-site stack: the catch site's is given instead, and the text says so.
std::pair<std::string, std::string> describe(const std::exception_ptr& error,
                                             const std::string& catchSite) {
    try {
        std::rethrow_exception(error);
    } catch (const Error& failure) {
        return {failure.what(), failure.getStack()};
    } catch (const std::exception& failure) {
        return {failure.what(), typeNameOf(failure) +
                                    " carries no stack; stack where it was caught:\n" + catchSite};
    } catch (...) {
        return {"unknown exception",
                "an exception of unknown type; stack where it was caught:\n" + catchSite};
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
    const auto [message, stack] = describe(error, currentStackText(1));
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
