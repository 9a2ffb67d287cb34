// The simdjson road of the JSON reader. Numbers take the library's kinds: whole numbers from
// 0 up are unsigned, negative ones signed, the rest floating-point (both readers round to the
// nearest double). Of duplicate members the last is kept, as the library keeps it. The parser
// is kept per thread, so a warm read allocates only the value.
#include "util/internal/FastJson.h"

#include <simdjson.h>

namespace playdock {

namespace {

// Texts longer than this are left to the library, so that a kept parser stays small.
constexpr std::size_t kMaxFastText = 4 * 1024 * 1024;

// This thread's parser; nullptr when it cannot be set up.
simdjson::dom::parser* threadParser() {
    thread_local simdjson::dom::parser parser;
    thread_local const bool ready = parser.allocate(4096, kMaxJsonDepth) == simdjson::SUCCESS;
    return ready ? &parser : nullptr;
}

// Whether the text may hold a negative zero: "-0" that no non-zero fraction digit follows
// ("-0", "-0.0", "-0e5"). Its kind of zero is left to the library; "-0.5" is no zero.
bool mayHoldNegativeZero(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos;
         at = text.find("-0", at + 2)) {
        std::size_t next = at + 2;
        if (next < text.size() && text[next] == '.') {
            ++next;
            while (next < text.size() && text[next] == '0') {
                ++next;
            }
            if (next < text.size() && text[next] >= '1' && text[next] <= '9') {
                continue;
            }
        }
        return true;
    }
    return false;
}

bool build(simdjson::dom::element element, Value& out);

// Builds a list from a simdjson array.
bool buildList(simdjson::dom::array items, Value& out) {
    out = Value::array();
    auto& list = out.get_ref<Value::array_t&>();
    list.reserve(items.size());
    for (const simdjson::dom::element item : items) {
        if (!build(item, list.emplace_back())) {
            return false;
        }
    }
    return true;
}

// Builds an object from a simdjson object; a later duplicate member replaces an earlier one.
bool buildObject(simdjson::dom::object members, Value& out) {
    out = Value::object();
    auto& object = out.get_ref<Value::object_t&>();
    for (const simdjson::dom::key_value_pair field : members) {
        Value& slot = object[std::string(field.key)];
        if (!build(field.value, slot)) {
            return false;
        }
    }
    return true;
}

// Builds the value of a simdjson element into `out`.
bool build(simdjson::dom::element element, Value& out) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY:
            return buildList(element.get_array().value_unsafe(), out);
        case simdjson::dom::element_type::OBJECT:
            return buildObject(element.get_object().value_unsafe(), out);
        case simdjson::dom::element_type::STRING:
            out = std::string(element.get_string().value_unsafe());
            return true;
        case simdjson::dom::element_type::INT64: {
            const std::int64_t number = element.get_int64().value_unsafe();
            out = number >= 0 ? Value(static_cast<std::uint64_t>(number)) : Value(number);
            return true;
        }
        case simdjson::dom::element_type::UINT64:
            out = element.get_uint64().value_unsafe();
            return true;
        case simdjson::dom::element_type::DOUBLE:
            out = element.get_double().value_unsafe();
            return true;
        case simdjson::dom::element_type::BOOL:
            out = element.get_bool().value_unsafe();
            return true;
        case simdjson::dom::element_type::NULL_VALUE:
            out = nullptr;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<Value> readJsonFast(std::string_view text) {
    if (text.size() > kMaxFastText || mayHoldNegativeZero(text)) {
        return std::nullopt;
    }
    simdjson::dom::parser* parser = threadParser();
    if (parser == nullptr) {
        return std::nullopt;
    }
    simdjson::dom::element root;
    if (parser->parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    Value value;
    if (!build(root, value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace playdock
