// The records that the log and telemetry channels send: the log record of "cocos_clog" and
// "offline_log" and the "sensor_log" record, each written straight into a buffer that the
// caller reuses; the event URL; the telemetry body with its launch members and default
// parameters. Pure functions: the channels in NativeInterFace read the settings and hand
// them in.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "bridge/internal/LogRecord.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/Value.h"

namespace playdock {

// The launch state that every telemetry body carries, read at each call.
struct TelemetryLaunchState {
    std::int64_t startTime = 0;         // CC_START_TIME
    int schemeVersion = 1;              // CC_SCHEME_VERSION
    bool useNativePlayAudio = true;     // CC_USE_NATIVE_PLAY_AUDIO
    const Value* configJson = nullptr;  // CC_CONFIG_JSON, nullptr when absent
};

// Appends the JSON text of the log record: "level", "log.param.message" (the message, ""
// when null) and one "log.param.<key>" member per top-level entry of the request data when
// it is an object or an array ("log.param.1", ... for arrays); a request data member
// "message" wins over the message. Request data of any other kind adds nothing. Members
// come in the order of their names, as writeJson writes a value.
void appendLogRecord(std::string& out, std::string_view level, const Value& message,
                     const Value& requestData);
// The same record, written into the sink.
void appendLogRecord(JsonSink out, std::string_view level, const Value& message,
                     const Value& requestData);

// The log record of a message that the texts make one after another, with no request
// data: what appendLogRecord writes for the joined text, without joining it first.
void appendLogRecord(JsonSink out, std::string_view level,
                     std::initializer_list<std::string_view> message);

// A telemetry body or a log record's request data that no caller sees: its members held
// apart, in the order of their names, and written straight into the records as a Value
// object holding them would be written. Names and values are borrowed and must outlive
// the body; texts are its own.
class TelemetryBody {
public:
    // One member: a borrowed value, or a text written as a JSON string.
    struct Member {
        std::string_view name;
        const Value* value = nullptr;
        std::string text;

        // Appends the member's JSON value.
        void write(JsonSink& out) const;
    };

    // An empty body with room for the launch members and a dozen more, so that filling it
    // rarely grows it.
    TelemetryBody() { members_.reserve(kUsualMembers); }

    // Sets a member to a value, replacing one of the same name.
    void set(std::string_view name, const Value& value);
    // Sets a member to a text, replacing one of the same name.
    void setText(std::string_view name, std::string text);
    // Removes the member of that name, if any.
    void erase(std::string_view name);
    // The member of that name, or nullptr.
    const Member* find(std::string_view name) const;
    // The members in the order of their names.
    const std::vector<Member>& members() const { return members_; }

private:
    // The member of that name, inserted empty in its place when absent.
    Member& slot(std::string_view name);

    static constexpr std::size_t kUsualMembers = 20;

    std::vector<Member> members_;
};

// The log record of a telemetry body, as appendLogRecord writes it for the body as an object.
void appendLogRecord(JsonSink out, std::string_view level, const Value& message,
                     const TelemetryBody& requestData);

// The level that cclogCmd gives a message: "ERROR" for the crash event's name, else "INFO".
std::string_view levelForMessage(const Value& message);

// The event URL of a telemetry kind: "d_<kind>", or "p_<kind>" for the international
// edition.
std::string telemetryUrl(std::string_view kind, bool abroadVersion);

// Puts the three launch members into an object body and, when asked, the default
// parameters ("mainScript" of the configuration, then every log_params entry that is
// present and not false, as text).
void fillTelemetryBody(Value& body, const TelemetryLaunchState& state, bool useDefaultParams);
// The same members, put into a body held apart.
void fillTelemetryBody(TelemetryBody& body, const TelemetryLaunchState& state,
                       bool useDefaultParams);

// Appends the JSON text of the "sensor_log" record {"extras": body, "url": url}.
void appendTelemetryRecord(std::string& out, std::string_view url, const Value& body);
// The same record, written into the sink.
void appendTelemetryRecord(JsonSink out, std::string_view url, const Value& body);
// The same record for a body held apart.
void appendTelemetryRecord(JsonSink out, std::string_view url, const TelemetryBody& body);

}  // namespace playdock
