// What every file of the C interface shares: the interface's state between calls, the
// claim that keeps every entry on the engine's thread, the depth of host callbacks, and the
// wrappers that run an entry's body so that nothing escapes across the C boundary and
// every failure leaves a status and a last error.
//
// Threads: the engine's thread is the one whose playdock_start() succeeded, until
// playdock_shutdown(). Every entry that touches the engine first takes a ThreadClaim: from
// any other thread it is refused (PLAYDOCK_WRONG_THREAD) before anything is read or
// written, and the engine's thread is never refused. Before the start any one thread at a
// time may call in (it marks itself busy); a second thread that calls while the first is
// inside is refused the same way, and a thread that finds the engine started once it is
// marked busy steps back. The last error and the callback
// depth belong to the calling thread, so a refused thread changes nothing of the engine
// thread's.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "capi/internal/EntryState.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/FrameBuffer.h"
#include "engine/Image.h"
#include "playdock/playdock.h"

namespace playdock::capi {

// The installed host callbacks.
struct HostCallbacks {
    playdock_java_static_call_fn java = nullptr;
    void* javaUserData = nullptr;
    playdock_objc_class_call_fn objc = nullptr;
    void* objcUserData = nullptr;
    playdock_console_line_fn console = nullptr;
    void* consoleUserData = nullptr;
    playdock_audio_finished_fn audioFinished = nullptr;
    void* audioFinishedUserData = nullptr;
};

// The last drawn frame as the host reads it.
struct FrameCopy {
    // The engine frame that was drawn last; 0 for none since the start or the last resize.
    std::uint64_t drawn = 0;
    // The frame whose pixels `image` holds; 0 for none.
    std::uint64_t copied = 0;
    engine::Image image;
    // The frame whose premultiplied pixels `premultiplied` holds; 0 for none.
    std::uint64_t premultipliedCopied = 0;
    engine::Image premultiplied;
    // Whether the last drawn frame went through OpenGL ES, and the frame whose pixels were
    // read back from GL into `glFrame` (0 for none).
    bool drawnWithGles = false;
    std::uint64_t glRead = 0;
    engine::FrameBuffer glFrame{0, 0};
};

// Everything this interface keeps between calls; only the engine's thread (or, before the
// start, the one thread inside the interface) reads or writes it.
struct InterfaceState {
    bool started = false;
    HostCallbacks callbacks;
    FrameCopy frame;
};

// The one state of the interface.
InterfaceState& state();

// The calling thread's last error.
std::string& lastError();

// How many host callbacks of the calling thread are running.
int& callbackDepth();

// Counts a host callback while it runs.
class CallbackScope {
public:
    CallbackScope() { ++callbackDepth(); }
    ~CallbackScope() { --callbackDepth(); }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

// The right of the calling thread to run one entry: held on the engine's thread (and,
// before the start, by the one thread inside the interface), refused on any other with
// PLAYDOCK_WRONG_THREAD and the calling thread's last error saying why. Nested entries of
// the holding thread (a host callback calling back in) hold it too.
class ThreadClaim {
public:
    explicit ThreadClaim(const char* entry) noexcept;
    ~ThreadClaim();
    ThreadClaim(const ThreadClaim&) = delete;
    ThreadClaim& operator=(const ThreadClaim&) = delete;

    // Whether the entry may run.
    explicit operator bool() const { return held_; }
    // PLAYDOCK_WRONG_THREAD, for an entry to return when the claim is not held.
    playdock_status refusal() const { return PLAYDOCK_WRONG_THREAD; }

private:
    bool held_ = false;
    bool outermost_ = false;
};

// Writes, once per process, the library's version, file and build id to the error stream,
// so that a log names the build whose debug information symbolises its reports.
void announceLibraryOnce();

// Makes the calling thread the engine's thread (at a start).
void becomeEngineThread();

// Leaves the engine without a thread (at a shutdown).
void forgetEngineThread();

// The text of a C string argument: "" for NULL.
std::string stringArgument(const char* text);

// An optional text of a C string argument: none for NULL.
std::optional<std::string> optionalArgument(const char* text);

// Records a failure of the calling entry and returns its status.
playdock_status fail(playdock_status status, const std::string& message);

// Hands the exception being handled to the crash handler, which must not let anything out
// either.
void reportToCrashHandler();

// The last error of the exception being handled.
void noteCurrentException();

// The finish callback of the sounds a host plays: handed on to the host's callback.
void announceAudioEnd(int audioId, const std::string& path);

// Whether the size is one a view may have.
bool acceptedFrameSize(int width, int height);

// Whether a touch has a known phase (a playdock_touch_phase value) and finite coordinates.
bool acceptedTouch(int phase, float x, float y);

// Whether the number is a playdock_key_code value.
bool acceptedKey(int key);

// Runs an entry: PLAYDOCK_OK when it returns, PLAYDOCK_ERROR (reported to the crash
// handler unless `reportFailure` is false) when something escapes. The last error is the
// entry's own, whatever nested calls left.
template <typename Function>
playdock_status runEntry(Function&& function, bool reportFailure = true) {
    lastError().clear();
    try {
        function();
        lastError().clear();
        return PLAYDOCK_OK;
    } catch (...) {
        noteCurrentException();
        if (reportFailure) {
            reportToCrashHandler();
        }
        return PLAYDOCK_ERROR;
    }
}

// Runs an entry that needs the started engine.
template <typename Function>
playdock_status runStartedEntry(Function&& function, bool reportFailure = true) {
    if (!state().started) {
        return fail(PLAYDOCK_NOT_STARTED, "the engine is not running (playdock_start)");
    }
    return runEntry(std::forward<Function>(function), reportFailure);
}

// Refuses an entry that must not run inside a host callback; PLAYDOCK_OK outside one.
playdock_status refuseInsideCallback(const char* name);

// Runs an entry that needs the started engine and must not run inside a host callback.
template <typename Function>
playdock_status runOutsideCallback(const char* name, Function&& function,
                                   bool reportFailure = true) {
    if (const playdock_status refused = refuseInsideCallback(name); refused != PLAYDOCK_OK) {
        return refused;
    }
    return runStartedEntry(std::forward<Function>(function), reportFailure);
}

}  // namespace playdock::capi
