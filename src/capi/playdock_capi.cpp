// The host-facing C interface. Each entry copies its strings, calls the framework inside a
// try block and turns whatever escapes into a status code: errors of the launch on the
// platforms other than Android are the caller's to handle and only recorded; every other
// failure first goes to the crash handler, as an error in a host call always has. Every
// text handed to the host (callbacks, last error) is valid UTF-8, invalid sequences U+FFFD.
#include "playdock/playdock.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "core/CrashHandler.h"
#include "core/Error.h"
#include "engine/AudioEngine.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/Event.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/FrameBuffer.h"
#include "engine/GLView.h"
#include "engine/HostBridge.h"
#include "engine/Image.h"
#include "engine/Platform.h"
#include "main.h"
#include "proto/internal/MessageInspector.h"
#include "util/Clock.h"
#include "util/Value.h"
#include "util/internal/HostText.h"

struct playdock_host_result {
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<nlohmann::json> value;
};

namespace {

// The longest frame the pump accepts, in seconds; longer ones count as this long.
constexpr double kLongestFrame = 3600;

// The message of the last failed call; "" after a call that succeeded.
std::string& lastError() {
    static std::string message;
    return message;
}

// Whether playdock_start() has run.
bool& engineStarted() {
    static bool started = false;
    return started;
}

// The text of a C string argument: "" for NULL.
std::string stringArgument(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Hands the exception being handled to the crash handler, which must not let anything out
// either.
void reportToCrashHandler() {
    const std::exception_ptr failure = std::current_exception();
    try {
        playdock::handleCrash(failure);
    } catch (...) {
        lastError() += " (the crash handler failed too)";
    }
}

// An optional text of a C string argument: none for NULL.
std::optional<std::string> optionalArgument(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// The text handed back by the inspector entries, valid until the next call.
std::string& inspectorAnswer() {
    static std::string answer;
    return answer;
}

// The engine's key code of a host key; nullopt for numbers that are no playdock_key_code.
std::optional<engine::KeyCode> engineKey(int key) {
    static const engine::KeyCode kCodes[] = {
        engine::KeyCode::KEY_BACK,       engine::KeyCode::KEY_MENU,
        engine::KeyCode::KEY_ESCAPE,     engine::KeyCode::KEY_ENTER,
        engine::KeyCode::KEY_SPACE,      engine::KeyCode::KEY_BACKSPACE,
        engine::KeyCode::KEY_LEFT_ARROW, engine::KeyCode::KEY_RIGHT_ARROW,
        engine::KeyCode::KEY_UP_ARROW,   engine::KeyCode::KEY_DOWN_ARROW};
    if (key < PLAYDOCK_KEY_BACK || key > PLAYDOCK_KEY_DOWN) {
        return std::nullopt;
    }
    return kCodes[key - PLAYDOCK_KEY_BACK];
}

// The copy of the frame that playdock_frame() hands out.
engine::Image& frameCopy() {
    static engine::Image image;
    return image;
}

// Runs an entry: PLAYDOCK_OK when it returns, PLAYDOCK_ERROR (reported to the crash
// handler unless `reportFailure` is false) when something escapes.
template <typename Function>
int runEntry(Function&& function, bool reportFailure = true) {
    lastError().clear();
    try {
        function();
        return PLAYDOCK_OK;
    } catch (...) {
        lastError() = playdock::currentExceptionMessage();
        if (reportFailure) {
            reportToCrashHandler();
        }
        return PLAYDOCK_ERROR;
    }
}

// Runs an entry that needs the started engine.
template <typename Function>
int runStartedEntry(Function&& function, bool reportFailure = true) {
    if (!engineStarted()) {
        lastError() = "the engine has not been started (playdock_start)";
        return PLAYDOCK_NOT_STARTED;
    }
    return runEntry(std::forward<Function>(function), reportFailure);
}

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

// The callbacks the host installed.
HostCallbacks& callbacks() {
    static HostCallbacks installed;
    return installed;
}

// The C string of a text for the host: the text's own when it is valid UTF-8, else a
// repaired copy kept in `repaired`.
const char* hostText(const std::string& text, std::string& repaired) {
    if (playdock::isValidUtf8(text)) {
        return text.c_str();
    }
    repaired = playdock::validUtf8(text);
    return repaired.c_str();
}

// The Java bridge's implementation: the call handed to the host's callback, every text
// valid UTF-8.
engine::JavaCallResult callJava(const engine::JavaCall& call) {
    std::vector<std::string> repaired(call.args.size() + 2);
    std::vector<const char*> args;
    args.reserve(call.args.size());
    for (std::size_t index = 0; index < call.args.size(); ++index) {
        args.push_back(hostText(call.args[index], repaired[index]));
    }
    const char* className = hostText(call.className, repaired[call.args.size()]);
    const char* methodName = hostText(call.methodName, repaired[call.args.size() + 1]);
    playdock_host_result result;
    const HostCallbacks& host = callbacks();
    const int ok = host.java(host.javaUserData, className, methodName, call.signature.c_str(),
                             args.data(), args.size(), &result);
    return {ok != 0, std::move(result.text), result.number};
}

// The Objective-C bridge's implementation: the call handed to the host's callback, the
// dictionary as JSON text.
engine::ObjCCallResult callObjC(const engine::ObjCCall& call) {
    const std::optional<std::string> dictionary =
        call.arguments.is_null() ? std::nullopt
                                 : std::optional<std::string>(playdock::writeJson(call.arguments));
    std::string repairedClass;
    std::string repairedMethod;
    playdock_host_result result;
    const HostCallbacks& host = callbacks();
    const int ok = host.objc(host.objcUserData, hostText(call.className, repairedClass),
                             hostText(call.methodName, repairedMethod),
                             dictionary ? dictionary->c_str() : nullptr, &result);
    std::optional<nlohmann::json> value = std::move(result.value);
    if (!value && result.text) {
        value = nlohmann::json(*result.text);
    } else if (!value && result.number) {
        value = nlohmann::json(*result.number);
    }
    return {ok != 0, std::move(value)};
}

// The console sink: each line handed to the host's callback as a C string of valid UTF-8.
void printToHost(std::string_view line) {
    const std::string text = playdock::validUtf8(line);
    const HostCallbacks& host = callbacks();
    host.console(host.consoleUserData, text.c_str());
}

// Whether the target platform is Android now.
bool onAndroid() {
    return engine::Platform::isAndroid();
}

// The finish callback of the sounds a host plays: handed on to the host's callback.
void announceAudioEnd(int audioId, const std::string& path) {
    const HostCallbacks& host = callbacks();
    if (host.audioFinished != nullptr) {
        host.audioFinished(host.audioFinishedUserData, audioId, path.c_str());
    }
}

// One playdock_audio_operation on the engine's audio.
void controlAudio(int audioId, int operation) {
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
        default:
            engine::AudioEngine::stopAll();
            break;
    }
}

}  // namespace

extern "C" {

void playdock_host_result_set_text(playdock_host_result* result, const char* text) {
    if (result != nullptr) {
        result->text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    }
}

void playdock_host_result_set_number(playdock_host_result* result, double number) {
    if (result != nullptr) {
        result->number = number;
    }
}

void playdock_host_result_set_json(playdock_host_result* result, const char* json) {
    if (result == nullptr || json == nullptr) {
        return;
    }
    nlohmann::json value = playdock::readJsonOrDiscarded(json);
    result->value = value.is_discarded() ? nlohmann::json(std::string(json)) : std::move(value);
}

int playdock_set_java_static_call(playdock_java_static_call_fn call, void* user_data) {
    return runEntry([&] {
        callbacks().java = call;
        callbacks().javaUserData = user_data;
        engine::JavaBridge::setImplementation(
            call != nullptr ? callJava : engine::JavaBridge::Implementation());
    });
}

int playdock_set_objc_class_call(playdock_objc_class_call_fn call, void* user_data) {
    return runEntry([&] {
        callbacks().objc = call;
        callbacks().objcUserData = user_data;
        engine::ObjCBridge::setImplementation(
            call != nullptr ? callObjC : engine::ObjCBridge::Implementation());
    });
}

int playdock_set_console_line(playdock_console_line_fn line, void* user_data) {
    return runEntry([&] {
        callbacks().console = line;
        callbacks().consoleUserData = user_data;
        if (line != nullptr) {
            engine::Console::setSink(printToHost);
        } else {
            engine::Console::resetSink();
        }
    });
}

int playdock_set_writable_path(const char* path) {
    return runEntry(
        [&] { engine::FileUtils::getInstance()->setWritablePath(stringArgument(path)); });
}

int playdock_set_target_platform(int platform) {
    if (platform < PLAYDOCK_PLATFORM_DESKTOP || platform > PLAYDOCK_PLATFORM_OTHER) {
        lastError() = "unknown target platform " + std::to_string(platform);
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    return runEntry([&] {
        engine::Platform::setTargetPlatform(static_cast<engine::TargetPlatform>(platform));
    });
}

int playdock_start(int frame_width, int frame_height) {
    if (frame_width <= 0 || frame_height <= 0) {
        lastError() = "the frame size must be positive";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    if (engineStarted()) {
        lastError().clear();
        return PLAYDOCK_OK;
    }
    return runEntry([&] {
        engine::Director* director = engine::Director::getInstance();
        director->setOpenGLView(engine::GLView::create(
            playdock::kWindowTitle,
            engine::Size(static_cast<float>(frame_width), static_cast<float>(frame_height))));
        engineStarted() = true;
        playdock::runEntryScript();
    });
}

int playdock_load(const char* config_json) {
    const std::string text = stringArgument(config_json);
    return runStartedEntry([&] { playdock::load(text); }, onAndroid());
}

int playdock_clean(void) {
    return runStartedEntry([] { playdock::clean(); });
}

int playdock_reload(void) {
    return runStartedEntry([] { playdock::reload(); });
}

int playdock_handle_command(const char* key, const char* params) {
    const std::string keyText = stringArgument(key);
    const std::optional<playdock::Value> parameter =
        params != nullptr ? std::optional<playdock::Value>(std::string(params)) : std::nullopt;
    return runStartedEntry(
        [&] { playdock::handleCommand(keyText, parameter ? &*parameter : nullptr); });
}

int playdock_ncl_message(const char* json) {
    const std::string text = stringArgument(json);
    return runStartedEntry([&] { playdock::NCLMessage(text); });
}

int playdock_send_message(const char* key, const char* text, const char** value) {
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
        if (result && value != nullptr) {
            lastValue = playdock::validUtf8(playdock::textOf(*result));
            *value = lastValue.c_str();
        }
    });
}

int playdock_ncl_enter_background(void) {
    return runStartedEntry([] { playdock::NCLEnterBackground(); });
}

int playdock_ncl_enter_foreground(void) {
    return runStartedEntry([] { playdock::NCLEnterForeground(); });
}

int playdock_ncl_exit_cocos(void) {
    return runStartedEntry([] { playdock::NCLExitCocos(); });
}

int playdock_main_loop(double dt) {
    const double frame = std::isfinite(dt) && dt > 0 ? std::min(dt, kLongestFrame) : 0;
    return runStartedEntry([frame] { engine::Director::getInstance()->mainLoop(frame); });
}

int playdock_touch(int phase, int touch_id, float x, float y) {
    if (phase < PLAYDOCK_TOUCH_BEGAN || phase > PLAYDOCK_TOUCH_CANCELLED || !std::isfinite(x) ||
        !std::isfinite(y)) {
        lastError() = "unknown touch phase or coordinates";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    return runStartedEntry([&] {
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
            default:
                view->handleTouchCancel(touch_id, x, y);
                break;
        }
    });
}

int playdock_key(int key, int pressed) {
    const std::optional<engine::KeyCode> code = engineKey(key);
    if (!code) {
        lastError() = "unknown key " + std::to_string(key);
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    return runStartedEntry([&] {
        engine::Director::getInstance()->getEventDispatcher()->dispatchKeyboard(*code,
                                                                                pressed != 0);
    });
}

int playdock_frame(playdock_frame_info* frame) {
    if (frame == nullptr) {
        lastError() = "playdock_frame needs a frame to fill";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    *frame = playdock_frame_info{};
    return runStartedEntry(
        [&] {
            engine::Director* director = engine::Director::getInstance();
            const engine::GLView* view = director->getOpenGLView();
            if (view == nullptr || view->getFrameBuffer() == nullptr) {
                throw playdock::Error("no frame has been drawn yet");
            }
            frameCopy() = view->getFrameBuffer()->toImage();
            frame->width = frameCopy().getWidth();
            frame->height = frameCopy().getHeight();
            frame->stride = frameCopy().getWidth() * 4;
            frame->pixels = frameCopy().getData().data();
            frame->frame_number = director->getTotalFrames();
        },
        false);
}

int playdock_message_describe(const char* text, const char* direction, const char* party,
                              const char* inner, const char** json) {
    const std::optional<std::string> way = optionalArgument(direction);
    if (json == nullptr || (way && *way != "source" && *way != "target")) {
        lastError() =
            "playdock_message_describe needs a place for the record and a direction "
            "of \"source\", \"target\" or NULL";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    *json = nullptr;
    const std::string message = stringArgument(text);
    playdock::InspectorChoice choice;
    if (way) {
        choice.inbound = *way == "source";
    }
    choice.party = optionalArgument(party);
    choice.inner = optionalArgument(inner);
    const int status = runStartedEntry(
        [&] {
            inspectorAnswer() = playdock::writeJson(playdock::inspectTypedMessage(message, choice));
        },
        false);
    if (status == PLAYDOCK_OK) {
        *json = inspectorAnswer().c_str();
    }
    return status;
}

int playdock_message_encode(const char* type_name, const char* message_json, const char* source,
                            const char** json) {
    if (json == nullptr) {
        lastError() = "playdock_message_encode needs a place for the parameter";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    *json = nullptr;
    const std::string type = stringArgument(type_name);
    const std::string value = stringArgument(message_json);
    const std::optional<std::string> from = optionalArgument(source);
    const int status = runStartedEntry(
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

int playdock_set_clock(playdock_clock_fn clock, void* user_data) {
    return runEntry([&] {
        playdock::setEpochClock(
            clock != nullptr ? playdock::EpochClock([clock, user_data] { return clock(user_data); })
                             : playdock::EpochClock());
    });
}

int playdock_set_audio_finished(playdock_audio_finished_fn finished, void* user_data) {
    return runEntry([&] {
        callbacks().audioFinished = finished;
        callbacks().audioFinishedUserData = user_data;
    });
}

int playdock_audio_play(const char* path, int loop, int* audio_id) {
    if (path == nullptr || audio_id == nullptr) {
        lastError() = "playdock_audio_play needs a path and a place for the id";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    const std::string file(path);
    int played = engine::AudioEngine::INVALID_AUDIO_ID;
    const int status = runStartedEntry([&] {
        played = engine::AudioEngine::play2d(file, loop != 0);
        if (played != engine::AudioEngine::INVALID_AUDIO_ID) {
            engine::AudioEngine::setFinishCallback(played, announceAudioEnd);
        }
    });
    if (status == PLAYDOCK_OK && played == engine::AudioEngine::INVALID_AUDIO_ID) {
        lastError() = "cannot play the sound " + file;
        return PLAYDOCK_ERROR;
    }
    *audio_id = played;
    return status;
}

int playdock_audio_file_duration(const char* path, double* seconds) {
    if (path == nullptr || seconds == nullptr) {
        lastError() = "playdock_audio_file_duration needs a path and a place for the length";
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    const std::string file(path);
    float length = engine::AudioEngine::TIME_UNKNOWN;
    const int status = runStartedEntry([&] {
        const int probe = engine::AudioEngine::play2d(file, false, 0.0f);
        length = engine::AudioEngine::getDuration(probe);
        engine::AudioEngine::stop(probe);
    });
    if (status == PLAYDOCK_OK && length < 0) {
        lastError() = "cannot decode the sound " + file;
        return PLAYDOCK_ERROR;
    }
    *seconds = length;
    return status;
}

int playdock_audio_control(int audio_id, int operation) {
    if (operation < PLAYDOCK_AUDIO_PAUSE || operation > PLAYDOCK_AUDIO_STOP_ALL) {
        lastError() = "unknown audio operation " + std::to_string(operation);
        return PLAYDOCK_INVALID_ARGUMENT;
    }
    return runStartedEntry([&] { controlAudio(audio_id, operation); });
}

int playdock_audio_set_output(int enabled) {
    return runEntry([&] { engine::AudioEngine::setOutputEnabled(enabled != 0); });
}

const char* playdock_last_error(void) {
    if (!playdock::isValidUtf8(lastError())) {
        lastError() = playdock::validUtf8(lastError());
    }
    return lastError().c_str();
}

}  // extern "C"
