// Message values: a typed message (a dynamic Protocol Buffers message) as the framework's
// Value, and back, through reflection.
//
// A message value is a JSON object holding the fields that are set: proto3 scalars that
// differ from their default, fields with explicit presence that were set, non-empty lists
// and maps, and sub-messages that are present (an empty sub-message is `{}`). So decoding
// no bytes gives `{}`; readers supply defaults for absent members. Field kinds:
//   int32, sint32, sfixed32, int64, sint64, sfixed64  JSON integer (64 bits kept exactly)
//   uint32, fixed32, uint64, fixed64                  JSON unsigned integer
//   float, double                                     JSON number (a float widened exactly)
//   bool                                              JSON boolean
//   string                                            JSON text (UTF-8)
//   bytes                                             Value::binary_t (a text is also
//                                                     accepted when encoding, as raw bytes)
//   enum                                              its number (its value name is also
//                                                     accepted when encoding)
//   message                                           JSON object
//   repeated                                          JSON array (`{}` also accepted empty)
//   map                                               JSON object keyed by the key's text:
//                                                     integers in decimal, "true"/"false"
// When encoding, a null member means "not set". Unknown member names, values of the wrong
// kind, numbers that do not fit or are not whole, and nesting deeper than 100 messages
// fail with a text naming the message type, the field path and the problem. Fields on the
// wire that the descriptor does not declare are skipped when decoding.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "proto/internal/MessageValue.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

#include "util/Value.h"

namespace playdock {

// The result of a conversion: the value on success, otherwise the error text.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;

    explicit operator bool() const { return value.has_value(); }
};

// Bytes held in a vector (for example a Value::binary_t) seen as a byte string.
inline std::string_view byteView(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The message value of a message: its set fields, as described above.
Value messageToValue(const google::protobuf::Message& message);

// The value of one field of a message (singular, list or map), or nullopt when it is not
// set.
std::optional<Value> fieldToValue(const google::protobuf::Message& message,
                                  const google::protobuf::FieldDescriptor* field);

// Sets the fields of `message` (added to what it holds) from a message value; an empty
// text on success, otherwise the error, with `message` left partly filled.
std::string valueToMessage(const Value& value, google::protobuf::Message& message);

}  // namespace playdock
