// The choice of the host route by target platform, and the pieces the routes share.
#include "bridge/internal/HostRoute.h"

#include <utility>

#include "base/internal/ScratchText.h"
#include "bridge/NativeInterFace.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace playdock::bridge {

const HostRoute& hostRoute() {
    switch (engine::Platform::getTargetPlatform()) {
        case engine::TargetPlatform::Desktop:
            return desktopRoute();
        case engine::TargetPlatform::Android:
            return androidRoute();
        default:
            return iosRoute();
    }
}

Value commandDictionary(const std::string& key, std::optional<std::string_view> params) {
    Value dictionary = {{"cmd", key}};
    if (params) {
        dictionary["params"] = *params;
    }
    return dictionary;
}

void appendCommandDictionary(std::string& out, std::string_view key,
                             std::optional<std::string_view> params) {
    out += "{\"cmd\":";
    appendJsonString(key, out);
    if (params) {
        out += ",\"params\":";
        appendJsonString(*params, out);
    }
    out += '}';
}

void appendCommandDictionary(std::string& out, std::string_view key, RecordWriter record) {
    out += "{\"cmd\":";
    appendJsonString(key, out);
    out += ",\"params\":\"";
    JsonSink sink{out, true};
    record(sink);
    out += "\"}";
}

void HostRoute::executeRecord(const std::string& key, RecordWriter record) const {
    ScratchText text;
    JsonSink sink{*text};
    record(sink);
    execute(key, *text);
}

std::optional<Value> returnedAnswer(const std::string& key, bool ok, std::optional<Value> value) {
    const Value* shown = value ? &*value : nullptr;
    if (!ok) {
        ccprint("lua -> native failed: cmd = %s, ret = %s", key, shown);
        return std::nullopt;
    }
    ccprint("lua -> native success: cmd = %s, ret = %s", key, shown);
    return value;
}

void endCocosView() {
    engine::ObjCBridge::callStaticMethod("CocosView", "end", Value::object());
}

void reportToCocosReporter(std::string_view stack, const Value& message) {
    engine::ObjCBridge::callStaticMethod("CocosReporter", "reportException",
                                         {{"stack", stack}, {"message", textOf(message)}});
}

}  // namespace playdock::bridge
