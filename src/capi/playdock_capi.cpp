// The host-facing C interface. Each entry copies its strings, calls the framework inside a
// try block and turns whatever escapes into a status code: errors of a launch are the
// caller's to handle (on Android the launch has reported them to the crash handler
// already); every other failure first goes to the crash handler, as an error in a host
// call always has. Host callbacks run inside a depth counter, so the entries that would
// pull the scene out from under a callback's caller refuse to run there. Every text handed
// to the host (callbacks, last error, values) is valid UTF-8, invalid sequences U+FFFD.
#include "playdock/playdock.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Error.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "core/CrashHandler.h"
#include "core/GlobalConfig.h"
#include "core/config.h"
#include "engine/AudioEngine.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/Font.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/GlesRenderer.h"
#include "engine/HostBridge.h"
#include "engine/Image.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "launch/LaunchOutcome.h"
#include "launch/main.h"
#include "proto/internal/MessageInspector.h"
#include "util/Value.h"
#include "util/internal/HostText.h"

// Filled by a host callback through the playdock_host_result_set functions and read once the
// callback returns. A field that was never set stays empty, which tells no answer apart from an
// empty text or a 0.
struct playdock_host_result {
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<nlohmann::json> value;
};

namespace {

// The longest frame the pump accepts, in seconds; longer ones count as this long.
constexpr double kLongestFrame = 3600;
// The largest frame side accepted, in device pixels.
constexpr int kLargestFrameSide = 1 << 14;

// The installed host callbacks.
struct HostCallbacks {
    // A null function means that the host has installed none. Each user data pointer is stored as
    // given and handed back as the callback's argument; nothing here reads or frees it.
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
    // Owns the bytes that playdock_frame hands out, so replacing this image ends the life of the
    // pointer the host got.
    engine::Image image;
};

// Everything this interface keeps between calls.
struct InterfaceState {
    // Holds the message for playdock_last_error. The entries share this one string, so a later
    // entry replaces what an earlier one left.
    std::string lastError;
    // Set by playdock_start just before the entry script runs and cleared by forgetHost;
    // runStartedEntry refuses while it is false.
    bool started = false;
    // A count and not a flag, because a callback may call an entry that leads to another callback.
    // The depth then goes 1, 2, 1, 0, and the outer callback still counts as running after the
    // inner one has returned.
    int callbackDepth = 0;
    HostCallbacks callbacks;
    FrameCopy frame;
};

// The one state of the interface.
InterfaceState& state() {
    // Built on first use, so the setters work before playdock_start. Reads and writes take no
    // lock, so callers must not use the state from two threads at once.
    static InterfaceState current;
    return current;
}

// Counts a host callback while it runs.
class CallbackScope {
public:
    // Lives as a local around the host call, so the destructor lowers the count again on a throw
    // too. Copying is deleted because a copy would lower the count a second time.
    CallbackScope() { ++state().callbackDepth; }
    ~CallbackScope() { --state().callbackDepth; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
};

// The text of a C string argument: "" for NULL.
std::string stringArgument(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Records a failure of the calling entry and returns its status.
playdock_status fail(playdock_status status, const std::string& message) {
    // Only records the message: a refused call is the caller's mistake and does not reach the
    // crash handler, unlike an exception caught by runEntry.
    state().lastError = message;
    return status;
}

// Hands the exception being handled to the crash handler, which must not let anything out
// either.
void reportToCrashHandler() {
    // Must be taken inside a catch block, where an exception is being handled; elsewhere
    // current_exception returns a null pointer and the handler would get no failure.
    const std::exception_ptr failure = std::current_exception();
    try {
        playdock::handleCrash(failure);
    } catch (...) {
        state().lastError += " (the crash handler failed too)";
    }
}

// Runs an entry: PLAYDOCK_OK when it returns, PLAYDOCK_ERROR (reported to the crash
// handler unless `reportFailure` is false) when something escapes. The last error is the
// entry's own, whatever nested calls left.
template <typename Function>
playdock_status runEntry(Function&& function, bool reportFailure = true) {
    // Clears the message of an earlier call first, so that a success leaves an empty last error.
    state().lastError.clear();
    try {
        function();
        // Clears once more because the function may have led to a host callback whose own entries
        // failed and left a message; the outer call succeeded and must not show it.
        state().lastError.clear();
        return PLAYDOCK_OK;
    } catch (...) {
        // Stored before the crash handler runs, because reportToCrashHandler appends its note to
        // this message when the handler itself throws.
        state().lastError = playdock::currentExceptionMessage();
        if (reportFailure) {
            reportToCrashHandler();
        }
        return PLAYDOCK_ERROR;
    }
}

// Runs an entry that needs the started engine.
template <typename Function>
playdock_status runStartedEntry(Function&& function, bool reportFailure = true) {
    // Checked before runEntry, so an entry refused here has run none of its work and sends nothing
    // to the crash handler.
    if (!state().started) {
        return fail(PLAYDOCK_NOT_STARTED, "the engine is not running (playdock_start)");
    }
    return runEntry(std::forward<Function>(function), reportFailure);
}

// Runs an entry that needs the started engine and must not run inside a host callback.
template <typename Function>
playdock_status runOutsideCallback(const char* name, Function&& function,
                                   bool reportFailure = true) {
    // Tested before the started check, so a call from inside a callback gets
    // PLAYDOCK_REENTRANT_CALL even when the engine is not running. The name serves only for the
    // message.
    if (state().callbackDepth > 0) {
        return fail(PLAYDOCK_REENTRANT_CALL,
                    std::string(name) + " cannot be called from inside a host callback");
    }
    return runStartedEntry(std::forward<Function>(function), reportFailure);
}

// The C string of a text for the host: the text's own when it is valid UTF-8, else a
// repaired copy kept in `repaired`.
const char* hostText(const std::string& text, std::string& repaired) {
    // The pointer borrows from one of the two arguments, so both must outlive its use. Each text
    // needs a repaired string of its own, since reusing one would overwrite the copy that an
    // earlier pointer refers to.
    if (playdock::isValidUtf8(text)) {
        return text.c_str();
    }
    repaired = playdock::validUtf8(text);
    return repaired.c_str();
}

// The Java bridge's implementation: the call handed to the host's callback, every text
// valid UTF-8.
engine::JavaCallResult callJava(const engine::JavaCall& call) {
    // One slot for each argument, then one for the class and one for the method. With 3 arguments
    // there are 5 slots: 0 to 2 for the arguments, 3 for the class, 4 for the method. The vector
    // gets its full size at once because growing it later could move the strings and leave the
    // collected pointers dangling.
    std::vector<std::string> repaired(call.args.size() + 2);
    std::vector<const char*> args;
    args.reserve(call.args.size());
    for (std::size_t index = 0; index < call.args.size(); ++index) {
        args.push_back(hostText(call.args[index], repaired[index]));
    }
    const char* className = hostText(call.className, repaired[call.args.size()]);
    const char* methodName = hostText(call.methodName, repaired[call.args.size() + 1]);
    playdock_host_result result;
    // A copy keeps the function and its user data a matching pair, even if the callback installs
    // another one while it runs.
    const HostCallbacks host = state().callbacks;
    const CallbackScope scope;
    const int ok = host.java(host.javaUserData, className, methodName, call.signature.c_str(),
                             args.data(), args.size(), &result);
    // Any nonzero return of the host counts as handled. The text and the number are passed on side
    // by side, unlike in callObjC, where one of them is chosen.
    return {ok != 0, std::move(result.text), result.number};
}

// The Objective-C bridge's implementation: the call handed to the host's callback, the
// dictionary as JSON text.
engine::ObjCCallResult callObjC(const engine::ObjCCall& call) {
    // Null arguments reach the host as a NULL dictionary, not as the text null. The string is held
    // here so that its C pointer lasts through the call.
    const std::optional<std::string> dictionary =
        call.arguments.is_null() ? std::nullopt
                                 : std::optional<std::string>(playdock::writeJson(call.arguments));
    std::string repairedClass;
    std::string repairedMethod;
    playdock_host_result result;
    const HostCallbacks host = state().callbacks;
    int ok = 0;
    {
        // The inner block ends the callback scope as soon as the host returns, so the conversion
        // of the result below no longer counts as running inside a callback.
        const CallbackScope scope;
        ok = host.objc(host.objcUserData, hostText(call.className, repairedClass),
                       hostText(call.methodName, repairedMethod),
                       dictionary ? dictionary->c_str() : nullptr, &result);
    }
    std::optional<nlohmann::json> value = std::move(result.value);
    // A JSON value wins over a text, and a text over a number. A host that sets the text a and the
    // number 2 therefore returns the text, and one that sets nothing returns no value.
    if (!value && result.text) {
        value = nlohmann::json(*result.text);
    } else if (!value && result.number) {
        value = nlohmann::json(*result.number);
    }
    return {ok != 0, std::move(value)};
}

// The console sink: each line handed to the host's callback as a C string of valid UTF-8.
void printToHost(std::string_view line) {
    // The line is a string view, which need not end in a zero byte; the repaired copy provides the
    // terminated C string and keeps it alive through the call.
    const std::string text = playdock::validUtf8(line);
    const HostCallbacks host = state().callbacks;
    const CallbackScope scope;
    host.console(host.consoleUserData, text.c_str());
}

// Whether the size is one a view may have.
bool acceptedFrameSize(int width, int height) {
    // Both limits are inclusive: a side of 1 or 16384 is accepted, 0 and 16385 are not.
    // playdock_start and playdock_resize share this test and its message.
    return width > 0 && height > 0 && width <= kLargestFrameSide && height <= kLargestFrameSide;
}

// The engine's key code of a host key; nullopt for numbers that are no playdock_key_code.
std::optional<engine::KeyCode> engineKey(int key) {
    // Spelled out case by case so that the host's numbers need not match the engine's. A key added
    // to the public enum needs a case here, or playdock_key refuses it as unknown.
    switch (key) {
        case PLAYDOCK_KEY_BACK:
            return engine::KeyCode::KEY_BACK;
        case PLAYDOCK_KEY_MENU:
            return engine::KeyCode::KEY_MENU;
        case PLAYDOCK_KEY_ESCAPE:
            return engine::KeyCode::KEY_ESCAPE;
        case PLAYDOCK_KEY_ENTER:
            return engine::KeyCode::KEY_ENTER;
        case PLAYDOCK_KEY_SPACE:
            return engine::KeyCode::KEY_SPACE;
        case PLAYDOCK_KEY_BACKSPACE:
            return engine::KeyCode::KEY_BACKSPACE;
        case PLAYDOCK_KEY_LEFT:
            return engine::KeyCode::KEY_LEFT_ARROW;
        case PLAYDOCK_KEY_RIGHT:
            return engine::KeyCode::KEY_RIGHT_ARROW;
        case PLAYDOCK_KEY_UP:
            return engine::KeyCode::KEY_UP_ARROW;
        case PLAYDOCK_KEY_DOWN:
            return engine::KeyCode::KEY_DOWN_ARROW;
        default:
            return std::nullopt;
    }
}

// The status of the latest launch's outcome.
playdock_status launchStatus() {
    // Reads what the latest launch recorded, so the answer is about the current call only if that
    // call really launched; playdock_load checks this first. An outcome without its own status
    // becomes PLAYDOCK_ERROR.
    switch (playdock::lastLaunchOutcome()) {
        case playdock::LaunchOutcome::Launched:
            return PLAYDOCK_OK;
        case playdock::LaunchOutcome::MalformedConfiguration:
            return PLAYDOCK_MALFORMED_CONFIGURATION;
        case playdock::LaunchOutcome::GameModuleMissing:
            return PLAYDOCK_GAME_MODULE_MISSING;
        case playdock::LaunchOutcome::GameModuleFailed:
            return PLAYDOCK_GAME_MODULE_FAILED;
        default:
            return PLAYDOCK_ERROR;
    }
}

// Notes the frame that the last run drew, if it drew one.
void noteDrawnFrame() {
    const engine::Director* director = engine::Director::getInstance();
    const engine::GLView* view = director->getOpenGLView();
    // Only the software backend leaves pixels in a frame buffer that can be copied. With drawing
    // switched off or with OpenGL ES the earlier number stays, so playdock_frame goes on giving
    // the last software frame, or PLAYDOCK_NO_FRAME if there was none.
    if (director->isRenderingEnabled() &&
        director->getDrawingBackend() == engine::DrawingBackend::Software && view != nullptr &&
        view->getFrameBuffer() != nullptr && !view->getFrameBuffer()->isEmpty()) {
        state().frame.drawn = director->getTotalFrames();
    }
}

// Drops every engine singleton, the running scene first.
void destroyEngine() {
    // The order matters: sounds end first, then the director goes, and only after it the modules,
    // caches and file access, so that what is torn down with the director can still reach them.
    engine::AudioEngine::end();
    engine::Director::destroyInstance();
    engine::ModuleRegistry::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FontCache::destroyInstance();
    engine::FileUtils::destroyInstance();
}

// Puts the framework's global settings and bindings back to their first values.
void resetFramework() {
    // Unbinds first, while the settings are still those the bindings were made under, then assigns
    // freshly built objects so that no value survives into the next start.
    playdock::unbindNativeInterFace();
    playdock::config() = playdock::Config();
    playdock::globalConfig() = playdock::GlobalConfig();
}

// Removes the host's callbacks and settings from the engine and from this interface.
void forgetHost() {
    // Runs after destroyEngine, so host callbacks stay installed while the engine is torn down and
    // can still receive its calls and console lines. A host must install its callbacks, platform
    // and clock again before another start.
    engine::JavaBridge::setImplementation(engine::JavaBridge::Implementation());
    engine::ObjCBridge::setImplementation(engine::ObjCBridge::Implementation());
    engine::Console::resetSink();
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    playdock::setEpochClock({});
    state().callbacks = HostCallbacks();
    state().frame = FrameCopy();
    state().started = false;
}

// The finish callback of the sounds a host plays: handed on to the host's callback.
void announceAudioEnd(int audioId, const std::string& path) {
    // Looks the callback up when the sound ends, not when it starts, so a callback installed or
    // removed meanwhile also counts for sounds already playing.
    const HostCallbacks host = state().callbacks;
    if (host.audioFinished != nullptr) {
        const CallbackScope scope;
        host.audioFinished(host.audioFinishedUserData, audioId, path.c_str());
    }
}

// One playdock_audio_operation on the engine's audio.
void controlAudio(int audioId, int operation) {
    // The identifier matters only for pause, resume and stop; the operations on all sounds ignore
    // it.
    switch (operation) {
        case PLAYDOCK_AUDIO_PAUSE:
            engine::AudioEngine::pause(audioId);
            break;
        case PLAYDOCK_AUDIO_RESUME:
            engine::AudioEngine::resume(audioId);
            break;
        case PLAYDOCK_AUDIO_STOP:
            engine::AudioEngine::stop(audioId);
            break;
        case PLAYDOCK_AUDIO_PAUSE_ALL:
            engine::AudioEngine::pauseAll();
            break;
        case PLAYDOCK_AUDIO_RESUME_ALL:
            engine::AudioEngine::resumeAll();
            break;
        // Stands for PLAYDOCK_AUDIO_STOP_ALL, as playdock_audio_control has refused numbers out of
        // range. A new operation needs its own case, or it would stop every sound.
        default:
            engine::AudioEngine::stopAll();
            break;
    }
}

// An optional text of a C string argument: none for NULL.
std::optional<std::string> optionalArgument(const char* text) {
    // Keeps NULL apart from an empty text, which stringArgument does not; use it where leaving an
    // argument out has its own meaning.
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// The text handed back by the inspector entries, valid until the next call.
std::string& inspectorAnswer() {
    // Shared by playdock_message_describe and playdock_message_encode, so an answer of either one
    // replaces the text the host got from the other.
    static std::string answer;
    return answer;
}

// The host's value as a plain text; no value at all when even that cannot be made.
void setPlainTextValue(playdock_host_result& result, const char* text) noexcept {
    // The last resort of playdock_host_result_set_json, called from its catch block, so it must
    // swallow a second failure, such as running out of memory again.
    try {
        result.value = nlohmann::json(std::string(text));
    } catch (...) {
        result.value.reset();
    }
}

}  // namespace

extern "C" {

const char* playdock_version(void) {
    return PLAYDOCK_VERSION;
}

int playdock_version_number(void) {
    return PLAYDOCK_VERSION_NUMBER;
}

const char* playdock_status_text(int status) {
    // Returns string literals, which the host must not free and may keep. Takes an int, so a
    // number outside the enum gets a text too.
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
    // Repairs the stored message in place, because the returned pointer refers to it. The pointer
    // holds until another call changes the last error, so a host that wants to keep the text
    // copies it. If the repair itself fails, the host gets an empty text.
    try {
        if (!playdock::isValidUtf8(state().lastError)) {
            state().lastError = playdock::validUtf8(state().lastError);
        }
    } catch (...) {
        state().lastError.clear();
    }
    return state().lastError.c_str();
}

void playdock_host_result_set_text(playdock_host_result* result, const char* text) {
    if (result == nullptr) {
        return;
    }
    try {
        // NULL removes a text set earlier in the same callback, while an empty string is kept as
        // an answer. No exception may leave here, since the caller is host code behind a C
        // interface.
        result->text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    } catch (...) {
        result->text.reset();
    }
}

void playdock_host_result_set_number(playdock_host_result* result, double number) {
    if (result != nullptr) {
        result->number = number;
    }
}

void playdock_host_result_set_json(playdock_host_result* result, const char* json) {
    // Unlike the text setter, NULL changes nothing here, so a value set before stays.
    if (result == nullptr || json == nullptr) {
        return;
    }
    try {
        nlohmann::json value = playdock::readJsonOrDiscarded(json);
        // Text that does not parse is taken as a plain string and not refused: 12 becomes a
        // number, {"a":1} an object, and hello the string hello.
        result->value = value.is_discarded() ? nlohmann::json(std::string(json)) : std::move(value);
    } catch (...) {
        setPlainTextValue(*result, json);
    }
}

playdock_status playdock_set_java_static_call(playdock_java_static_call_fn call, void* user_data) {
    return runEntry([&] {
        // The function is stored before the bridge is switched to callJava, which calls it without
        // a null check. NULL installs an empty implementation instead, so callJava never meets a
        // null function.
        state().callbacks.java = call;
        state().callbacks.javaUserData = user_data;
        engine::JavaBridge::setImplementation(
            call != nullptr ? callJava : engine::JavaBridge::Implementation());
    });
}

playdock_status playdock_set_objc_class_call(playdock_objc_class_call_fn call, void* user_data) {
    return runEntry([&] {
        state().callbacks.objc = call;
        state().callbacks.objcUserData = user_data;
        // Same rule as for Java: callObjC is installed only together with a function that is not
        // null.
        engine::ObjCBridge::setImplementation(
            call != nullptr ? callObjC : engine::ObjCBridge::Implementation());
    });
}

playdock_status playdock_set_console_line(playdock_console_line_fn line, void* user_data) {
    return runEntry([&] {
        state().callbacks.console = line;
        state().callbacks.consoleUserData = user_data;
        // printToHost calls the stored function unchecked, so it becomes the sink only for a line
        // function that is not null; otherwise the console gets its own sink back.
        if (line != nullptr) {
            engine::Console::setSink(printToHost);
        } else {
            engine::Console::resetSink();
        }
    });
}

playdock_status playdock_set_writable_path(const char* path) {
    // Needs no started engine, so a host can set its folders before playdock_start runs the entry
    // script. playdock_shutdown destroys this FileUtils object, so the path must be set again for
    // a later start.
    return runEntry(
        [&] { engine::FileUtils::getInstance()->setWritablePath(stringArgument(path)); });
}

playdock_status playdock_set_search_paths(const char* const* paths, size_t count) {
    // NULL with a count of 0 is allowed and sets an empty list; only a count without an array is
    // refused, as the loop would read through NULL.
    if (paths == nullptr && count > 0) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "no search paths given for a count above 0");
    }
    return runEntry([&] {
        std::vector<std::string> folders;
        for (size_t index = 0; index < count; ++index) {
            // NULL entries are skipped and the others keep their order: a, NULL, b gives the
            // folders a and b.
            if (paths[index] != nullptr) {
                folders.emplace_back(paths[index]);
            }
        }
        engine::FileUtils::getInstance()->setSearchPaths(folders);
    });
}

playdock_status playdock_set_target_platform(int platform) {
    if (platform < PLAYDOCK_PLATFORM_DESKTOP || platform > PLAYDOCK_PLATFORM_OTHER) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown target platform " + std::to_string(platform));
    }
    return runEntry([&] {
        // The cast relies on the public platform numbers and engine::TargetPlatform having the
        // same order and values; change both together.
        engine::Platform::setTargetPlatform(static_cast<engine::TargetPlatform>(platform));
    });
}

playdock_status playdock_set_drawing(int enabled) {
    // The switch lives in the director, which playdock_shutdown destroys, so the host sets it
    // again after a shutdown.
    return runEntry(
        [enabled] { engine::Director::getInstance()->setRenderingEnabled(enabled != 0); });
}

playdock_status playdock_start(int frame_width, int frame_height) {
    if (state().callbackDepth > 0) {
        return fail(PLAYDOCK_REENTRANT_CALL,
                    "playdock_start cannot be called from inside a host callback");
    }
    if (!acceptedFrameSize(frame_width, frame_height)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "the frame size must be positive and at most 16384");
    }
    // A second start succeeds without doing anything, and its size is ignored: after 800 by 600, a
    // start with 1024 by 768 leaves the view as it was. playdock_resize changes the size.
    if (state().started) {
        state().lastError.clear();
        return PLAYDOCK_OK;
    }
    return runEntry([&] {
        engine::Director* director = engine::Director::getInstance();
        director->setOpenGLView(engine::GLView::create(
            playdock::kWindowTitle,
            engine::Size(static_cast<float>(frame_width), static_cast<float>(frame_height))));
        // Set before the entry script, because the script may lead to host callbacks, and the
        // entries they call must find the engine running.
        state().started = true;
        playdock::runEntryScript();
    });
}

playdock_status playdock_shutdown(void) {
    if (state().callbackDepth > 0) {
        return fail(PLAYDOCK_REENTRANT_CALL,
                    "playdock_shutdown cannot be called from inside a host callback");
    }
    playdock_status status = PLAYDOCK_OK;
    // Only a started engine has a game to clean, but the teardown below runs in either case, since
    // the setters can create the engine's singletons before any start.
    if (state().started) {
        status = runEntry([] { playdock::clean(); });
    }
    // Kept aside because the next runEntry clears the last error, which would lose the message of
    // a failed clean.
    const std::string cleanError = state().lastError;
    const playdock_status teardown = runEntry([] {
        destroyEngine();
        resetFramework();
    });
    // Runs even when the clean or the teardown failed, so the interface always ends up not started
    // and without host callbacks.
    forgetHost();
    // A failed teardown takes precedence over a failed clean, and its own message is already in
    // the last error.
    if (teardown != PLAYDOCK_OK) {
        return teardown;
    }
    state().lastError = cleanError;
    return status;
}

playdock_status playdock_resize(int frame_width, int frame_height) {
    if (!acceptedFrameSize(frame_width, frame_height)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "the frame size must be positive and at most 16384");
    }
    return runOutsideCallback("playdock_resize", [&] {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        if (view != nullptr) {
            view->setFrameSize(static_cast<float>(frame_width), static_cast<float>(frame_height));
        }
        // Forgets the drawn frame along with its pixels, so playdock_frame returns
        // PLAYDOCK_NO_FRAME until a new frame is drawn at the new size. Pixel pointers handed out
        // before end here.
        state().frame = FrameCopy();
    });
}

playdock_status playdock_run_frame(double dt) {
    // A step that is negative, NaN or infinite counts as 0, so the frame still runs but no time
    // passes; a finite 7200 is cut to 3600.
    const double frame = std::isfinite(dt) && dt > 0 ? std::min(dt, kLongestFrame) : 0;
    return runOutsideCallback("playdock_run_frame", [frame] {
        engine::Director::getInstance()->mainLoop(frame);
        // Must follow mainLoop, because it takes the frame number the director has reached after
        // drawing. When mainLoop throws, the number of the earlier frame stays.
        noteDrawnFrame();
    });
}

playdock_status playdock_frame(playdock_frame_info* frame) {
    if (frame == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "playdock_frame needs a frame to fill");
    }
    *frame = playdock_frame_info{};
    // The record has been zeroed by now, so after this or a later refusal the host finds a NULL
    // pixel pointer and no stale one.
    if (!state().started) {
        return fail(PLAYDOCK_NOT_STARTED, "the engine is not running (playdock_start)");
    }
    // A reference, so that the image and the numbers written below last beyond this call.
    FrameCopy& copy = state().frame;
    if (copy.drawn == 0) {
        return fail(PLAYDOCK_NO_FRAME, "no frame has been drawn yet");
    }
    return runEntry([&] {
        // The pixels are copied only when the host asks, and once for each drawn frame. If frame 7
        // was drawn and copied, a second request reuses the copy; after frame 8 the numbers differ
        // and the buffer is read again.
        if (copy.copied != copy.drawn) {
            const engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
            if (view == nullptr || view->getFrameBuffer() == nullptr) {
                throw playdock::Error("the view that drew the frame is gone");
            }
            copy.image = view->getFrameBuffer()->toImage();
            copy.copied = copy.drawn;
        }
        frame->width = copy.image.getWidth();
        frame->height = copy.image.getHeight();
        // Bytes in a row, at 4 for each pixel and with no padding: a width of 100 gives 400.
        frame->stride = copy.image.getWidth() * 4;
        frame->pixels = copy.image.getData().data();
        frame->frame_number = copy.drawn;
    });
}

playdock_status playdock_touch(int phase, int touch_id, float x, float y) {
    // The range test relies on the touch phases being consecutive, from began to cancelled.
    // Coordinates that are NaN or infinite are refused before they can reach the scene.
    if (phase < PLAYDOCK_TOUCH_BEGAN || phase > PLAYDOCK_TOUCH_CANCELLED || !std::isfinite(x) ||
        !std::isfinite(y)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown touch phase or coordinates");
    }
    return runOutsideCallback("playdock_touch", [&] {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        if (view == nullptr) {
            return;
        }
        switch (phase) {
            case PLAYDOCK_TOUCH_BEGAN:
                view->handleTouchBegin(touch_id, x, y);
                break;
            case PLAYDOCK_TOUCH_MOVED:
                view->handleTouchMove(touch_id, x, y);
                break;
            case PLAYDOCK_TOUCH_ENDED:
                view->handleTouchEnd(touch_id, x, y);
                break;
            // Can only be the cancelled phase, since the range was checked above.
            default:
                view->handleTouchCancel(touch_id, x, y);
                break;
        }
    });
}

playdock_status playdock_key(int key, int pressed) {
    const std::optional<engine::KeyCode> code = engineKey(key);
    // An unknown key is refused before the callback and started checks, so it gives
    // PLAYDOCK_INVALID_ARGUMENT whatever the engine's state.
    if (!code) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "unknown key " + std::to_string(key));
    }
    return runOutsideCallback("playdock_key", [&] {
        engine::Director::getInstance()->getEventDispatcher()->dispatchKeyboard(*code,
                                                                                pressed != 0);
    });
}

playdock_status playdock_load(const char* config_json) {
    const std::string text = stringArgument(config_json);
    const bool onAndroid = engine::Platform::isAndroid();
    // The last argument decides about reporting: what escapes the launch goes to the crash handler
    // on Android only, and elsewhere it is left to the caller.
    const playdock_status status = runOutsideCallback(
        "playdock_load", [&] { playdock::load(text); }, onAndroid);
    // Any other status means that the call was refused and nothing was launched, so the recorded
    // outcome would belong to an earlier launch.
    if (status != PLAYDOCK_OK && status != PLAYDOCK_ERROR) {
        return status;
    }
    const playdock_status launched = launchStatus();
    // A launch can fail without throwing; runEntry then saw a success and left the last error
    // empty, so the message comes from the launch's own record.
    if (launched != PLAYDOCK_OK && status == PLAYDOCK_OK) {
        state().lastError = playdock::lastLaunchError();
    }
    // The recorded outcome is the more exact one: an escaped error with a malformed configuration
    // returns PLAYDOCK_MALFORMED_CONFIGURATION, while an error after a launch recorded as
    // successful stays PLAYDOCK_ERROR.
    return launched == PLAYDOCK_OK ? status : launched;
}

playdock_status playdock_clean(void) {
    return runOutsideCallback("playdock_clean", [] { playdock::clean(); });
}

playdock_status playdock_reload(void) {
    return runOutsideCallback("playdock_reload", [] { playdock::reload(); });
}

playdock_status playdock_command(const char* key, const char* params) {
    const std::string keyText = stringArgument(key);
    // NULL reaches the handler as a null pointer, meaning no parameter, while an empty string
    // arrives as a Value. The Value is a local, so the pointer is good only during the call.
    const std::optional<playdock::Value> parameter =
        params != nullptr ? std::optional<playdock::Value>(std::string(params)) : std::nullopt;
    return runStartedEntry(
        [&] { playdock::handleCommand(keyText, parameter ? &*parameter : nullptr); });
}

playdock_status playdock_command_json(const char* json) {
    const std::string text = stringArgument(json);
    return runStartedEntry([&] { playdock::NCLMessage(text); });
}

playdock_status playdock_send_message(const char* key, const char* text, const char** value) {
    // Keeps the answer alive for the host. The next call that stores an answer overwrites it,
    // including one made from a callback.
    static std::string lastValue;
    if (value != nullptr) {
        *value = nullptr;
    }
    const std::string keyText = stringArgument(key);
    const std::optional<std::string> message =
        text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    return runStartedEntry([&] {
        const std::optional<playdock::Value> result =
            playdock::MessageCenter::sendMessage(keyText, message);
        // Having no answer is not a failure: the status is PLAYDOCK_OK and the value stays NULL,
        // which sets it apart from an empty answer.
        if (result && value != nullptr) {
            lastValue = playdock::validUtf8(playdock::textOf(*result));
            *value = lastValue.c_str();
        }
    });
}

playdock_status playdock_enter_background(void) {
    return runStartedEntry([] { playdock::NCLEnterBackground(); });
}

playdock_status playdock_enter_foreground(void) {
    return runStartedEntry([] { playdock::NCLEnterForeground(); });
}

playdock_status playdock_exit(void) {
    // Passes the exit notice on to the framework; it does not clear the started flag here, which
    // playdock_shutdown does.
    return runStartedEntry([] { playdock::NCLExitCocos(); });
}

// A second name for playdock_command. Like the four entries after it, it only forwards, so the
// status and the last error are those of the entry it calls.
playdock_status playdock_handleCommand(const char* key, const char* params) {
    return playdock_command(key, params);
}

playdock_status playdock_NCLMessage(const char* json) {
    return playdock_command_json(json);
}

playdock_status playdock_NCLEnterBackground(void) {
    return playdock_enter_background();
}

playdock_status playdock_NCLEnterForeground(void) {
    return playdock_enter_foreground();
}

playdock_status playdock_NCLExitCocos(void) {
    return playdock_exit();
}

playdock_status playdock_message_describe(const char* text, const char* direction,
                                          const char* party, const char* inner, const char** json) {
    const std::optional<std::string> way = optionalArgument(direction);
    if (json == nullptr || (way && *way != "source" && *way != "target")) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_message_describe needs a place for the record and a direction of "
                    "\"source\", \"target\" or NULL");
    }
    *json = nullptr;
    const std::string message = stringArgument(text);
    playdock::InspectorChoice choice;
    // The source direction gives true and target gives false; with NULL the field stays as
    // InspectorChoice sets it, so the inspector gets no direction from the host.
    if (way) {
        choice.inbound = *way == "source";
    }
    choice.party = optionalArgument(party);
    choice.inner = optionalArgument(inner);
    const playdock_status status = runStartedEntry(
        [&] {
            inspectorAnswer() = playdock::writeJson(playdock::inspectTypedMessage(message, choice));
        },
        false);
    // Handed out only on success, since after a failure the shared text may still hold an earlier
    // answer. The false above keeps errors about the given message away from the crash handler.
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

playdock_status playdock_message_encode(const char* type_name, const char* message_json,
                                        const char* source, const char** json) {
    if (json == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_message_encode needs a place for the parameter");
    }
    *json = nullptr;
    const std::string type = stringArgument(type_name);
    const std::string value = stringArgument(message_json);
    const std::optional<std::string> from = optionalArgument(source);
    // Parsing the message happens inside the entry, so malformed JSON that throws comes back as
    // PLAYDOCK_ERROR with its message, without a report to the crash handler.
    const playdock_status status = runStartedEntry(
        [&] {
            inspectorAnswer() = playdock::writeJson(
                playdock::encodeTypedMessage(type, playdock::readJson(value), from));
        },
        false);
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

playdock_status playdock_set_clock(playdock_clock_fn clock, void* user_data) {
    return runEntry([&] {
        // The function and its user data are captured by value, so the user data must stay valid
        // until another clock is set or playdock_shutdown removes this one.
        playdock::setEpochClock(
            clock != nullptr ? playdock::EpochClock([clock, user_data] { return clock(user_data); })
                             : playdock::EpochClock());
    });
}

playdock_status playdock_set_audio_finished(playdock_audio_finished_fn finished, void* user_data) {
    return runEntry([&] {
        state().callbacks.audioFinished = finished;
        state().callbacks.audioFinishedUserData = user_data;
    });
}

playdock_status playdock_audio_play(const char* path, int loop, int* audio_id) {
    if (path == nullptr || audio_id == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_audio_play needs a path and a place for the id");
    }
    const std::string file(path);
    int played = engine::AudioEngine::INVALID_AUDIO_ID;
    const playdock_status status = runStartedEntry([&] {
        played = engine::AudioEngine::play2d(file, loop != 0);
        // Only a sound that really started gets the finish callback. announceAudioEnd is attached
        // even while the host has none, so one installed later still hears of this sound.
        if (played != engine::AudioEngine::INVALID_AUDIO_ID) {
            engine::AudioEngine::setFinishCallback(played, announceAudioEnd);
        }
    });
    if (status == PLAYDOCK_OK && played == engine::AudioEngine::INVALID_AUDIO_ID) {
        return fail(PLAYDOCK_ERROR, "cannot play the sound " + file);
    }
    *audio_id = played;
    return status;
}

playdock_status playdock_audio_file_duration(const char* path, double* seconds) {
    if (path == nullptr || seconds == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "playdock_audio_file_duration needs a path and a place for the length");
    }
    const std::string file(path);
    float length = engine::AudioEngine::TIME_UNKNOWN;
    const playdock_status status = runStartedEntry([&] {
        // The length is found by playing the file once at volume 0 and stopping it at once, so
        // this needs the running engine. No finish callback is attached, so the host is not told
        // of this sound.
        const int probe = engine::AudioEngine::play2d(file, false, 0.0f);
        length = engine::AudioEngine::getDuration(probe);
        engine::AudioEngine::stop(probe);
    });
    // A negative length means unknown and is turned into a failure, so PLAYDOCK_OK comes only with
    // a length of 0 or more.
    if (status == PLAYDOCK_OK && length < 0) {
        return fail(PLAYDOCK_ERROR, "cannot decode the sound " + file);
    }
    *seconds = length;
    return status;
}

playdock_status playdock_audio_control(int audio_id, int operation) {
    if (operation < PLAYDOCK_AUDIO_PAUSE || operation > PLAYDOCK_AUDIO_STOP_ALL) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown audio operation " + std::to_string(operation));
    }
    return runStartedEntry([&] { controlAudio(audio_id, operation); });
}

playdock_status playdock_audio_set_output(int enabled) {
    return runEntry([&] { engine::AudioEngine::setOutputEnabled(enabled != 0); });
}

// ---- Drawing through OpenGL ES --------------------------------------------------------

playdock_status playdock_set_drawing_backend(int backend) {
    // Compared with the two known numbers because the choice below would take any other number as
    // software.
    if (backend != PLAYDOCK_DRAWING_SOFTWARE && backend != PLAYDOCK_DRAWING_GLES) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown drawing backend " + std::to_string(backend));
    }
    return runEntry([backend] {
        engine::Director::getInstance()->setDrawingBackend(backend == PLAYDOCK_DRAWING_GLES
                                                               ? engine::DrawingBackend::OpenGLES
                                                               : engine::DrawingBackend::Software);
    });
}

playdock_status playdock_gl_context_lost(void) {
    // Does not ask for a started engine, so the host may report a lost context at any time, also
    // from inside a callback.
    return runEntry([] { engine::GlesRenderer::getInstance().contextLost(); });
}

playdock_status playdock_gl_frame_stats(playdock_gl_stats* stats) {
    if (stats == nullptr) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "playdock_gl_frame_stats needs a place to write");
    }
    *stats = playdock_gl_stats{};
    return runEntry([stats] {
        const engine::GlesRenderer& renderer = engine::GlesRenderer::getInstance();
        // Counts of the last frame the OpenGL ES renderer drew, whereas the texture count below is
        // the number it holds now. The record was zeroed first, so a failure before this point
        // leaves zeros.
        stats->draw_calls = renderer.getLastFrameStats().drawCalls;
        stats->texture_uploads = renderer.getLastFrameStats().textureUploads;
        stats->textures = renderer.getTextureCount();
    });
}

}  // extern "C"
