// The typed-message inspector: turns the Base64 envelope of a typed message (or a whole
// "receive_message" / "send_message" parameter or command text) into a readable record
// of the envelope, the type's names from the channel's tables and the inner message, and
// makes the envelope a host would send for an inner message. Both go through the
// channel's own codec and descriptor set ("proto/all.pb" through the search paths); what
// the codec rejects is thrown as Error naming the field and the byte offset where it can.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/MessageInspector.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>
#include <string>
#include <string_view>

#include "util/Value.h"

namespace playdock {

// What the caller says about the text; whatever is left open is taken from the text.
struct InspectorChoice {
    // True for a source (an envelope the framework receives), false for a target.
    std::optional<bool> inbound;
    // "native", "h5", "creator" or "server".
    std::optional<std::string> party;
    // The inner message name within a target's package (targets have no type table).
    std::optional<std::string> inner;
};

// The record of a typed message text: "direction" ("source"/"target"), "party",
// "envelopeType", "type" (the envelope's number), "typeName" (its enum value's name),
// "innerType" and "message" when the inner type is known, else "payloadBytes"; and
// "messageId" / "commandType" when the text was a command's parameter.
Value inspectTypedMessage(std::string_view text, const InspectorChoice& choice);

// The "receive_message" parameter that carries the inner message of the full type name:
// {"type": the source, "payload": the Base64 envelope}. The source is the one whose table
// has the type (the first, native before h5, when both have it), or the one named.
Value encodeTypedMessage(const std::string& innerType, const Value& message,
                         const std::optional<std::string>& source);

}  // namespace playdock
