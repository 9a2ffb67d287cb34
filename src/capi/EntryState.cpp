// The C interface's shared state and entry wrappers, and the entries that only describe
// the library: its version, the texts of the statuses and the last error. Every text
// handed to the host (callbacks, last error, values) is valid UTF-8, invalid sequences
// U+FFFD.
#include "capi/internal/EntryState.h"

#include <exception>

#include "core/CrashHandler.h"
#include "core/Error.h"
#include "util/internal/HostText.h"

namespace playdock::capi {

InterfaceState& state() {
    static InterfaceState current;
    return current;
}

std::string stringArgument(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

std::optional<std::string> optionalArgument(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

playdock_status fail(playdock_status status, const std::string& message) {
    state().lastError = message;
    return status;
}

void reportToCrashHandler() {
    const std::exception_ptr failure = std::current_exception();
    try {
        playdock::handleCrash(failure);
    } catch (...) {
        state().lastError += " (the crash handler failed too)";
    }
}

void noteCurrentException() {
    state().lastError = playdock::currentExceptionMessage();
}

playdock_status refuseInsideCallback(const char* name) {
    if (state().callbackDepth > 0) {
        return fail(PLAYDOCK_REENTRANT_CALL,
                    std::string(name) + " cannot be called from inside a host callback");
    }
    return PLAYDOCK_OK;
}

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

const char* playdock_version(void) {
    return PLAYDOCK_VERSION;
}

int playdock_version_number(void) {
    return PLAYDOCK_VERSION_NUMBER;
}

const char* playdock_status_text(int status) {
    switch (status) {
        case PLAYDOCK_OK:
            return "ok";
        case PLAYDOCK_ERROR:
            return "error";
        case PLAYDOCK_INVALID_ARGUMENT:
            return "invalid argument";
        case PLAYDOCK_NOT_STARTED:
            return "engine not started";
        case PLAYDOCK_MALFORMED_CONFIGURATION:
            return "malformed launch configuration";
        case PLAYDOCK_GAME_MODULE_MISSING:
            return "game module not found";
        case PLAYDOCK_GAME_MODULE_FAILED:
            return "game module failed while it was created";
        case PLAYDOCK_REENTRANT_CALL:
            return "not allowed inside a host callback";
        case PLAYDOCK_NO_FRAME:
            return "no frame drawn";
        default:
            return "unknown status";
    }
}

const char* playdock_last_error(void) {
    try {
        if (!playdock::isValidUtf8(state().lastError)) {
            state().lastError = playdock::validUtf8(state().lastError);
        }
    } catch (...) {
        state().lastError.clear();
    }
    return state().lastError.c_str();
}

}  // extern "C"
