// Building the log record, the event URL, the telemetry body and the "sensor_log" text.
#include "bridge/internal/LogRecord.h"

namespace playdock {

Value buildLogRecord(std::string_view level, const Value& message, const Value& requestData) {
    Value record = Value::object();
    record["level"] = level;
    record["log.param.message"] = message.is_null() ? Value("") : message;
    if (requestData.is_object()) {
        for (const auto& [key, item] : requestData.items()) {
            record["log.param." + key] = item;
        }
    } else if (requestData.is_array()) {
        for (std::size_t index = 0; index < requestData.size(); ++index) {
            record["log.param." + std::to_string(index + 1)] = requestData[index];
        }
    }
    return record;
}

std::string_view levelForMessage(const Value& message) {
    const bool crash = message.is_string() && message.get_ref<const std::string&>() ==
                                                  "AIvideoPage_CocosTraceback_Message";
    return crash ? "ERROR" : "INFO";
}

std::string telemetryUrl(std::string_view kind, bool abroadVersion) {
    return (abroadVersion ? "p_" : "d_") + std::string(kind);
}

void fillTelemetryBody(Value& body, const TelemetryLaunchState& state, bool useDefaultParams) {
    body["cocos_start_time"] = std::to_string(state.startTime);
    body["cocos_scheme_version"] = std::to_string(state.schemeVersion);
    body["cocos_use_native_play_audio"] = state.useNativePlayAudio ? "true" : "false";
    if (!useDefaultParams || state.configJson == nullptr || !state.configJson->is_object()) {
        return;
    }
    if (const Value* mainScript = member(state.configJson, "mainScript")) {
        body["mainScript"] = *mainScript;
    } else {
        body.erase("mainScript");
    }
    const Value* logParams = member(state.configJson, "log_params");
    if (logParams == nullptr || !logParams->is_object()) {
        return;
    }
    for (const auto& [key, item] : logParams->items()) {
        if (truthy(&item)) {
            body[key] = textOf(item);
        }
    }
}

std::string telemetryRecordText(std::string_view url, Value& body) {
    Value record = Value::object();
    record["url"] = url;
    Value& extras = record["extras"];
    extras = std::move(body);
    std::string text = writeJson(record);
    body = std::move(extras);
    return text;
}

}  // namespace playdock
