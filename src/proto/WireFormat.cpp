// The wire-format adapter over the protobuf library's internal interfaces.
#include "proto/internal/WireFormat.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>

namespace playdock::wire {

namespace {

namespace pb = google::protobuf;
using WireFormatLite = pb::internal::WireFormatLite;

// Whether every byte is below 0x80, looked at eight at a time (the last eight of a text of
// eight or more overlapping the words before); such bytes are valid UTF-8 whoever checks
// them.
bool isAscii(std::string_view bytes) {
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::size_t size = bytes.size();
    std::uint64_t seen = 0;
    if (size < 8) {
        for (const char byte : bytes) {
            seen |= static_cast<unsigned char>(byte);
        }
        return (seen & kHighs) == 0;
    }
    std::uint64_t word = 0;
    for (std::size_t index = 0; index + 8 <= size; index += 8) {
        std::memcpy(&word, bytes.data() + index, sizeof word);
        seen |= word;
    }
    std::memcpy(&word, bytes.data() + size - 8, sizeof word);
    return ((seen | word) & kHighs) == 0;
}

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
    return isAscii(bytes) ||
           (bytes.size() <= INT_MAX &&
            pb::internal::IsStructurallyValidUTF8(bytes.data(), static_cast<int>(bytes.size())));
}

}  // namespace playdock::wire
