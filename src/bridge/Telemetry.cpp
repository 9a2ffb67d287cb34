// The telemetry channel: sensor records ("sensor_log") with the launch state, each echoed
// as a remote log record, and the crash event's record.
#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "bridge/internal/LogRecord.h"
#include "config.h"
#include "core/GlobalConfig.h"

namespace playdock {

namespace {

// The launch state that telemetry carries, read now.
TelemetryLaunchState telemetryLaunchState() {
    const Config& settings = config();
    return {settings.CC_START_TIME, settings.CC_SCHEME_VERSION, settings.CC_USE_NATIVE_PLAY_AUDIO,
            settings.CC_CONFIG_JSON.get()};
}

// A body for ccSensorLog and newSensorLog: the caller's when it is an object.
Value* bodyOf(Value* data, Value& fresh) {
    return data != nullptr && data->is_object() ? data : &fresh;
}

}  // namespace

void ccSensorCmd(std::optional<std::string_view> kind, Value* body, bool useDefaultParams) {
    if (!kind || body == nullptr || !body->is_object()) {
        return;
    }
    const std::string url = telemetryUrl(*kind, globalConfig().ABROAD_VERSION);
    fillTelemetryBody(*body, telemetryLaunchState(), useDefaultParams);
    bridge::hostRoute().executeRecord(
        "sensor_log", [&](JsonSink& sink) { appendTelemetryRecord(sink, url, *body); });
    (*body)["event"] = url;
    const Value* eventName = member(*body, "event_name");
    cclogCmd(eventName != nullptr ? *eventName : Value("sensorMessage"), *body);
}

void ccSensorLog(const Value& message, Value* data) {
    Value fresh = Value::object();
    Value* body = bodyOf(data, fresh);
    (*body)["event_name"] = "AIvideoPage_CocosLog_Message";
    (*body)["cocos_message"] = textOf(message);
    ccSensorCmd("trigger", body, true);
}

void newSensorLog(const Value& eventName, Value* data) {
    if (!eventName.is_string()) {
        return;
    }
    Value fresh = Value::object();
    Value* body = bodyOf(data, fresh);
    (*body)["event_name"] = eventName;
    ccSensorCmd("monitor", body, true);
}

void ccTraceback(std::string_view stack, const Value& message) {
    Value body = {{"event_name", "AIvideoPage_CocosTraceback_Message"},
                  {"cocos_stack", stack},
                  {"cocos_message", textOf(message)}};
    ccSensorCmd("trigger", &body, true);
}

}  // namespace playdock
