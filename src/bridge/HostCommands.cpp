// The outbound host commands (executeCommand, executeCommandWithReturn, the INF calls) and
// the console channel, each taking the route of the current target platform.
#include "bridge/NativeInterFace.h"

#include "bridge/internal/HostRoutes.h"
#include "core/GlobalConfig.h"
#include "engine/Console.h"
#include "engine/FileUtils.h"
#include "engine/HostBridge.h"

namespace playdock {

using bridge::callInterface;
using bridge::commandDictionary;
using bridge::currentRoute;
using bridge::javaArgs;
using bridge::javaText;
using bridge::Route;

namespace {

// The outcome of a returnable call: whether it succeeded and what it gave back (the
// returned text on Android, the method's value elsewhere).
struct Returned {
    bool ok = false;
    std::optional<Value> value;
};

// Calls the returnable route of Android or of the class methods.
Returned callReturnable(Route route, const std::string& key,
                        std::optional<std::string_view> params) {
    if (route == Route::Android) {
        const engine::JavaCallResult result = engine::JavaBridge::callStaticMethod(
            globalConfig().ANDROID_CLASSNAME_V2, "receiveLuaMessageWithReturnValue",
            bridge::kTwoStringsToString, javaArgs({key, javaText(params)}));
        return {result.ok, result.text ? std::optional<Value>(*result.text) : std::nullopt};
    }
    engine::ObjCCallResult result = engine::ObjCBridge::callStaticMethod(
        "CocosView", "executeReturnableCommand", commandDictionary(key, params));
    return {result.ok, std::move(result.value)};
}

}  // namespace

std::optional<Value> executeCommand(const std::string& key,
                                    std::optional<std::string_view> params) {
    switch (currentRoute()) {
        case Route::Desktop:
            engine::Console::print("executeCommand\t" + writeJson(commandDictionary(key, params)));
            return std::nullopt;
        case Route::Android:
            if (key == "load_success") {
                callInterface("load_success", "()V");
            } else if (key == "sensor_log") {
                callInterface("sensor_log", bridge::kStringToVoid, javaArgs({javaText(params)}));
            } else {
                callInterface("receiveLuaMessage", bridge::kTwoStringsToVoid,
                              javaArgs({key, javaText(params)}));
            }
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
    const Value* shown = result.value ? &*result.value : nullptr;
    if (!result.ok) {
        ccprint("lua -> native failed: cmd = %s, ret = %s", key, shown);
        return std::nullopt;
    }
    ccprint("lua -> native success: cmd = %s, ret = %s", key, shown);
    return std::move(result.value);
}

void INFExitGame(std::optional<std::string_view> params) {
    if (currentRoute() == Route::Android) {
        callInterface("_exitGame", "()V");
    } else {
        engine::ObjCBridge::callStaticMethod("CocosView", "end", Value::object());
    }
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
        ccprint("testLuaCallJava  " + (result.number ? numberText(*result.number) : "nil"));
    }
}

namespace detail {

bool consoleSilenced() {
    return globalConfig().DISABLE_LOG;
}

void printText(const std::string& text) {
    switch (currentRoute()) {
        case Route::Desktop:
            engine::Console::print("ccprint\t" + text);
            break;
        case Route::Android:
            executeCommand("clog", text);
            break;
        case Route::ClassMethods:
            engine::ObjCBridge::callStaticMethod("CocosInterface", "clog", {{"log", text}});
            break;
    }
}

}  // namespace detail

void ccdump(const Value*, std::string_view, int) {}

void checkFileExists(const std::string& fileName, const std::vector<std::string>& relativePaths) {
    Value paths = Value::array();
    for (const std::string& searchPath : engine::FileUtils::getInstance()->getSearchPaths()) {
        for (const std::string& relativePath : relativePaths) {
            paths.push_back(searchPath + relativePath);
        }
    }
    executeCommand("check_file", writeJson({{"fileName", fileName}, {"paths", paths}}));
}

void setMultipleTouchEnabled(std::optional<bool> enabled) {
    Value parameter = Value::object();
    if (enabled) {
        parameter["enabled"] = *enabled;
    }
    executeCommand("set_multiple_touch_enabled", writeJson(parameter));
}

}  // namespace playdock
