// The records that the log and telemetry channels send, built as plain values: the log
// record of "cocos_clog" and "offline_log", the event URL, the telemetry body with its
// launch members and default parameters, and the "sensor_log" record text. Pure
// functions: the channels in NativeInterFace read the settings and hand them in.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "bridge/internal/LogRecord.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <string>
#include <string_view>

#include "util/Value.h"

namespace playdock {

// The launch state that every telemetry body carries, read at each call.
struct TelemetryLaunchState {
    std::int64_t startTime = 0;         // CC_START_TIME
    int schemeVersion = 1;              // CC_SCHEME_VERSION
    bool useNativePlayAudio = true;     // CC_USE_NATIVE_PLAY_AUDIO
    const Value* configJson = nullptr;  // CC_CONFIG_JSON, nullptr when absent
};

// The log record: "level", "log.param.message" (the message, "" when null) and one
// "log.param.<key>" member per top-level entry of the request data when it is an object
// or an array ("log.param.1", ... for arrays). Request data of any other kind adds nothing.
Value buildLogRecord(std::string_view level, const Value& message, const Value& requestData);

// The level that cclogCmd gives a message: "ERROR" for the crash event's name, else "INFO".
std::string_view levelForMessage(const Value& message);

// The event URL of a telemetry kind: "d_<kind>", or "p_<kind>" for the international
// edition.
std::string telemetryUrl(std::string_view kind, bool abroadVersion);

// Puts the three launch members into an object body and, when asked, the default
// parameters ("mainScript" of the configuration, then every log_params entry that is
// present and not false, as text).
void fillTelemetryBody(Value& body, const TelemetryLaunchState& state, bool useDefaultParams);

// The JSON text of the "sensor_log" record {"url", "extras"}; the body is left as it was.
std::string telemetryRecordText(std::string_view url, Value& body);

}  // namespace playdock
