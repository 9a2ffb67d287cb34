// Where the wire bytes of a message first go wrong: a walk over the wire format with the
// type's descriptor, for error texts. It checks every length against the bytes left and
// stops at a bounded nesting depth, so any bytes are safe to walk.
#include "proto/internal/WireDiagnostics.h"

#include <string>

#include "proto/internal/WireFormat.h"

namespace playdock {

namespace {

namespace pb = google::protobuf;
using wire::skipField;
using wire::tagFieldNumber;
using wire::tagWireTypeNumber;
using wire::validUtf8Prefix;
using wire::WireType;
using wire::wireTypeOf;

constexpr int kMaxDiagnosedDepth = 100;

// A field as error texts name it: "field 'role_id' (1)".
std::string fieldLabel(const pb::FieldDescriptor* field, int number) {
    if (field == nullptr) {
        return "undeclared field " + std::to_string(number);
    }
    return "field '" + field->name() + "' (" + std::to_string(number) + ")";
}

// Declared here for the mutual recursion with contentFault.
std::string wireFaultAt(const pb::Descriptor* type, std::string_view bytes, std::size_t base,
                        int depth);

// What is wrong with the elements of a packed list, or empty.
std::string packedFault(const pb::FieldDescriptor* field, std::string_view content) {
    const WireType wireType = wireTypeOf(field);
    if (wireType == WireType::Fixed32 && content.size() % 4 != 0) {
        return "packed 32-bit list of " + std::to_string(content.size()) + " bytes";
    }
    if (wireType == WireType::Fixed64 && content.size() % 8 != 0) {
        return "packed 64-bit list of " + std::to_string(content.size()) + " bytes";
    }
    if (wireType != WireType::Varint) {
        return {};
    }
    pb::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(content.data()),
                                   static_cast<int>(content.size()));
    std::uint64_t ignored = 0;
    while (static_cast<std::size_t>(input.CurrentPosition()) < content.size()) {
        if (!input.ReadVarint64(&ignored)) {
            return "truncated number in a packed list";
        }
    }
    return {};
}

// What is wrong with the content of a length-delimited field, or empty. A fault inside a
// sub-message comes back with its own byte offset.
std::string contentFault(const pb::FieldDescriptor* field, std::string_view content,
                         std::size_t base, int depth) {
    if (field == nullptr) {
        return {};
    }
    if (field->type() == pb::FieldDescriptor::TYPE_MESSAGE) {
        if (depth >= kMaxDiagnosedDepth) {
            return "messages nested deeper than " + std::to_string(kMaxDiagnosedDepth);
        }
        return wireFaultAt(field->message_type(), content, base, depth + 1);
    }
    if (field->type() == pb::FieldDescriptor::TYPE_STRING &&
        field->file()->syntax() == pb::FileDescriptor::SYNTAX_PROTO3) {
        const std::size_t valid = validUtf8Prefix(content);
        if (valid < content.size()) {
            return "text that is not UTF-8 from byte " + std::to_string(base + valid);
        }
        return {};
    }
    if (field->is_packable()) {
        return packedFault(field, content);
    }
    return {};
}

// Where the wire bytes of a message of the type first go wrong, or empty when the walk
// finds nothing. `base` is the offset of `bytes` in the whole.
std::string wireFaultAt(const pb::Descriptor* type, std::string_view bytes, std::size_t base,
                        int depth) {
    pb::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<int>(bytes.size()));
    while (static_cast<std::size_t>(input.CurrentPosition()) < bytes.size()) {
        const std::size_t at = base + static_cast<std::size_t>(input.CurrentPosition());
        const std::uint32_t tag = input.ReadTag();
        const int number = tagFieldNumber(tag);
        if (number == 0) {
            return "byte " + std::to_string(at) + ": malformed field tag";
        }
        const pb::FieldDescriptor* field = type->FindFieldByNumber(number);
        const std::string where = "byte " + std::to_string(at) + ", " + fieldLabel(field, number);
        std::uint64_t number64 = 0;
        std::uint32_t number32 = 0;
        switch (static_cast<WireType>(tagWireTypeNumber(tag))) {
            case WireType::Varint:
                if (!input.ReadVarint64(&number64)) {
                    return where + ": truncated number";
                }
                break;
            case WireType::Fixed64:
                if (!input.ReadLittleEndian64(&number64)) {
                    return where + ": truncated 64-bit value";
                }
                break;
            case WireType::Fixed32:
                if (!input.ReadLittleEndian32(&number32)) {
                    return where + ": truncated 32-bit value";
                }
                break;
            case WireType::LengthDelimited: {
                if (!input.ReadVarint32(&number32)) {
                    return where + ": malformed length";
                }
                const auto start = static_cast<std::size_t>(input.CurrentPosition());
                if (number32 > bytes.size() - start) {
                    return where + ": length " + std::to_string(number32) +
                           " runs past the end of " + std::to_string(base + bytes.size()) +
                           " bytes";
                }
                const std::string inner =
                    contentFault(field, bytes.substr(start, number32), base + start, depth);
                if (!inner.empty()) {
                    return inner.starts_with("byte ") ? inner : where + ": " + inner;
                }
                input.Skip(static_cast<int>(number32));
                break;
            }
            case WireType::StartGroup:
                if (!skipField(input, tag)) {
                    return where + ": malformed group";
                }
                break;
            default:
                return where + ": wire type " + std::to_string(tagWireTypeNumber(tag)) +
                       " where none can be";
        }
    }
    return {};
}

}  // namespace

std::string wireFault(const pb::Descriptor* type, std::string_view bytes) {
    return wireFaultAt(type, bytes, 0, 0);
}

}  // namespace playdock
