// Log records whose parts the caller holds apart: a message that several texts make one
// after another, or request data that borrows its values. Each record reaches the host
// exactly as the channel of NativeInterFace sends it for the joined message or for the
// request data as an object, without building either first.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "bridge/internal/LogChannels.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <initializer_list>
#include <string_view>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/LogRecord.h"

namespace playdock {

// One offline log record of the joined message, as ccLocalLog sends it.
void ccLocalLogJoined(std::initializer_list<std::string_view> message,
                      std::string_view level = LOG_LEVEL.DEBUG);
// One remote log record of the joined message, as cclogWithLevel sends it.
void cclogJoined(std::initializer_list<std::string_view> message,
                 std::string_view level = LOG_LEVEL.INFO);
// One remote log record with the request data held apart, as cclogWithLevel sends it.
void cclogWithBody(const Value& message, const TelemetryBody& requestData,
                   std::string_view level = LOG_LEVEL.INFO);

}  // namespace playdock
