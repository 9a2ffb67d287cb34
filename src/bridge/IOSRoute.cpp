// The iOS route, also taken by targets without a route of their own: class methods of the
// host's Objective-C classes, each given one dictionary. Commands go to CocosView with
// {"cmd", "params"} and their outcome is printed.
#include <utility>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "engine/HostBridge.h"

namespace playdock::bridge {

namespace {

class IOSRoute final : public HostRoute {
public:
    // CocosView's executeCommand; its value, printing "lua -> native success: <key>" or
    // "… failed: <key>".
    std::optional<Value> execute(const std::string& key,
                                 std::optional<std::string_view> params) const override {
        engine::ObjCCallResult result = engine::ObjCBridge::callStaticMethod(
            "CocosView", "executeCommand", commandDictionary(key, params));
        if (!result.ok) {
            ccprint("lua -> native failed: %s", key);
            return std::nullopt;
        }
        ccprint("lua -> native success: %s", key);
        return std::move(result.value);
    }

    // CocosView's executeReturnableCommand; its value.
    std::optional<Value> executeWithReturn(const std::string& key,
                                           std::optional<std::string_view> params) const override {
        engine::ObjCCallResult result = engine::ObjCBridge::callStaticMethod(
            "CocosView", "executeReturnableCommand", commandDictionary(key, params));
        return returnedAnswer(key, result.ok, std::move(result.value));
    }

    // CocosInterface's clog with {"log": text}.
    void print(std::string_view text) const override {
        engine::ObjCBridge::callStaticMethod("CocosInterface", "clog", {{"log", text}});
    }

    // CocosView's "end".
    void exit() const override { endCocosView(); }

    // CocosReporter's reportException with {"stack", "message"}.
    void reportException(std::string_view stack, const Value& message) const override {
        reportToCocosReporter(stack, message);
    }
};

}  // namespace

const HostRoute& iosRoute() {
    static const IOSRoute route;
    return route;
}

}  // namespace playdock::bridge
