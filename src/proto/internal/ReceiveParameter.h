// The "receive_message" parameter as the router reads it: whether it decoded, and its
// members "type", "payload" and "messageId". The text is read with simdjson, and the three
// members become values only when their kinds cannot differ from what the framework's JSON
// reader gives (texts, booleans, null and non-zero integers); any other text or member goes
// through that reader, so both roads give the same result for every text.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/ReceiveParameter.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>

#include "util/Value.h"

namespace playdock {

// The members of a "receive_message" parameter that the router reads.
struct ReceiveParameter {
    bool decoded = false;  // false for no parameter, text that is no JSON, false and null
    std::optional<Value> type;
    std::optional<Value> payload;
    std::optional<Value> messageId;
};

// Reads the parameter: a text is parsed as JSON (a value that is not an object has no
// members); a value that arrived decoded is taken as it is. Never throws.
ReceiveParameter readReceiveParameter(const Value* params);

// The same, always through the framework's JSON reader: the reference for the fast road.
ReceiveParameter readReceiveParameterSlowly(const Value* params);

}  // namespace playdock
