// Conversion between messages and Values through reflection. Encoding reports the first
// problem with its field path; no value reaches a conversion that could overflow.
#include "proto/internal/MessageValue.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include <google/protobuf/descriptor.h>

#include "proto/internal/WireFormat.h"

namespace playdock {

namespace pb = google::protobuf;

namespace {

// Sub-messages deeper than this are refused, as the wire-format parser refuses them.
constexpr int kMaxDepth = 100;

// ---------------------------------------------------------------------------------------
// Message to Value

Value fieldValue(const pb::Message& message, const pb::Reflection* reflection,
                 const pb::FieldDescriptor* field, int index);

// The text of a map key field.
std::string mapKeyText(const pb::Message& entry, const pb::Reflection* reflection,
                       const pb::FieldDescriptor* key) {
    // The longest texts, "-9223372036854775808" and "18446744073709551615", have 20 characters, so
    // to_chars cannot run out of room here and its error code needs no look. It writes no
    // terminating zero, so the string is built from the returned end pointer.
    char buffer[24];
    const auto text = [&buffer](auto number) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        return std::string(buffer, end);
    };
    switch (key->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            return text(reflection->GetInt32(entry, key));
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return text(reflection->GetInt64(entry, key));
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return text(reflection->GetUInt32(entry, key));
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return text(reflection->GetUInt64(entry, key));
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            return reflection->GetBool(entry, key) ? "true" : "false";
        // Protobuf allows only integer, bool and string map keys, so string is the one kind left
        // for this branch.
        default:
            return reflection->GetString(entry, key);
    }
}

// A map field as an object keyed by the keys' texts.
Value mapValue(const pb::Message& message, const pb::Reflection* reflection,
               const pb::FieldDescriptor* field, int size) {
    const pb::FieldDescriptor* key = field->message_type()->map_key();
    const pb::FieldDescriptor* value = field->message_type()->map_value();
    Value out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    for (int i = 0; i < size; ++i) {
        const pb::Message& entry = reflection->GetRepeatedMessage(message, field, i);
        const pb::Reflection* entryReflection = entry.GetReflection();
        // Reflection shows a map as a repeated field of entries, in which a key may occur twice;
        // overwriting lets the last one win, as protobuf maps do. The value is read as a singular
        // field without asking HasField, so an entry whose value is 0 or was left out still
        // appears, with its default: {"a": 0} keeps its member.
        members.insert_or_assign(mapKeyText(entry, entryReflection, key),
                                 fieldValue(entry, entryReflection, value, -1));
    }
    return out;
}

// A repeated field as an array.
Value listValue(const pb::Message& message, const pb::Reflection* reflection,
                const pb::FieldDescriptor* field, int size) {
    Value out = Value::array();
    auto& items = out.get_ref<Value::array_t&>();
    items.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        items.push_back(fieldValue(message, reflection, field, i));
    }
    return out;
}

// A bytes or string field's content as a Value.
Value textValue(const pb::FieldDescriptor* field, const std::string& content) {
    // Bytes may hold anything, so they become a binary Value; only declared string fields become
    // text. Both have the same cpp_type, so the declared type has to be asked.
    if (field->type() == pb::FieldDescriptor::TYPE_BYTES) {
        return Value::binary(std::vector<std::uint8_t>(content.begin(), content.end()));
    }
    return Value(content);
}

// One value of a field: the singular value for index -1, else the list element.
Value fieldValue(const pb::Message& message, const pb::Reflection* reflection,
                 const pb::FieldDescriptor* field, int index) {
    // The repeated and singular getters are not interchangeable: reflection aborts when one is
    // used on the other kind of field. Callers therefore pass -1 only for singular fields, which
    // include the value field of a map entry.
    const bool element = index >= 0;
    switch (field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            return element ? reflection->GetRepeatedInt32(message, field, index)
                           : reflection->GetInt32(message, field);
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return element ? reflection->GetRepeatedInt64(message, field, index)
                           : reflection->GetInt64(message, field);
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return element ? reflection->GetRepeatedUInt32(message, field, index)
                           : reflection->GetUInt32(message, field);
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return element ? reflection->GetRepeatedUInt64(message, field, index)
                           : reflection->GetUInt64(message, field);
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            // Widening to double is exact, so the rounding of the float becomes visible: a field
            // set to 0.1f reads as 0.10000000149011612.
            return static_cast<double>(element ? reflection->GetRepeatedFloat(message, field, index)
                                               : reflection->GetFloat(message, field));
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            return element ? reflection->GetRepeatedDouble(message, field, index)
                           : reflection->GetDouble(message, field);
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            return element ? reflection->GetRepeatedBool(message, field, index)
                           : reflection->GetBool(message, field);
        case pb::FieldDescriptor::CPPTYPE_ENUM:
            // The number is read rather than the value descriptor, so a number that an open proto3
            // enum has no name for still comes through unchanged.
            return element ? reflection->GetRepeatedEnumValue(message, field, index)
                           : reflection->GetEnumValue(message, field);
        case pb::FieldDescriptor::CPPTYPE_STRING: {
            // The getter may return a reference into this string when the field is not stored as a
            // std::string, so it has to live until textValue has copied the content.
            std::string scratch;
            return textValue(
                field, element
                           ? reflection->GetRepeatedStringReference(message, field, index, &scratch)
                           : reflection->GetStringReference(message, field, &scratch));
        }
        // Recursion goes back through the public entry point. An unset message, possible here as a
        // map entry's value, is read as the default instance and gives an empty object.
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            return messageToValue(element ? reflection->GetRepeatedMessage(message, field, index)
                                          : reflection->GetMessage(message, field));
    }
    return Value();
}

// ---------------------------------------------------------------------------------------
// Value to message

// Why a value could not be encoded: the path of the field (built while unwinding) and the
// problem with it.
struct Failure {
    // Empty while the failure concerns the value just being written; each caller on the way out
    // adds its own part through within, so the innermost part is added first.
    std::string path;
    std::string problem;
};
using Check = std::optional<Failure>;

// Puts a field name or a "[index]" in front of the failure's path.
Failure within(Failure failure, std::string_view component) {
    std::string path(component);
    // A dot goes only between two names. With a failing field "name" in the third element of
    // "items", "[2]" in front gives "[2].name", and "items" in front of that gives "items[2].name"
    // with no dot before the bracket.
    if (!failure.path.empty() && failure.path.front() != '[') {
        path += '.';
    }
    failure.path = path + failure.path;
    return failure;
}

// A text as a JSON string for error texts, cut short at a character boundary.
std::string quoted(const std::string& text) {
    constexpr std::size_t kShown = 40;
    std::size_t shown = std::min(text.size(), kShown);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is one,
    // the cut would split a character, so it moves back: a three-byte character starting at byte
    // 39 is dropped whole and 39 bytes are shown. Text of 40 bytes or fewer is never cut.
    while (shown < text.size() && shown > 0 && (text[shown] & 0xC0) == 0x80) {
        --shown;
    }
    // The text may come from a value just refused for bad UTF-8. The default error handler of dump
    // would throw on it; replace puts in a substitute character, so building the error text still
    // succeeds.
    return Value(text.substr(0, shown)).dump(-1, ' ', false, Value::error_handler_t::replace) +
           (shown < text.size() ? "..." : "");
}

// A short description of a value for error texts.
std::string describe(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null:
            return "null";
        case Value::value_t::boolean:
            return value.get<bool>() ? "the boolean true" : "the boolean false";
        case Value::value_t::number_float: {
            const double number = value.get<double>();
            // NaN and infinities have no JSON form and dump would print them as null, which would
            // be mistaken for a missing value, so they are put in words first.
            if (std::isnan(number)) {
                return "NaN";
            }
            if (std::isinf(number)) {
                return "an infinite number";
            }
            return "the number " + value.dump();
        }
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            return "the number " + value.dump();
        case Value::value_t::string:
            return "the text " + quoted(value.get_ref<const std::string&>());
        case Value::value_t::array:
            return "a list";
        case Value::value_t::object:
            return "a record";
        case Value::value_t::binary:
            return "bytes";
        case Value::value_t::discarded:
            break;
    }
    return "an invalid value";
}

// The failure "expects <what>, got <value><detail>".
Failure mismatch(std::string_view what, const Value& value, std::string_view detail = {}) {
    return Failure{
        {}, "expects " + std::string(what) + ", got " + describe(value) + std::string(detail)};
}

// How a number failed to fit an integer type.
enum class Fit { ok, kind, fraction, range, notFinite };

// Reads a JSON number as an integer of type Int without any overflowing conversion.
template <class Int>
Fit toInteger(const Value& value, Int& out) {
    using Limits = std::numeric_limits<Int>;
    // Unsigned numbers must be tried first, because is_number_integer holds for them too, and
    // reading one above 9223372036854775807 as int64 would make it negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Only for uint64 is the check left out, since there each possible number fits. For the
        // other types the maximum is not negative, so casting it to uint64 is exact: 3000000000
        // passes for uint32 and is out of range for int32.
        if constexpr (sizeof(Int) < 8 || Limits::is_signed) {
            if (number > static_cast<std::uint64_t>(Limits::max())) {
                return Fit::range;
            }
        }
        out = static_cast<Int>(number);
        return Fit::ok;
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // The check below covers only types narrower than 64 bits, so uint64 depends on this one;
        // without it -1 would be stored as 18446744073709551615.
        if constexpr (!Limits::is_signed) {
            if (number < 0) {
                return Fit::range;
            }
        }
        // Both limits of int32 and uint32 fit in int64, so the comparison itself cannot wrap. An
        // int64 target needs no check.
        if constexpr (sizeof(Int) < 8) {
            if (number < static_cast<std::int64_t>(Limits::min()) ||
                number > static_cast<std::int64_t>(Limits::max())) {
                return Fit::range;
            }
        }
        out = static_cast<Int>(number);
        return Fit::ok;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // This has to precede the whole-number test: infinity equals its own truncation and would
        // pass it, while NaN equals nothing and would be reported as a fraction.
        if (!std::isfinite(number)) {
            return Fit::notFinite;
        }
        if (std::trunc(number) != number) {
            return Fit::fraction;
        }
        // The limit is the power of two just above the maximum, which a double holds exactly: 2^31
        // for int32, 2^64 for uint64. The int64 maximum itself would round up to 2^63 as a double,
        // so comparing against it with > would let 2^63 through to an undefined cast. Hence the
        // bound is exclusive above, and inclusive below, where -2^63 is exact.
        const double limit = std::ldexp(1.0, Limits::digits);
        const double lowest = Limits::is_signed ? -limit : 0.0;
        if (number < lowest || number >= limit) {
            return Fit::range;
        }
        out = static_cast<Int>(number);
        return Fit::ok;
    }
    return Fit::kind;
}

// The failure for a number that did not fit, or nothing when it did.
Check integerCheck(Fit fit, std::string_view what, const Value& value) {
    switch (fit) {
        case Fit::ok:
            return std::nullopt;
        case Fit::fraction:
            return mismatch(what, value, ", which is not a whole number");
        case Fit::range:
            return mismatch(what, value, ", which is out of range");
        case Fit::kind:
        case Fit::notFinite:
            break;
    }
    // No detail is added for these two, because describe already says what is wrong, as in
    // "expects int32, got NaN" or "expects int32, got a list".
    return mismatch(what, value);
}

// Singular fields are set, list elements added.
struct Target {
    // A Target only borrows the message, so it must not outlive it. For map values this is the
    // entry, not the message that holds the map.
    pb::Message& message;
    const pb::Reflection* reflection;
    const pb::FieldDescriptor* field;
    bool element;
};

// Declared ahead because the writers recurse: fillMessage calls writeValue, which reaches
// writeMessage for sub-messages, which calls fillMessage again one level deeper. The value must be
// an object; both callers check that before the call.
Check fillMessage(const Value& value, pb::Message& message, int depth);

// Stores an integer-like field value.
template <class Int>
Check writeInteger(const Target& to, const Value& value,
                   void (pb::Reflection::*set)(pb::Message*, const pb::FieldDescriptor*, Int) const,
                   void (pb::Reflection::*add)(pb::Message*, const pb::FieldDescriptor*, Int)
                       const) {
    Int number{};
    // The error names the declared type, such as sint32 or fixed64, rather than the C++ type that
    // several of them share. Nothing is stored unless the number fits.
    if (Check failure = integerCheck(toInteger(value, number), to.field->type_name(), value)) {
        return failure;
    }
    (to.reflection->*(to.element ? add : set))(&to.message, to.field, number);
    return std::nullopt;
}

// Stores a float field value, refusing finite numbers beyond the float range.
Check writeFloat(const Target& to, const Value& value) {
    if (!value.is_number()) {
        return mismatch("float", value);
    }
    const double number = value.get<double>();
    // Casting a finite double beyond the float range is undefined, so 1e39 is refused here.
    // Infinities and NaN have float counterparts and pass. Too much precision is no failure: the
    // number is rounded, and a tiny one such as 1e-50 becomes 0.
    if (std::isfinite(number) && std::fabs(number) > FLT_MAX) {
        return mismatch("float", value, ", which is out of range");
    }
    const auto single = static_cast<float>(number);
    to.element ? to.reflection->AddFloat(&to.message, to.field, single)
               : to.reflection->SetFloat(&to.message, to.field, single);
    return std::nullopt;
}

// Stores a double field value.
Check writeDouble(const Target& to, const Value& value) {
    if (!value.is_number()) {
        return mismatch("double", value);
    }
    const double number = value.get<double>();
    to.element ? to.reflection->AddDouble(&to.message, to.field, number)
               : to.reflection->SetDouble(&to.message, to.field, number);
    return std::nullopt;
}

// Stores a bool field value.
Check writeBool(const Target& to, const Value& value) {
    if (!value.is_boolean()) {
        return mismatch("bool", value);
    }
    to.element ? to.reflection->AddBool(&to.message, to.field, value.get<bool>())
               : to.reflection->SetBool(&to.message, to.field, value.get<bool>());
    return std::nullopt;
}

// True when a proto3 string field's content must be, and is not, valid UTF-8.
bool invalidUtf8(const pb::FieldDescriptor* field, const std::string& text) {
    // Bytes fields and proto2 strings are exempt, so callers can ask about a text for either kind
    // of field. writeMapKey uses the same rule for string keys.
    return field->type() == pb::FieldDescriptor::TYPE_STRING &&
           field->file()->syntax() == pb::FileDescriptor::SYNTAX_PROTO3 && !wire::isValidUtf8(text);
}

// Stores a string field value, or a bytes field value given as bytes or as a text.
Check writeText(const Target& to, const Value& value) {
    std::string content;
    // A text is accepted for string and bytes fields alike, but binary only for bytes fields: a
    // string field given binary falls to the mismatch below even if the bytes happen to be valid
    // UTF-8.
    if (value.is_string()) {
        content = value.get_ref<const std::string&>();
        if (invalidUtf8(to.field, content)) {
            return mismatch("string", value, ", which is not valid UTF-8");
        }
    } else if (value.is_binary() && to.field->type() == pb::FieldDescriptor::TYPE_BYTES) {
        const auto& bytes = value.get_binary();
        content.assign(bytes.begin(), bytes.end());
    } else {
        return mismatch(to.field->type() == pb::FieldDescriptor::TYPE_BYTES ? "bytes" : "string",
                        value);
    }
    to.element ? to.reflection->AddString(&to.message, to.field, std::move(content))
               : to.reflection->SetString(&to.message, to.field, std::move(content));
    return std::nullopt;
}

// Stores an enum field value given as a number or as a value name.
Check writeEnum(const Target& to, const Value& value) {
    const pb::EnumDescriptor* type = to.field->enum_type();
    const std::string what = "a value of enum " + type->full_name();
    int number = 0;
    if (value.is_string()) {
        // The name must match exactly, including case; a number written as text, such as "1", is
        // looked up as a name and not parsed.
        const pb::EnumValueDescriptor* named =
            type->FindValueByName(value.get_ref<const std::string&>());
        if (named == nullptr) {
            return mismatch(what, value, ", which is not one of its names");
        }
        number = named->number();
    } else if (Check failure = integerCheck(toInteger(value, number), what, value)) {
        return failure;
    } else if (type->file()->syntax() == pb::FileDescriptor::SYNTAX_PROTO2 &&
               type->FindValueByNumber(number) == nullptr) {
        return mismatch(what, value, ", which is not one of its values");
    }
    to.element ? to.reflection->AddEnumValue(&to.message, to.field, number)
               : to.reflection->SetEnumValue(&to.message, to.field, number);
    return std::nullopt;
}

// Stores a sub-message field value given as a record.
Check writeMessage(const Target& to, const Value& value, int depth) {
    if (!value.is_object()) {
        return mismatch("a record of " + to.field->message_type()->full_name(), value);
    }
    // The depth is that of the message holding the field, with 0 for the outermost, so 100 levels
    // fit beneath that one and the next is refused. Checking before the sub-message is created
    // also bounds the recursion on deeply nested values.
    if (depth >= kMaxDepth) {
        return Failure{{}, "nests messages deeper than " + std::to_string(kMaxDepth)};
    }
    // Creating the sub-message marks the field as present, so an empty record gives a present but
    // empty sub-message, unlike null, which leaves a singular field unset.
    pb::Message* sub = to.element ? to.reflection->AddMessage(&to.message, to.field)
                                  : to.reflection->MutableMessage(&to.message, to.field);
    return fillMessage(value, *sub, depth + 1);
}

// Stores one value of a field: the singular value, or one element of a list.
Check writeValue(const Target& to, const Value& value, int depth) {
    using Reflection = pb::Reflection;
    switch (to.field->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32:
            return writeInteger<std::int32_t>(to, value, &Reflection::SetInt32,
                                              &Reflection::AddInt32);
        case pb::FieldDescriptor::CPPTYPE_INT64:
            return writeInteger<std::int64_t>(to, value, &Reflection::SetInt64,
                                              &Reflection::AddInt64);
        case pb::FieldDescriptor::CPPTYPE_UINT32:
            return writeInteger<std::uint32_t>(to, value, &Reflection::SetUInt32,
                                               &Reflection::AddUInt32);
        case pb::FieldDescriptor::CPPTYPE_UINT64:
            return writeInteger<std::uint64_t>(to, value, &Reflection::SetUInt64,
                                               &Reflection::AddUInt64);
        case pb::FieldDescriptor::CPPTYPE_FLOAT:
            return writeFloat(to, value);
        case pb::FieldDescriptor::CPPTYPE_DOUBLE:
            return writeDouble(to, value);
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            return writeBool(to, value);
        case pb::FieldDescriptor::CPPTYPE_ENUM:
            return writeEnum(to, value);
        case pb::FieldDescriptor::CPPTYPE_STRING:
            return writeText(to, value);
        case pb::FieldDescriptor::CPPTYPE_MESSAGE:
            return writeMessage(to, value, depth);
    }
    return Failure{{}, "has a kind that cannot be encoded"};
}

// Adds the elements of a list to a repeated field; `{}` is an empty list.
Check writeList(pb::Message& message, const pb::FieldDescriptor* field, const Value& value,
                int depth) {
    // An empty table can reach this code as an object, since nothing in it tells a list from a
    // record. Only the empty object is let through; one with members is a mismatch.
    if (value.is_object() && value.empty()) {
        return std::nullopt;
    }
    if (!value.is_array()) {
        return mismatch("a list", value);
    }
    const Target to{message, message.GetReflection(), field, true};
    std::size_t index = 0;
    // A null element is not skipped, as a null member of a record is, but fails in writeValue:
    // leaving it out would shift the later elements. The index in the error counts from 0.
    for (const Value& item : value.get_ref<const Value::array_t&>()) {
        if (Check failure = writeValue(to, item, depth)) {
            return within(std::move(*failure), "[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return std::nullopt;
}

// Reads a map key of integer type from its text.
template <class Int>
bool parseKey(const std::string& text, Int& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    // The whole text must be the number: "12x" stops before the end, and "+12", " 12" and an empty
    // text are refused by from_chars, as is "-1" for an unsigned key. A number too large for the
    // type, such as "4294967296" for int32, sets the error.
    return error == std::errc() && stop == end && !text.empty();
}

// Sets the key field of a map entry from the key's text.
Check writeMapKey(pb::Message& entry, const pb::FieldDescriptor* key, const std::string& text) {
    const pb::Reflection* reflection = entry.GetReflection();
    // The setters below run before this is looked at, so a refused key leaves an entry with a
    // meaningless key in the message. The returned failure makes the whole encoding fail, so the
    // message must not be used then.
    bool parsed = true;
    switch (key->cpp_type()) {
        case pb::FieldDescriptor::CPPTYPE_INT32: {
            std::int32_t number = 0;
            parsed = parseKey(text, number);
            reflection->SetInt32(&entry, key, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_INT64: {
            std::int64_t number = 0;
            parsed = parseKey(text, number);
            reflection->SetInt64(&entry, key, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT32: {
            std::uint32_t number = 0;
            parsed = parseKey(text, number);
            reflection->SetUInt32(&entry, key, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_UINT64: {
            std::uint64_t number = 0;
            parsed = parseKey(text, number);
            reflection->SetUInt64(&entry, key, number);
            break;
        }
        case pb::FieldDescriptor::CPPTYPE_BOOL:
            // Only the two texts that mapKeyText produces are accepted; "1" or "True" fails.
            parsed = text == "true" || text == "false";
            reflection->SetBool(&entry, key, text == "true");
            break;
        default:
            parsed = !invalidUtf8(key, text);
            reflection->SetString(&entry, key, text);
            break;
    }
    if (!parsed) {
        return Failure{
            {},
            "has the key " + quoted(text) + ", which is not a valid " + key->type_name() + " key"};
    }
    return std::nullopt;
}

// Adds the members of a record to a map field; `[]` is an empty map.
Check writeMap(pb::Message& message, const pb::FieldDescriptor* field, const Value& value,
               int depth) {
    // The counterpart of the empty object in writeList: an empty table may arrive as an array, and
    // for a map it means no entries.
    if (value.is_array() && value.empty()) {
        return std::nullopt;
    }
    const pb::FieldDescriptor* key = field->message_type()->map_key();
    const pb::FieldDescriptor* mapped = field->message_type()->map_value();
    if (!value.is_object()) {
        return mismatch(std::string("a record keyed by ") + key->type_name(), value);
    }
    const pb::Reflection* reflection = message.GetReflection();
    for (const auto& [text, item] : value.get_ref<const Value::object_t&>()) {
        // Null means absent, as for a field. The test has to come before AddMessage, or an entry
        // with a default value would already be in the map.
        if (item.is_null()) {
            continue;
        }
        pb::Message* entry = reflection->AddMessage(&message, field);
        if (Check failure = writeMapKey(*entry, key, text)) {
            // No path part is added for the key, because the problem text quotes it already;
            // fillMessage still puts the map field's name in front.
            return failure;
        }
        const Target to{*entry, entry->GetReflection(), mapped, false};
        // The depth is passed on unchanged, so the entry message does not count as a level; a
        // message held as the map's value does, through writeMessage.
        if (Check failure = writeValue(to, item, depth)) {
            return within(std::move(*failure), "[" + quoted(text) + "]");
        }
    }
    return std::nullopt;
}

// Sets the fields of a message from the members of a record.
Check fillMessage(const Value& value, pb::Message& message, int depth) {
    const pb::Descriptor* descriptor = message.GetDescriptor();
    const pb::Reflection* reflection = message.GetReflection();
    for (const auto& [name, item] : value.get_ref<const Value::object_t&>()) {
        // Names are matched as written in the .proto file, not in their lowerCamelCase JSON form.
        // The lookup comes before the null test, so a misspelt name is reported even when its
        // value is null.
        const pb::FieldDescriptor* field = descriptor->FindFieldByName(name);
        if (field == nullptr) {
            return Failure{name, "is not a field of " + descriptor->full_name()};
        }
        if (item.is_null()) {
            continue;
        }
        // A map field is also a repeated one, so is_map must be asked first; otherwise writeList
        // would refuse its record as not being a list.
        Check failure = field->is_map() ? writeMap(message, field, item, depth)
                        : field->is_repeated()
                            ? writeList(message, field, item, depth)
                            : writeValue(Target{message, reflection, field, false}, item, depth);
        if (failure) {
            return within(std::move(*failure), name);
        }
    }
    return std::nullopt;
}

// The error text of a failure to encode a value as a message type.
std::string encodeError(const std::string& typeName, const Failure& failure) {
    // The path is empty when the outermost value is itself no record, so there is no field to
    // name.
    if (failure.path.empty()) {
        return "cannot encode " + typeName + ": " + failure.problem;
    }
    return "cannot encode " + typeName + ": field '" + failure.path + "' " + failure.problem;
}

}  // namespace

// Returns nullopt for a field with nothing to show, so that the caller can leave it out. For
// singular fields HasField decides: a proto3 scalar without presence tracking counts as unset at
// 0, false or empty text, while an optional field explicitly set to 0 is returned. Empty lists and
// maps cannot be told from unset ones.
std::optional<Value> fieldToValue(const pb::Message& message, const pb::FieldDescriptor* field) {
    const pb::Reflection* reflection = message.GetReflection();
    if (!field->is_repeated()) {
        if (!reflection->HasField(message, field)) {
            return std::nullopt;
        }
        return fieldValue(message, reflection, field, -1);
    }
    const int size = reflection->FieldSize(message, field);
    if (size == 0) {
        return std::nullopt;
    }
    return field->is_map() ? mapValue(message, reflection, field, size)
                           : listValue(message, reflection, field, size);
}

// Walks the declared fields in descriptor order, so unknown fields and extensions do not appear. A
// member that is missing from the result therefore means unset or, for fields without presence, at
// its default.
Value messageToValue(const pb::Message& message) {
    const pb::Descriptor* descriptor = message.GetDescriptor();
    Value out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const pb::FieldDescriptor* field = descriptor->field(i);
        if (std::optional<Value> value = fieldToValue(message, field)) {
            members.emplace(field->name(), std::move(*value));
        }
    }
    return out;
}

// Returns an empty string on success, else the error text. The message is not cleared first:
// singular fields are overwritten, while list elements and map entries are added to those already
// there, so pass an empty message for a plain conversion. Encoding stops at the first failure, and
// what was stored before it stays in the message.
std::string valueToMessage(const Value& value, pb::Message& message) {
    const std::string& typeName = message.GetDescriptor()->full_name();
    if (!value.is_object()) {
        return encodeError(typeName, mismatch("a record", value));
    }
    const Check failure = fillMessage(value, message, 0);
    return failure ? encodeError(typeName, *failure) : std::string();
}

}  // namespace playdock
