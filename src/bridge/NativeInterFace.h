// The command bridge to the host and the log and telemetry channels, as global functions.
//
// Outbound commands take the target platform's route at each call: the desktop build
// writes a console line ("executeCommand", a tab, {"cmd","params"}), Android calls static
// methods of the host's interface class through the engine's Java bridge, the iOS devices
// call class methods of "CocosView" and friends through the Objective-C bridge. An
// outbound parameter is a text or absent; an absent one prints and travels as "nil".
//
// Inbound, every command passes the bridge's ordered list of command interceptors (the
// typed channel adds its own at each launch), then the current handleCommand handler,
// which a game may replace with setHandleCommand. Loading the module
// "core.NativeInterFace" (start-up and every launch) empties the list and restores the
// plain handler, which prints the command and re-sends it as a custom event.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/PrintFormat.h"
#include "util/Value.h"

namespace playdock {

// ---- Outbound commands ----

// Hands a command to the host. Returns the host method's value on the iOS route when the
// call succeeds; nothing on the desktop and Android routes and on failure.
PLAYDOCK_API std::optional<Value> executeCommand(
    const std::string& key, std::optional<std::string_view> params = std::nullopt);
// Hands a command to the host's returnable route. Returns the returned text (Android) or
// value (iOS) when the call succeeds; nothing on the desktop route and on failure.
PLAYDOCK_API std::optional<Value> executeCommandWithReturn(
    const std::string& key, std::optional<std::string_view> params = std::nullopt);

// ---- Inbound commands ----

// A host-command handler: the key and the parameter (any value; nullptr when absent).
using CommandHandler = std::function<void(const std::string& key, const Value* params)>;

// Hands the command to the command interceptors, then, unless one took it, to the current
// handleCommand handler: by default it prints "native -> lua command: %s,
// params: %s" (never for "rtc_phonemes") and sends the custom event named by the key with
// the parameter as user data through the module manager's event manager; a key of the
// message center's handlers ("isPaused", "load", "network_response",
// "image_download_callback", "mirel_debug_log") runs its handler before the event.
PLAYDOCK_API void handleCommand(const std::string& key, const Value* params = nullptr);
// Replaces the current handleCommand handler (the one after the command interceptors).
PLAYDOCK_API void setHandleCommand(CommandHandler handler);
// The current handleCommand.
PLAYDOCK_API const CommandHandler& getHandleCommand();

// Custom event "event_come_to_background", no user data.
PLAYDOCK_API void NCLEnterBackground();
// Custom event "event_come_to_foreground", no user data.
PLAYDOCK_API void NCLEnterForeground();
// Prints "NCLExitCocos----", then custom event "exit_cocos", no user data.
PLAYDOCK_API void NCLExitCocos();
// Decodes {"keyStr", "dataStr"} and calls the current handleCommand with them; any other
// text prints "NCLMessage keyStr is nil" and dispatches nothing.
PLAYDOCK_API void NCLMessage(std::string_view text);
// Unbinds the global functions from the module manager's event manager and puts the
// plain handleCommand back, as before the bridge was first loaded (the engine's shutdown).
PLAYDOCK_API void unbindNativeInterFace();

// ---- Host operations ----

// Ends the game on the host ("_exitGame" on Android, "end" of "CocosView" elsewhere), then
// sends "exit_game" with the parameter.
PLAYDOCK_API void INFExitGame(std::optional<std::string_view> params = std::nullopt);
// Reports an exception to "reportException" of "CocosReporter"; nothing on Android.
PLAYDOCK_API void INFReportException(std::string_view stack, const Value& message);
// Android: calls "getPoint" and prints "testLuaCallJava  " and the number it returned.
PLAYDOCK_API void INFTestLuaCallJava(const Value* unused = nullptr);

// ---- Console channel and small commands ----

namespace detail {
// Sends one finished text through the console channel's route.
PLAYDOCK_API void printText(std::string_view text);
// Whether DISABLE_LOG silences the console channel now.
PLAYDOCK_API bool consoleSilenced();

}  // namespace detail

// Prints one text line on the platform's console channel (desktop console, Android "clog"
// command, "clog" of "CocosInterface" on iOS) unless DISABLE_LOG is on. With one argument
// it is printed unchanged (a percent sign stays); with more, the first is a printf format.
template <typename First, typename... Rest>
void ccprint(const First& first, const Rest&... rest) {
    if (!detail::consoleSilenced()) {
        detail::printText(lineText(first, rest...));
    }
}

// Does nothing, on every target.
void ccdump(const Value* value = nullptr, std::string_view description = {}, int nesting = 0);
// Sends "check_file" with {"fileName", "paths"}: every search path joined directly with
// every relative path, search paths outer, in list order.
PLAYDOCK_API void checkFileExists(const std::string& fileName,
                                  const std::vector<std::string>& relativePaths);
// Sends "set_multiple_touch_enabled" with {"enabled": flag}, or {} without a flag.
PLAYDOCK_API void setMultipleTouchEnabled(std::optional<bool> enabled = std::nullopt);

// ---- Log channels ----

// The six log level names. Build set-ups often define DEBUG and ERROR as macros: the
// members keep their names through those definitions.
#pragma push_macro("DEBUG")
#pragma push_macro("ERROR")
#undef DEBUG
#undef ERROR
struct PLAYDOCK_API LogLevels {
    std::string_view FATAL = "FATAL";
    std::string_view ERROR = "ERROR";
    std::string_view WARN = "WARN";
    std::string_view INFO = "INFO";
    std::string_view DEBUG = "DEBUG";
    std::string_view TRACE = "TRACE";
};
inline constexpr LogLevels LOG_LEVEL{};

// One remote log record ("cocos_clog"), level chosen by the message: "ERROR" for
// "AIvideoPage_CocosTraceback_Message", else "INFO".
PLAYDOCK_API void cclogCmd(const Value& message = Value(), const Value& requestData = Value());
// One remote log record with the level. A null message is sent as "".
PLAYDOCK_API void cclogWithLevel(const Value& message = Value(), const Value& requestData = Value(),
                                 std::string_view level = LOG_LEVEL.INFO);
PLAYDOCK_API void cclogFatal(const Value& message = Value(), const Value& requestData = Value());
PLAYDOCK_API void cclogError(const Value& message = Value(), const Value& requestData = Value());
PLAYDOCK_API void cclogWarn(const Value& message = Value(), const Value& requestData = Value());
PLAYDOCK_API void cclogInfo(const Value& message = Value(), const Value& requestData = Value());
PLAYDOCK_API void cclogDebug(const Value& message = Value(), const Value& requestData = Value());
PLAYDOCK_API void cclogTrace(const Value& message = Value(), const Value& requestData = Value());

// One offline log record ("offline_log"), kept on the device by the host.
PLAYDOCK_API void ccLocalLog(const Value& message = Value(), const Value& requestData = Value(),
                             std::string_view level = LOG_LEVEL.DEBUG);
#pragma pop_macro("ERROR")
#pragma pop_macro("DEBUG")
PLAYDOCK_API void ccLocalLogFatal(const Value& message = Value(),
                                  const Value& requestData = Value());
PLAYDOCK_API void ccLocalLogError(const Value& message = Value(),
                                  const Value& requestData = Value());
PLAYDOCK_API void ccLocalLogWarn(const Value& message = Value(),
                                 const Value& requestData = Value());
PLAYDOCK_API void ccLocalLogInfo(const Value& message = Value(),
                                 const Value& requestData = Value());
PLAYDOCK_API void ccLocalLogDebug(const Value& message = Value(),
                                  const Value& requestData = Value());
PLAYDOCK_API void ccLocalLogTrace(const Value& message = Value(),
                                  const Value& requestData = Value());

// Prints the line through ccprint, then sends it as a remote log record (always, even with
// DISABLE_LOG on). One argument is the message unchanged; more are a printf format and
// its values.
template <typename First, typename... Rest>
void cclog(const First& first, const Rest&... rest) {
    if constexpr (sizeof...(Rest) == 0) {
        ccprint(first);
        if constexpr (std::is_convertible_v<const First&, std::string_view>) {
            cclogCmd(Value(std::string(std::string_view(first))));
        } else {
            cclogCmd(Value(first));
        }
    } else {
        const std::string text = lineText(first, rest...);
        ccprint(text);
        cclogCmd(Value(text));
    }
}

// ---- Telemetry ----

// One telemetry record ("sensor_log") of the kind ("trigger", "monitor", "click") with the
// body, then its mirror in the remote log. The body is filled in place and afterwards
// also holds "event" = the event URL. Without a kind, or without an object body, nothing
// is sent.
PLAYDOCK_API void ccSensorCmd(std::optional<std::string_view> kind, Value* body,
                              bool useDefaultParams);
// A "trigger" event "AIvideoPage_CocosLog_Message" with "cocos_message" = the message as
// text. `data` is used as the body when it is an object, else a new body is.
PLAYDOCK_API void ccSensorLog(const Value& message, Value* data = nullptr);
// A "monitor" event named by the text; nothing when the name is not a text.
PLAYDOCK_API void newSensorLog(const Value& eventName, Value* data = nullptr);
// A "trigger" event "AIvideoPage_CocosTraceback_Message" with "cocos_stack" and
// "cocos_message".
PLAYDOCK_API void ccTraceback(std::string_view stack, const Value& message);

}  // namespace playdock
