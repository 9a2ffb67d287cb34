// Writing the log record and the "sensor_log" record; the event URL and the telemetry body.
#include "bridge/internal/LogRecord.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "engine/TextExcerpt.h"

namespace playdock {

namespace {

// Appends the opening of the log record and its level. A level that needs no escaping (as
// every level of the channels) is written as it stands.
void appendOpening(JsonSink& out, std::string_view level) {
    if (isPlainJsonText(level)) {
        out.syntax("{\"level\":\"");
        out.syntax(level);
        out.syntax("\"");
    } else {
        out.syntax("{\"level\":");
        out.string(level);
    }
}

// Appends the name of one member of the log record: "log.param." and the suffix.
void appendParamName(JsonSink& out, std::string_view suffix) {
    if (suffix == "message") {
        out.syntax(",\"log.param.message\":");
        return;
    }
    out.syntax(",");
    out.string(suffix, "log.param.");
    out.syntax(":");
}

// Appends one member of the log record.
void appendParam(JsonSink& out, std::string_view suffix, const Value& item) {
    appendParamName(out, suffix);
    out.value(item);
}

// The name of an object's entry.
std::string_view nameOf(const Value::object_t::value_type& entry) {
    return entry.first;
}

// The name of a held-apart body's member.
std::string_view nameOf(const TelemetryBody::Member& member) {
    return member.name;
}

// Appends the JSON value of an object's entry.
void writeEntry(JsonSink& out, const Value::object_t::value_type& entry) {
    out.value(entry.second);
}

// Appends the JSON value of a held-apart body's member.
void writeEntry(JsonSink& out, const TelemetryBody::Member& member) {
    member.write(out);
}

// Appends the members of the entries (in the order of their names), with the message in
// its place by name unless an entry named "message" takes it.
template <typename Entries>
void appendObjectParams(JsonSink& out, const Value& message, const Entries& entries,
                        bool hasMessageEntry) {
    bool messageWritten = hasMessageEntry;
    for (const auto& entry : entries) {
        const std::string_view key = nameOf(entry);
        if (!messageWritten && key > "message") {
            appendParam(out, "message", message);
            messageWritten = true;
        }
        appendParamName(out, key);
        writeEntry(out, entry);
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

// Sets a member of an object body to a text.
void putText(Value& body, std::string_view name, std::string text) {
    body[std::string(name)] = std::move(text);
}

// Sets a member of a held-apart body to a text.
void putText(TelemetryBody& body, std::string_view name, std::string text) {
    body.setText(name, std::move(text));
}

// Sets a member of an object body to a copy of the value.
void putValue(Value& body, std::string_view name, const Value& value) {
    body[std::string(name)] = value;
}

// Sets a member of a held-apart body to the value, borrowed.
void putValue(TelemetryBody& body, std::string_view name, const Value& value) {
    body.set(name, value);
}

// Sets a member of an object body to the value's text.
void putTextOf(Value& body, std::string_view name, const Value& value) {
    body[std::string(name)] = textOf(value);
}

// Sets a member of a held-apart body to the value's text: a string value is its own text.
void putTextOf(TelemetryBody& body, std::string_view name, const Value& value) {
    if (value.is_string()) {
        body.set(name, value);
    } else {
        std::string text;
        appendTextOf(&value, text);
        body.setText(name, std::move(text));
    }
}

// Removes a member of an object body.
void removeMember(Value& body, std::string_view name) {
    body.erase(std::string(name));
}

// Removes a member of a held-apart body.
void removeMember(TelemetryBody& body, std::string_view name) {
    body.erase(name);
}

// Puts the main script name into the body, shortened when it is very long (a held-apart
// body refers to the value, so the shortened text is put as a text of its own).
template <typename Body>
void putMainScript(Body& body, const Value& mainScript) {
    if (mainScript.is_string() &&
        mainScript.get_ref<const std::string&>().size() > engine::kQuotedNameBytes) {
        putText(body, "mainScript", engine::nameExcerpt(mainScript.get_ref<const std::string&>()));
    } else {
        putValue(body, "mainScript", mainScript);
    }
}

// Puts the launch members and, when asked, the default parameters into the body.
template <typename Body>
void fillBody(Body& body, const TelemetryLaunchState& state, bool useDefaultParams) {
    putText(body, "cocos_start_time", std::to_string(state.startTime));
    putText(body, "cocos_scheme_version", std::to_string(state.schemeVersion));
    putText(body, "cocos_use_native_play_audio", state.useNativePlayAudio ? "true" : "false");
    if (!useDefaultParams || state.configJson == nullptr || !state.configJson->is_object()) {
        return;
    }
    if (const Value* mainScript = member(state.configJson, "mainScript")) {
        putMainScript(body, *mainScript);
    } else {
        removeMember(body, "mainScript");
    }
    const Value* logParams = member(state.configJson, "log_params");
    if (logParams == nullptr || !logParams->is_object()) {
        return;
    }
    for (const auto& [key, item] : logParams->get_ref<const Value::object_t&>()) {
        if (truthy(&item)) {
            putTextOf(body, key, item);
        }
    }
}

}  // namespace

void appendLogRecord(JsonSink out, std::string_view level, const Value& message,
                     const Value& requestData) {
    static const Value empty = "";
    const Value& shown = message.is_null() ? empty : message;
    appendOpening(out, level);
    if (requestData.is_object()) {
        const auto& entries = requestData.get_ref<const Value::object_t&>();
        appendObjectParams(out, shown, entries, entries.contains("message"));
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

void appendLogRecord(JsonSink out, std::string_view level,
                     std::initializer_list<std::string_view> message) {
    appendOpening(out, level);
    appendParamName(out, "message");
    out.joined(message);
    out.syntax("}");
}

void appendLogRecord(JsonSink out, std::string_view level, const Value& message,
                     const TelemetryBody& requestData) {
    static const Value empty = "";
    const Value& shown = message.is_null() ? empty : message;
    appendOpening(out, level);
    appendObjectParams(out, shown, requestData.members(), requestData.find("message") != nullptr);
    out.syntax("}");
}

void TelemetryBody::Member::write(JsonSink& out) const {
    if (value != nullptr) {
        out.value(*value);
    } else {
        out.string(text);
    }
}

TelemetryBody::Member& TelemetryBody::slot(std::string_view name) {
    if (members_.empty() || members_.back().name < name) {
        return members_.emplace_back(Member{name, nullptr, {}});
    }
    const auto place = std::lower_bound(
        members_.begin(), members_.end(), name,
        [](const Member& member, std::string_view wanted) { return member.name < wanted; });
    if (place != members_.end() && place->name == name) {
        return *place;
    }
    return *members_.insert(place, Member{name, nullptr, {}});
}

void TelemetryBody::set(std::string_view name, const Value& value) {
    Member& member = slot(name);
    member.value = &value;
    member.text.clear();
}

void TelemetryBody::setText(std::string_view name, std::string text) {
    Member& member = slot(name);
    member.value = nullptr;
    member.text = std::move(text);
}

void TelemetryBody::erase(std::string_view name) {
    std::erase_if(members_, [name](const Member& member) { return member.name == name; });
}

const TelemetryBody::Member* TelemetryBody::find(std::string_view name) const {
    const auto place = std::lower_bound(
        members_.begin(), members_.end(), name,
        [](const Member& member, std::string_view wanted) { return member.name < wanted; });
    return place != members_.end() && place->name == name ? &*place : nullptr;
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
    fillBody(body, state, useDefaultParams);
}

void fillTelemetryBody(TelemetryBody& body, const TelemetryLaunchState& state,
                       bool useDefaultParams) {
    fillBody(body, state, useDefaultParams);
}

void appendTelemetryRecord(JsonSink out, std::string_view url, const Value& body) {
    out.syntax("{\"extras\":");
    out.value(body);
    out.syntax(",\"url\":");
    out.string(url);
    out.syntax("}");
}

void appendTelemetryRecord(JsonSink out, std::string_view url, const TelemetryBody& body) {
    out.syntax("{\"extras\":");
    const char* separator = "{";
    for (const TelemetryBody::Member& member : body.members()) {
        out.syntax(separator);
        out.string(member.name);
        out.syntax(":");
        member.write(out);
        separator = ",";
    }
    out.syntax(body.members().empty() ? "{}" : "}");
    out.syntax(",\"url\":");
    out.string(url);
    out.syntax("}");
}

void appendTelemetryRecord(std::string& out, std::string_view url, const Value& body) {
    appendTelemetryRecord(JsonSink{out}, url, body);
}

}  // namespace playdock
