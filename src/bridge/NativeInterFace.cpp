// The command bridge, the console channel, and the log and telemetry channels. The
// bridge keeps one binding, written each time the module "core.NativeInterFace" loads:
// the current handleCommand and the event manager that the NCL entries send through.
#include "bridge/NativeInterFace.h"

#include <memory>

#include "bridge/internal/LogRecord.h"
#include "config.h"
#include "core/CocosManager.h"
#include "core/GlobalConfig.h"
#include "core/internal/CoreModules.h"
#include "engine/Console.h"
#include "engine/FileUtils.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace playdock {

namespace {

// The signatures are JNI method descriptors: parameter types in parentheses, then the return type,
// with V for void. Each must match the host's Java method exactly, or the lookup finds no method.
constexpr const char* kStringToVoid = "(Ljava/lang/String;)V";
constexpr const char* kTwoStringsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kTwoStringsToString =
    "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";

// The three routes of an outbound call.
enum class Route { Desktop, Android, ClassMethods };

// The route that the target platform takes now.
Route currentRoute() {
    // Asked anew for each call, nothing is cached. Every target that is neither desktop nor
    // Android falls to the class methods.
    switch (engine::Platform::getTargetPlatform()) {
        case engine::TargetPlatform::Desktop:
            return Route::Desktop;
        case engine::TargetPlatform::Android:
            return Route::Android;
        default:
            return Route::ClassMethods;
    }
}

// The plain handleCommand: prints the command and re-sends it as a custom event.
void plainHandleCommand(const std::string& key, const Value* params) {
    // Only the printed line is skipped for this key; the event below is still sent.
    if (key != "rtc_phonemes") {
        ccprint("native -> lua command: %s, params: %s", key, params);
    }
    // Taken from the manager at each command, not from the binding, so this path works before the
    // module has loaded. The NCL entries use the manager bound at loading instead.
    const std::shared_ptr<EventManager> eventManager =
        CocosManager::getInstance()->getEventManager();
    eventManager->sendEvent(key, params);
}

// What the module's last loading bound the global functions to.
struct Binding {
    // Shared so that a handler replaced while it runs stays alive until it returns.
    std::shared_ptr<const CommandHandler> handleCommand =
        std::make_shared<const CommandHandler>(plainHandleCommand);
    // Empty until the module has loaded, which is how boundEventManager tells that loading is
    // still due. The handler above has a usable default from the start.
    std::shared_ptr<EventManager> eventManager;
};

// The one binding of the bridge's global functions.
Binding& binding() {
    // Being local to the function, the binding is built at its first use, so callers do not depend
    // on the order in which static objects are initialized.
    static Binding current;
    return current;
}

// The event manager that the bridge took when it was loaded (loading it first if never).
std::shared_ptr<EventManager> boundEventManager() {
    if (!binding().eventManager) {
        // The module's loading writes the handler as well as the event manager, so a handler set
        // before the first loading is replaced by the plain one here.
        requireModule(kNativeInterFaceModule);
    }
    return binding().eventManager;
}

// The dictionary {"cmd", "params"} of a command; an absent parameter is left out.
Value commandDictionary(const std::string& key, std::optional<std::string_view> params) {
    Value dictionary = {{"cmd", key}};
    // An empty text counts as present: "ready" with "" gives {"cmd":"ready","params":""}, while an
    // absent parameter gives {"cmd":"ready"}.
    if (params) {
        dictionary["params"] = *params;
    }
    return dictionary;
}

// The text a Java parameter carries: the parameter, or "nil" when absent.
std::string_view javaText(std::optional<std::string_view> params) {
    // An empty text stays empty. On the Java side an absent parameter therefore looks the same as
    // the text "nil".
    return params ? *params : std::string_view("nil");
}

// The texts of a Java call's String parameters, each copied once.
std::vector<std::string> javaArgs(std::initializer_list<std::string_view> texts) {
    // The braces hold two iterators, not two texts, so the vector's range constructor runs. It
    // builds each string explicitly, which a string_view needs, as it does not convert to
    // std::string by itself.
    return {texts.begin(), texts.end()};
}

// Calls a static method of the host's interface class (slash form).
engine::JavaCallResult callInterface(const char* method, const char* signature,
                                     std::vector<std::string> args = {}) {
    return engine::JavaBridge::callStaticMethod(globalConfig().ANDROID_INTERFACE_CLASS, method,
                                                signature, std::move(args));
}

// The outcome of a returnable call: whether it succeeded and what it gave back (the
// returned text on Android, the method's value elsewhere).
struct Returned {
    // Success and value are separate because a call can succeed and still give nothing back.
    bool ok = false;
    std::optional<Value> value;
};

// Calls the returnable route of Android or of the class methods.
Returned callReturnable(Route route, const std::string& key,
                        std::optional<std::string_view> params) {
    // Knows only two routes: whatever is not Android goes to the Objective-C bridge. The caller
    // must have dealt with the desktop route before.
    if (route == Route::Android) {
        const engine::JavaCallResult result = engine::JavaBridge::callStaticMethod(
            globalConfig().ANDROID_CLASSNAME_V2, "receiveLuaMessageWithReturnValue",
            kTwoStringsToString, javaArgs({key, javaText(params)}));
        return {result.ok, result.text ? std::optional<Value>(*result.text) : std::nullopt};
    }
    // Not const, so that the value can be moved out below.
    engine::ObjCCallResult result = engine::ObjCBridge::callStaticMethod(
        "CocosView", "executeReturnableCommand", commandDictionary(key, params));
    return {result.ok, std::move(result.value)};
}

// Sends a log record with the command.
void sendLogRecord(const char* command, std::string_view level, const Value& message,
                   const Value& requestData) {
    executeCommand(command, writeJson(buildLogRecord(level, message, requestData)));
}

// The launch state that telemetry carries, read now.
TelemetryLaunchState telemetryLaunchState() {
    const Config& settings = config();
    return {settings.CC_START_TIME, settings.CC_SCHEME_VERSION, settings.CC_USE_NATIVE_PLAY_AUDIO,
            settings.CC_CONFIG_JSON.get()};
}

// A body for ccSensorLog and newSensorLog: the caller's when it is an object.
Value* bodyOf(Value* data, Value& fresh) {
    // The result may point at `fresh`, so the caller must keep `fresh` alive as long as it uses
    // the body. When `data` is an object, later writes change the caller's own value.
    return data != nullptr && data->is_object() ? data : &fresh;
}

}  // namespace

// The three modules come first because the binding takes its event manager from CocosManager. Each
// loading drops the handler set with setHandleCommand, so a hook has to be installed again
// afterwards. The module name is not used.
engine::ModuleValue loadNativeInterFaceModule(const std::string&) {
    requireModule(kGlobalConfigModule);
    requireModule(kMessageCenterModule);
    requireModule(kCocosManagerModule);
    Binding& current = binding();
    current.handleCommand = std::make_shared<const CommandHandler>(plainHandleCommand);
    current.eventManager = CocosManager::getInstance()->getEventManager();
    return true;
}

std::optional<Value> executeCommand(const std::string& key,
                                    std::optional<std::string_view> params) {
    switch (currentRoute()) {
        case Route::Desktop:
            // Printed straight to the console, not through ccprint, so DISABLE_LOG does not
            // silence it.
            engine::Console::print("executeCommand\t" + writeJson(commandDictionary(key, params)));
            return std::nullopt;
        case Route::Android:
            // This method takes no arguments, so a parameter given with the key is dropped.
            if (key == "load_success") {
                callInterface("load_success", "()V");
            } else if (key == "sensor_log") {
                // The method itself stands for the key, so only the parameter travels. Keys
                // without a method of their own go through receiveLuaMessage, which gets both
                // texts.
                callInterface("sensor_log", kStringToVoid, javaArgs({javaText(params)}));
            } else {
                callInterface("receiveLuaMessage", kTwoStringsToVoid,
                              javaArgs({key, javaText(params)}));
            }
            // The outcome of the Java call is not looked at: a failed call prints nothing here,
            // unlike on the class-method route.
            return std::nullopt;
        case Route::ClassMethods:
            break;
    }
    engine::ObjCCallResult result = engine::ObjCBridge::callStaticMethod(
        "CocosView", "executeCommand", commandDictionary(key, params));
    if (!result.ok) {
        ccprint("lua -> native failed: %s", key);
        return std::nullopt;
    }
    ccprint("lua -> native success: %s", key);
    // Can be empty after a successful call too, so an empty result alone does not tell the caller
    // that the command failed. The explicit move is needed because a member of a local is not
    // moved on return by itself.
    return std::move(result.value);
}

std::optional<Value> executeCommandWithReturn(const std::string& key,
                                              std::optional<std::string_view> params) {
    const Route route = currentRoute();
    if (route == Route::Desktop) {
        engine::Console::print("executeCommandWithReturn\t" +
                               writeJson(commandDictionary(key, params)));
        return std::nullopt;
    }
    Returned result = callReturnable(route, key, params);
    // Points into `result`, so both prints must come before the value is moved out at the end.
    const Value* shown = result.value ? &*result.value : nullptr;
    if (!result.ok) {
        ccprint("lua -> native failed: cmd = %s, ret = %s", key, shown);
        return std::nullopt;
    }
    ccprint("lua -> native success: cmd = %s, ret = %s", key, shown);
    return std::move(result.value);
}

void handleCommand(const std::string& key, const Value* params) {
    // This local copy of the pointer keeps the running handler alive if it calls setHandleCommand
    // or causes the module to load again. The new handler then takes effect from the next command.
    const std::shared_ptr<const CommandHandler> handler = binding().handleCommand;
    (*handler)(key, params);
}

// The handler must not be empty: calling an empty std::function throws std::bad_function_call at
// the next command.
void setHandleCommand(CommandHandler handler) {
    binding().handleCommand = std::make_shared<const CommandHandler>(std::move(handler));
}

// The reference holds only until the handler is next replaced, by setHandleCommand or by a loading
// of the module. A hook that wants to call the previous handler must keep a copy of it.
const CommandHandler& getHandleCommand() {
    return *binding().handleCommand;
}

void NCLEnterBackground() {
    boundEventManager()->sendEvent("event_come_to_background");
}

void NCLEnterForeground() {
    boundEventManager()->sendEvent("event_come_to_foreground");
}

void NCLExitCocos() {
    ccprint("NCLExitCocos----");
    boundEventManager()->sendEvent("exit_cocos");
}

void NCLMessage(std::string_view text) {
    const Value message = readJsonOrDiscarded(text);
    const Value* key = member(message, "keyStr");
    // A key that is present but null is treated like a missing one.
    if (key == nullptr || key->is_null()) {
        ccprint("NCLMessage keyStr is nil");
        return;
    }
    // A key that is not a text is passed on in its text form. The parameter belongs to the local
    // `message`, so a handler that needs it after returning must copy it.
    handleCommand(textOf(*key), member(message, "dataStr"));
}

void INFExitGame(std::optional<std::string_view> params) {
    if (currentRoute() == Route::Android) {
        callInterface("_exitGame", "()V");
    } else {
        // Every target but Android takes this branch, the desktop included.
        engine::ObjCBridge::callStaticMethod("CocosView", "end", Value::object());
    }
    // Sent after the host's own end call, on every route; only this command carries the caller's
    // parameter.
    executeCommand("exit_game", params);
}

void INFReportException(std::string_view stack, const Value& message) {
    if (currentRoute() == Route::Android) {
        return;
    }
    engine::ObjCBridge::callStaticMethod("CocosReporter", "reportException",
                                         {{"stack", stack}, {"message", textOf(message)}});
}

void INFTestLuaCallJava(const Value*) {
    if (currentRoute() != Route::Android) {
        return;
    }
    const engine::JavaCallResult result = callInterface("getPoint", "()I");
    if (result.ok) {
        // A call that succeeds without a number prints "nil"; a failed call prints nothing.
        ccprint("testLuaCallJava  " + (result.number ? numberText(*result.number) : "nil"));
    }
}

namespace detail {

bool consoleSilenced() {
    // Read at each print, so a change of the setting applies from the next line on.
    return globalConfig().DISABLE_LOG;
}

void printText(const std::string& text) {
    switch (currentRoute()) {
        case Route::Desktop:
            engine::Console::print("ccprint\t" + text);
            break;
        case Route::Android:
            // Does not loop: the Android route of executeCommand returns without calling ccprint.
            executeCommand("clog", text);
            break;
        case Route::ClassMethods:
            // Goes to the bridge directly because executeCommand prints its outcome through
            // ccprint on this route, which would come back here without end.
            engine::ObjCBridge::callStaticMethod("CocosInterface", "clog", {{"log", text}});
            break;
    }
}

}  // namespace detail

void ccdump(const Value*, std::string_view, int) {}

void checkFileExists(const std::string& fileName, const std::vector<std::string>& relativePaths) {
    // Made an array from the start, so that with no paths the record holds an empty list and not
    // null.
    Value paths = Value::array();
    for (const std::string& searchPath : engine::FileUtils::getInstance()->getSearchPaths()) {
        for (const std::string& relativePath : relativePaths) {
            // No separator is put in, so a search path must bring its own trailing slash. Search
            // paths "a/" and "b/" with "x" and "y" give "a/x", "a/y", "b/x", "b/y".
            paths.push_back(searchPath + relativePath);
        }
    }
    executeCommand("check_file", writeJson({{"fileName", fileName}, {"paths", paths}}));
}

void setMultipleTouchEnabled(std::optional<bool> enabled) {
    // Made an object from the start, so that a call without a flag writes {} and not null.
    Value parameter = Value::object();
    if (enabled) {
        parameter["enabled"] = *enabled;
    }
    executeCommand("set_multiple_touch_enabled", writeJson(parameter));
}

void cclogCmd(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, levelForMessage(message));
}

void cclogWithLevel(const Value& message, const Value& requestData, std::string_view level) {
    // The remote and the offline channel build their records alike; only the command name differs,
    // and with it what the host does with the record.
    sendLogRecord("cocos_clog", level, message, requestData);
}

void cclogFatal(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.FATAL);
}

void cclogError(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.ERROR);
}

void cclogWarn(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.WARN);
}

void cclogInfo(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.INFO);
}

void cclogDebug(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.DEBUG);
}

void cclogTrace(const Value& message, const Value& requestData) {
    cclogWithLevel(message, requestData, LOG_LEVEL.TRACE);
}

void ccLocalLog(const Value& message, const Value& requestData, std::string_view level) {
    sendLogRecord("offline_log", level, message, requestData);
}

void ccLocalLogFatal(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.FATAL);
}

void ccLocalLogError(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.ERROR);
}

void ccLocalLogWarn(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.WARN);
}

void ccLocalLogInfo(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.INFO);
}

void ccLocalLogDebug(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.DEBUG);
}

void ccLocalLogTrace(const Value& message, const Value& requestData) {
    ccLocalLog(message, requestData, LOG_LEVEL.TRACE);
}

void ccSensorCmd(std::optional<std::string_view> kind, Value* body, bool useDefaultParams) {
    // Checked before anything is written, so a rejected call leaves the caller's body as it was.
    if (!kind || body == nullptr || !body->is_object()) {
        return;
    }
    const std::string url = telemetryUrl(*kind, globalConfig().ABROAD_VERSION);
    // Must run before the record text is built, since it completes the body in place.
    fillTelemetryBody(*body, telemetryLaunchState(), useDefaultParams);
    // The text is made before "event" is added below, so the URL entry set there appears in the
    // log mirror but not in this record.
    executeCommand("sensor_log", telemetryRecordText(url, *body));
    (*body)["event"] = url;
    const Value* eventName = member(*body, "event_name");
    // The event name becomes the log message and thereby picks the level: a body from ccTraceback
    // is mirrored as "ERROR", other event names as "INFO". A body without a name is logged as
    // "sensorMessage".
    cclogCmd(eventName != nullptr ? *eventName : Value("sensorMessage"), *body);
}

// Both entries are overwritten if the caller's object already has them, and the caller's object
// keeps everything ccSensorCmd adds.
void ccSensorLog(const Value& message, Value* data) {
    Value fresh = Value::object();
    Value* body = bodyOf(data, fresh);
    (*body)["event_name"] = "AIvideoPage_CocosLog_Message";
    (*body)["cocos_message"] = textOf(message);
    ccSensorCmd("trigger", body, true);
}

void newSensorLog(const Value& eventName, Value* data) {
    // Tested before the body is chosen, so a name that is not a text leaves `data` unchanged.
    if (!eventName.is_string()) {
        return;
    }
    Value fresh = Value::object();
    Value* body = bodyOf(data, fresh);
    (*body)["event_name"] = eventName;
    ccSensorCmd("monitor", body, true);
}

void ccTraceback(std::string_view stack, const Value& message) {
    // A body of its own, so nothing of the caller's is changed. It is always an object, so
    // ccSensorCmd does not turn it away.
    Value body = {{"event_name", "AIvideoPage_CocosTraceback_Message"},
                  {"cocos_stack", stack},
                  {"cocos_message", textOf(message)}};
    ccSensorCmd("trigger", &body, true);
}

}  // namespace playdock
