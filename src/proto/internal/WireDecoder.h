// Wire bytes read straight into message values, without building a message first: the
// fast road of MessageRuntime's decoding. For the bytes it takes, the value is exactly the
// one that messageToValue gives for the library's parse of the same bytes; everything it
// is not sure of (malformed or unusual bytes, map entries, oneof members, groups, proto2
// types, invalid UTF-8, deep nesting) it declines, and the caller parses with the library,
// which gives the value or the error.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "proto/internal/WireDecoder.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>
#include <string_view>

#include <google/protobuf/descriptor.h>

#include "util/Value.h"

namespace playdock {

// One singular bytes or string field of the outermost message that is read as a view into
// the input instead of becoming a member of the value. `view` is set when the field is set
// (a proto3 field without presence is set when it is not empty), and points into the bytes
// that were decoded.
struct CapturedBytes {
    const google::protobuf::FieldDescriptor* field = nullptr;
    std::optional<std::string_view> view;
};

// The message value of wire bytes of the message type, or nullopt when the bytes are left
// to the library. With `captured`, that field is left out of the value and seen as a view.
std::optional<Value> decodeWireDirect(const google::protobuf::Descriptor* type,
                                      std::string_view bytes, CapturedBytes* captured = nullptr);

}  // namespace playdock
