// The wire-format facts the typed channel needs, in its own terms. This adapter is the one
// place that uses the protobuf library's internal interfaces (WireFormatLite and its UTF-8
// checks); everything else goes through it, so a protobuf upgrade that moves them touches
// one file.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "proto/internal/WireFormat.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>

namespace playdock::wire {

// How a field's value is laid out on the wire.
enum class WireType {
    Varint = 0,
    Fixed64 = 1,
    LengthDelimited = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};

// The field number of a tag (0 for a malformed tag).
int tagFieldNumber(std::uint32_t tag);
// The wire type bits of a tag, as the number they hold (0 to 7).
int tagWireTypeNumber(std::uint32_t tag);
// The tag of a field number with a wire type.
std::uint32_t makeTag(int fieldNumber, WireType type);
// The wire type that values of the field's type use (unpacked).
WireType wireTypeOf(const google::protobuf::FieldDescriptor* field);
// Skips the field whose tag was just read; false when its bytes are malformed.
bool skipField(google::protobuf::io::CodedInputStream& input, std::uint32_t tag);

// The length of the longest prefix of the bytes that is structurally valid UTF-8.
std::size_t validUtf8Prefix(std::string_view bytes);
// True when all of the bytes are structurally valid UTF-8.
bool isValidUtf8(std::string_view bytes);

}  // namespace playdock::wire
