// The Android route: static methods of the host's Java interface classes, named in
// GlobalConfig, with String parameters ("nil" for an absent one). Console lines travel as
// "clog" commands; crash reports have no Java receiver.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "core/GlobalConfig.h"
#include "engine/HostBridge.h"

namespace playdock::bridge {

namespace {

constexpr const char* kNoArguments = "()V";
constexpr const char* kStringToVoid = "(Ljava/lang/String;)V";
constexpr const char* kTwoStringsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kTwoStringsToString =
    "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kNoArgumentsToInt = "()I";

// The text a Java parameter carries: the parameter, or "nil" when absent.
std::string_view javaText(std::optional<std::string_view> params) {
    return params ? *params : std::string_view("nil");
}

// The texts of a Java call's String parameters, each copied once.
std::vector<std::string> javaArgs(std::initializer_list<std::string_view> texts) {
    return {texts.begin(), texts.end()};
}

// Calls a static method of the host's interface class (slash form).
engine::JavaCallResult callInterface(const char* method, const char* signature,
                                     std::vector<std::string> args = {}) {
    return engine::JavaBridge::callStaticMethod(globalConfig().ANDROID_INTERFACE_CLASS, method,
                                                signature, std::move(args));
}

class AndroidRoute final : public HostRoute {
public:
    // "load_success" and "sensor_log" have methods of their own; every other command goes
    // to receiveLuaMessage(key, params). No answer.
    std::optional<Value> execute(const std::string& key,
                                 std::optional<std::string_view> params) const override {
        if (key == "load_success") {
            callInterface("load_success", kNoArguments);
        } else if (key == "sensor_log") {
            callInterface("sensor_log", kStringToVoid, javaArgs({javaText(params)}));
        } else {
            callInterface("receiveLuaMessage", kTwoStringsToVoid,
                          javaArgs({key, javaText(params)}));
        }
        return std::nullopt;
    }

    // receiveLuaMessageWithReturnValue(key, params) of the V2 class; its returned text.
    std::optional<Value> executeWithReturn(const std::string& key,
                                           std::optional<std::string_view> params) const override {
        const engine::JavaCallResult result = engine::JavaBridge::callStaticMethod(
            globalConfig().ANDROID_CLASSNAME_V2, "receiveLuaMessageWithReturnValue",
            kTwoStringsToString, javaArgs({key, javaText(params)}));
        return returnedAnswer(key, result.ok,
                              result.text ? std::optional<Value>(*result.text) : std::nullopt);
    }

    // The "clog" command with the line.
    void print(std::string_view text) const override { execute("clog", text); }

    // _exitGame().
    void exit() const override { callInterface("_exitGame", kNoArguments); }

    // Nothing: the Java side has no exception reporter.
    void reportException(std::string_view, const Value&) const override {}

    // getPoint(), printed as "testLuaCallJava  <number>".
    void testCall() const override {
        const engine::JavaCallResult result = callInterface("getPoint", kNoArgumentsToInt);
        if (result.ok) {
            ccprint("testLuaCallJava  " + (result.number ? numberText(*result.number) : "nil"));
        }
    }
};

}  // namespace

const HostRoute& androidRoute() {
    static const AndroidRoute route;
    return route;
}

}  // namespace playdock::bridge
