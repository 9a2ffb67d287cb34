// Writing the log record and the "sensor_log" record; the event URL and the telemetry body.
#include "bridge/internal/LogRecord.h"

#include <charconv>

namespace playdock {

namespace {

// Appends one member of the log record: its name is "log.param." and the suffix.
void appendParam(JsonSink& out, std::string_view suffix, const Value& item) {
    out.syntax(",");
    out.string(suffix, "log.param.");
    out.syntax(":");
    out.value(item);
}

// Appends the members of an object's entries, with the message in its place by name unless
// an entry named "message" takes it.
void appendObjectParams(JsonSink& out, const Value& message, const Value::object_t& entries) {
    bool messageWritten = entries.contains("message");
    for (const auto& [key, item] : entries) {
        if (!messageWritten && key > "message") {
            appendParam(out, "message", message);
            messageWritten = true;
        }
        appendParam(out, key, item);
    }
    if (!messageWritten) {
        appendParam(out, "message", message);
    }
}

// Appends the members of an array's items, numbered from 1 and in the order of their names
// ("1", "10", "11", ..., "2"), then the message, whose name sorts after every number.
void appendArrayParams(JsonSink& out, const Value& message, const Value::array_t& items) {
    const std::size_t count = items.size();
    std::size_t number = 1;
    char digits[24];
    for (std::size_t written = 0; written < count; ++written) {
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
        appendParam(out, std::string_view(digits, static_cast<std::size_t>(end - digits)),
                    items[number - 1]);
        if (number * 10 <= count) {
            number *= 10;
        } else {
            while (number % 10 == 9 || number + 1 > count) {
                number /= 10;
            }
            ++number;
        }
    }
    appendParam(out, "message", message);
}

}  // namespace

void appendLogRecord(JsonSink out, std::string_view level, const Value& message,
                     const Value& requestData) {
    static const Value empty = "";
    const Value& shown = message.is_null() ? empty : message;
    out.syntax("{\"level\":");
    out.string(level);
    if (requestData.is_object()) {
        appendObjectParams(out, shown, requestData.get_ref<const Value::object_t&>());
    } else if (requestData.is_array()) {
        appendArrayParams(out, shown, requestData.get_ref<const Value::array_t&>());
    } else {
        appendParam(out, "message", shown);
    }
    out.syntax("}");
}

void appendLogRecord(std::string& out, std::string_view level, const Value& message,
                     const Value& requestData) {
    appendLogRecord(JsonSink{out}, level, message, requestData);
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

void appendTelemetryRecord(JsonSink out, std::string_view url, const Value& body) {
    out.syntax("{\"extras\":");
    out.value(body);
    out.syntax(",\"url\":");
    out.string(url);
    out.syntax("}");
}

void appendTelemetryRecord(std::string& out, std::string_view url, const Value& body) {
    appendTelemetryRecord(JsonSink{out}, url, body);
}

}  // namespace playdock
