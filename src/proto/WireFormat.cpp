// The wire-format adapter over the protobuf library's internal interfaces.
#include "proto/internal/WireFormat.h"

#include <climits>

#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>

namespace playdock::wire {

namespace {

namespace pb = google::protobuf;
using WireFormatLite = pb::internal::WireFormatLite;

}  // namespace

// The number is the tag without its low three bits, so tag 10 gives field 1. Tags 0 to 7 give 0,
// which wireFaultAt reports as a malformed tag.
int tagFieldNumber(std::uint32_t tag) {
    return WireFormatLite::GetTagFieldNumber(tag);
}

int tagWireTypeNumber(std::uint32_t tag) {
    return static_cast<int>(WireFormatLite::GetTagWireType(tag));
}

std::uint32_t makeTag(int fieldNumber, WireType type) {
    // The cast relies on WireType having the same numbers as the library's enum. Field 1 with
    // LengthDelimited gives 1 * 8 + 2 = 10.
    return WireFormatLite::MakeTag(fieldNumber, static_cast<WireFormatLite::WireType>(type));
}

WireType wireTypeOf(const pb::FieldDescriptor* field) {
    // A repeated number field gives the wire type of one element, not LengthDelimited; packedFault
    // picks its length check by that.
    return static_cast<WireType>(WireFormatLite::WireTypeForFieldType(
        static_cast<WireFormatLite::FieldType>(field->type())));
}

bool skipField(pb::io::CodedInputStream& input, std::uint32_t tag) {
    return WireFormatLite::SkipField(&input, tag);
}

std::size_t validUtf8Prefix(std::string_view bytes) {
    // The library takes the length as an int, so only the first INT_MAX bytes are examined.
    if (bytes.size() > INT_MAX) {
        bytes = bytes.substr(0, INT_MAX);
    }
    const int valid = pb::internal::UTF8SpnStructurallyValid(
        pb::StringPiece(bytes.data(), static_cast<int>(bytes.size())));
    return static_cast<std::size_t>(valid);
}

bool isValidUtf8(std::string_view bytes) {
    // The size test must come first, since the cast is only valid within int range. Longer input
    // counts as invalid without being scanned.
    return bytes.size() <= INT_MAX &&
           pb::internal::IsStructurallyValidUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace playdock::wire
