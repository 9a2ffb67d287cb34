// The route the target platform takes and the pieces the routes share.
#include "bridge/internal/HostRoutes.h"

#include "core/GlobalConfig.h"
#include "engine/Platform.h"

namespace playdock::bridge {

// The route that the target platform takes now.
Route currentRoute() {
    switch (engine::Platform::getTargetPlatform()) {
        case engine::TargetPlatform::Desktop:
            return Route::Desktop;
        case engine::TargetPlatform::Android:
            return Route::Android;
        default:
            return Route::ClassMethods;
    }
}

// The dictionary {"cmd", "params"} of a command; an absent parameter is left out.
Value commandDictionary(const std::string& key, std::optional<std::string_view> params) {
    Value dictionary = {{"cmd", key}};
    if (params) {
        dictionary["params"] = *params;
    }
    return dictionary;
}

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
                                     std::vector<std::string> args) {
    return engine::JavaBridge::callStaticMethod(globalConfig().ANDROID_INTERFACE_CLASS, method,
                                                signature, std::move(args));
}

}  // namespace playdock::bridge
