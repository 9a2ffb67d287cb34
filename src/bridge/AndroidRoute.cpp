// The Android route: static methods of the host's Java interface classes, named in
// GlobalConfig, with String parameters ("nil" for an absent one). Console lines travel as
// "clog" commands; crash reports have no Java receiver.
#include <initializer_list>
#include <string>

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

// The largest text that a kept call holds on to after the call, as the kept text buffers do.
constexpr std::size_t kKeptTextCapacity = 64 * 1024;

// A Java call lent for the length of one call: this thread's kept call, whose texts have
// already grown, so a warm call copies its texts without allocating; a call made while the
// host runs another one (a host callback that sends a command) gets a call of its own.
class LentJavaCall {
public:
    LentJavaCall() : call_(busy() ? &own_ : &kept()) { busy() = true; }
    ~LentJavaCall() {
        if (call_ == &own_) {
            return;
        }
        for (std::string& arg : call_->args) {
            if (arg.capacity() > kKeptTextCapacity) {
                std::string().swap(arg);
            }
        }
        busy() = false;
    }
    LentJavaCall(const LentJavaCall&) = delete;
    LentJavaCall& operator=(const LentJavaCall&) = delete;

    // Fills the call in: the class, the method, the signature and one text per parameter.
    engine::JavaCall& fill(const std::string& className, std::string_view method,
                           std::string_view signature,
                           std::initializer_list<std::string_view> args) {
        call_->className.assign(className);
        call_->methodName.assign(method);
        call_->signature.assign(signature);
        call_->args.resize(args.size());
        std::size_t index = 0;
        for (const std::string_view arg : args) {
            call_->args[index++].assign(arg);
        }
        return *call_;
    }

private:
    static engine::JavaCall& kept() {
        thread_local engine::JavaCall call;
        return call;
    }
    static bool& busy() {
        thread_local bool taken = false;
        return taken;
    }

    engine::JavaCall own_;
    engine::JavaCall* call_;
};

// Calls a static method of a host class whose parameters are all Strings.
engine::JavaCallResult callJava(const std::string& className, const char* method,
                                const char* signature,
                                std::initializer_list<std::string_view> args = {}) {
    LentJavaCall call;
    return engine::JavaBridge::callStaticMethod(call.fill(className, method, signature, args));
}

// Calls a static method of the host's interface class (slash form).
engine::JavaCallResult callInterface(const char* method, const char* signature,
                                     std::initializer_list<std::string_view> args = {}) {
    return callJava(globalConfig().ANDROID_INTERFACE_CLASS, method, signature, args);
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
            callInterface("sensor_log", kStringToVoid, {javaText(params)});
        } else {
            callInterface("receiveLuaMessage", kTwoStringsToVoid, {key, javaText(params)});
        }
        return std::nullopt;
    }

    // The same calls, the record written straight into the call's last text.
    void executeRecord(const std::string& key, RecordWriter record) const override {
        if (key == "load_success") {
            callInterface("load_success", kNoArguments);
            return;
        }
        const std::string& interface = globalConfig().ANDROID_INTERFACE_CLASS;
        LentJavaCall call;
        engine::JavaCall& java =
            key == "sensor_log"
                ? call.fill(interface, "sensor_log", kStringToVoid, {""})
                : call.fill(interface, "receiveLuaMessage", kTwoStringsToVoid, {key, ""});
        JsonSink sink{java.args.back()};
        record(sink);
        engine::JavaBridge::callStaticMethod(java);
    }

    // receiveLuaMessageWithReturnValue(key, params) of the V2 class; its returned text.
    std::optional<Value> executeWithReturn(const std::string& key,
                                           std::optional<std::string_view> params) const override {
        const engine::JavaCallResult result =
            callJava(globalConfig().ANDROID_CLASSNAME_V2, "receiveLuaMessageWithReturnValue",
                     kTwoStringsToString, {key, javaText(params)});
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
