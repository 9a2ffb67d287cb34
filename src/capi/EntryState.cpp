// The C interface's shared state and entry wrappers, and the entries that only describe
// the library: its version, the texts of the statuses and the last error. Every text
// handed to the host (callbacks, last error, values) is valid UTF-8, invalid sequences
// U+FFFD.
#include "capi/internal/EntryState.h"

#include <atomic>
#include <exception>
#include <thread>

#include "base/Error.h"
#include "core/CrashHandler.h"
#include "engine/TextExcerpt.h"
#include "util/internal/HostText.h"

namespace playdock::capi {

namespace {

// The engine's thread; no thread before the start and after a shutdown.
std::atomic<std::thread::id> engineThread;
// The thread that is inside the interface now; no thread between entries.
std::atomic<std::thread::id> busyThread;
// How many entries the calling thread is inside.
thread_local int entryDepth = 0;

// Records why a claim was refused in the calling thread's last error; an empty one when
// even that cannot be written.
void noteRefusal(const char* entry, bool engineRuns) noexcept {
    try {
        fail(PLAYDOCK_WRONG_THREAD,
             std::string(entry) +
                 (engineRuns ? " was called from another thread than the engine's (the one "
                               "that called playdock_start); other threads use the "
                               "playdock_post_* calls"
                             : " was called while another thread is inside playdock"));
    } catch (...) {
        lastError().clear();
    }
}

}  // namespace

InterfaceState& state() {
    static InterfaceState current;
    return current;
}

std::string& lastError() {
    thread_local std::string message;
    return message;
}

int& callbackDepth() {
    thread_local int depth = 0;
    return depth;
}

ThreadClaim::ThreadClaim(const char* entry) noexcept {
    const std::thread::id self = std::this_thread::get_id();
    const std::thread::id engine = engineThread.load(std::memory_order_acquire);
    if (engine == self || entryDepth > 0) {
        held_ = true;
        ++entryDepth;
        return;
    }
    if (engine != std::thread::id()) {
        noteRefusal(entry, true);
        return;
    }
    std::thread::id nobody;
    if (!busyThread.compare_exchange_strong(nobody, self, std::memory_order_acquire)) {
        noteRefusal(entry, false);
        return;
    }
    if (engineThread.load(std::memory_order_acquire) != std::thread::id()) {
        busyThread.store(std::thread::id(), std::memory_order_release);
        noteRefusal(entry, true);
        return;
    }
    held_ = true;
    outermost_ = true;
    ++entryDepth;
}

ThreadClaim::~ThreadClaim() {
    if (!held_) {
        return;
    }
    --entryDepth;
    if (outermost_) {
        busyThread.store(std::thread::id(), std::memory_order_release);
    }
}

void becomeEngineThread() {
    engineThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void forgetEngineThread() {
    engineThread.store(std::thread::id(), std::memory_order_release);
}

std::string stringArgument(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

std::optional<std::string> optionalArgument(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

playdock_status fail(playdock_status status, const std::string& message) {
    lastError() = message;
    return status;
}

void reportToCrashHandler() {
    const std::exception_ptr failure = std::current_exception();
    try {
        playdock::handleCrash(failure);
    } catch (...) {
        lastError() += " (the crash handler failed too)";
    }
}

void noteCurrentException() {
    lastError() = playdock::currentExceptionMessage();
}

playdock_status refuseInsideCallback(const char* name) {
    if (callbackDepth() > 0) {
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
        case PLAYDOCK_WRONG_THREAD:
            return "called from another thread than the engine's";
        case PLAYDOCK_QUEUE_FULL:
            return "the queue of posted calls is full";
        default:
            return "unknown status";
    }
}

const char* playdock_last_error(void) {
    try {
        if (lastError().size() > engine::kLongestMessageBytes) {
            lastError() = engine::textExcerpt(lastError(), engine::kLongestMessageBytes);
        }
        if (!playdock::isValidUtf8(lastError())) {
            lastError() = playdock::validUtf8(lastError());
        }
    } catch (...) {
        lastError().clear();
    }
    return lastError().c_str();
}

}  // extern "C"
