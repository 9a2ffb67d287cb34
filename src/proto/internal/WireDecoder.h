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
#include <span>
#include <string_view>

#include <google/protobuf/descriptor.h>

#include "util/Value.h"

namespace playdock {

// A singular field of the outermost message that is taken out of the value: a bytes or
// string field as a view into the decoded bytes, any other field that is no message as
// its value. Either is set when the field is set (a proto3 field without presence when it
// is not at its default). Other fields named here stay in the value.
struct CapturedField {
    const google::protobuf::FieldDescriptor* field = nullptr;
    std::optional<std::string_view> view;
    std::optional<Value> value;
};

// The message value of wire bytes of the message type, or nullopt when the bytes are left
// to the library. The captured fields are left out of the value and set in `captured`.
std::optional<Value> decodeWireDirect(const google::protobuf::Descriptor* type,
                                      std::string_view bytes,
                                      std::span<CapturedField> captured = {});

// Decodes into a value that an earlier decode left, reusing its members, texts and lists
// where the fields recur: afterwards the value is what decodeWireDirect gives. False when
// the bytes are left to the library; the value then holds no defined message.
bool decodeWireInto(const google::protobuf::Descriptor* type, std::string_view bytes, Value& value);

}  // namespace playdock
