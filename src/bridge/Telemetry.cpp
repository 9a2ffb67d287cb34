// The telemetry channel: sensor records ("sensor_log") with the launch state, each echoed
// as a remote log record, and the crash event's record.
#include "bridge/NativeInterFace.h"
#include "bridge/internal/HostRoute.h"
#include "bridge/internal/LogRecord.h"
#include "core/GlobalConfig.h"
#include "core/config.h"

namespace playdock {

namespace {

// The launch state that telemetry carries, read now.
TelemetryLaunchState telemetryLaunchState() {
    const Config& settings = config();
    return {settings.CC_START_TIME, settings.CC_SCHEME_VERSION, settings.CC_USE_NATIVE_PLAY_AUDIO,
            settings.CC_CONFIG_JSON.get()};
}

// Whether the caller passed a body of its own, which it sees filled afterwards.
bool isCallersBody(const Value* data) {
    return data != nullptr && data->is_object();
}

// Sends a telemetry event whose body no caller sees: its members and the launch members
// are written straight into the "sensor_log" record and its "cocos_clog" mirror, as
// ccSensorCmd writes a filled body.
void sendHeldApartEvent(std::string_view kind, TelemetryBody& body) {
    const std::string url = telemetryUrl(kind, globalConfig().ABROAD_VERSION);
    // Kept alive while the body borrows its names and values, even if a host callback
    // replaces the launch configuration.
    const SharedValue configJson = config().CC_CONFIG_JSON;
    fillTelemetryBody(body, telemetryLaunchState(), true);
    bridge::hostRoute().executeRecord(
        "sensor_log", [&](JsonSink& sink) { appendTelemetryRecord(sink, url, body); });
    body.setText("event", url);
    const TelemetryBody::Member* eventName = body.find("event_name");
    const Value named = eventName == nullptr ? Value("sensorMessage")
                        : eventName->value   ? *eventName->value
                                             : Value(eventName->text);
    bridge::hostRoute().executeRecord("cocos_clog", [&](JsonSink& sink) {
        appendLogRecord(sink, levelForMessage(named), named, body);
    });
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
    static const Value kEventName = "AIvideoPage_CocosLog_Message";
    if (isCallersBody(data)) {
        (*data)["event_name"] = kEventName;
        (*data)["cocos_message"] = textOf(message);
        ccSensorCmd("trigger", data, true);
        return;
    }
    TelemetryBody body;
    body.set("event_name", kEventName);
    body.setText("cocos_message", textOf(message));
    sendHeldApartEvent("trigger", body);
}

void newSensorLog(const Value& eventName, Value* data) {
    if (!eventName.is_string()) {
        return;
    }
    if (isCallersBody(data)) {
        (*data)["event_name"] = eventName;
        ccSensorCmd("monitor", data, true);
        return;
    }
    TelemetryBody body;
    body.set("event_name", eventName);
    sendHeldApartEvent("monitor", body);
}

void ccTraceback(std::string_view stack, const Value& message) {
    static const Value kEventName = "AIvideoPage_CocosTraceback_Message";
    TelemetryBody body;
    body.set("event_name", kEventName);
    body.setText("cocos_stack", std::string(stack));
    body.setText("cocos_message", textOf(message));
    sendHeldApartEvent("trigger", body);
}

}  // namespace playdock
