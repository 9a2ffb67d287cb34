// Helpers for the framework's dynamic value: member access, truthiness, text form and the
// JSON writer with empty containers as "{}".
#include "util/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace playdock {

const Value* member(const Value* object, std::string_view key) {
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    const auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

const Value* member(const Value& object, std::string_view key) {
    return member(&object, key);
}

bool truthy(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return false;
    }
    return !(value->is_boolean() && !value->get<bool>());
}

std::string numberText(double number) {
    if (std::isnan(number)) {
        return "nan";
    }
    if (std::isinf(number)) {
        return number > 0 ? "inf" : "-inf";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14g", number);
    return buffer;
}

std::string textOf(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return "nil";
    }
    return textOf(*value);
}

std::string textOf(const Value& value) {
    if (value.is_null()) {
        return "nil";
    }
    if (value.is_string()) {
        return value.get_ref<const std::string&>();
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.dump();
    }
    if (value.is_number_float()) {
        return numberText(value.get<double>());
    }
    return writeJson(value);
}

namespace {

// The escape sequence of one character of a JSON string, or empty when it stands as is.
std::string_view escapeOf(char c, char (&buffer)[6]) {
    switch (c) {
        case '"':
            return "\\\"";
        case '\\':
            return "\\\\";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20) {
        return {};
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    buffer[0] = '\\';
    buffer[1] = 'u';
    buffer[2] = '0';
    buffer[3] = '0';
    buffer[4] = kHex[byte >> 4];
    buffer[5] = kHex[byte & 0xF];
    return {buffer, sizeof buffer};
}

// Appends a text as a JSON string. Plain ASCII texts are escaped here; a text with any
// other byte goes through the library, which replaces invalid UTF-8.
void writeString(const std::string& text, std::string& out) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        out += Value(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    out.reserve(out.size() + text.size() + 2);
    out += '"';
    char buffer[6];
    std::size_t plainStart = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const std::string_view escape = escapeOf(text[index], buffer);
        if (!escape.empty()) {
            out.append(text, plainStart, index - plainStart).append(escape);
            plainStart = index + 1;
        }
    }
    out.append(text, plainStart).append(1, '"');
}

// Appends the JSON text of a value, with every empty array or object as "{}".
void writeValue(const Value& value, std::string& out) {
    if ((value.is_array() || value.is_object()) && value.empty()) {
        out += "{}";
    } else if (value.is_array()) {
        char separator = '[';
        for (const Value& item : value) {
            out += separator;
            writeValue(item, out);
            separator = ',';
        }
        out += ']';
    } else if (value.is_object()) {
        char separator = '{';
        for (const auto& [key, item] : value.get_ref<const Value::object_t&>()) {
            out += separator;
            writeString(key, out);
            out += ':';
            writeValue(item, out);
            separator = ',';
        }
        out += '}';
    } else if (value.is_string()) {
        writeString(value.get_ref<const std::string&>(), out);
    } else {
        out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace

std::string writeJson(const Value& value) {
    std::string out;
    writeValue(value, out);
    return out;
}

std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Value readJson(std::string_view text) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        throw Value::parse_error::create(
            101, 0, "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
    }
    try {
        return Value::parse(text);
    } catch (const Value::out_of_range& overflow) {
        // A number beyond a double's range is malformed text like any other.
        throw Value::parse_error::create(101, 0, overflow.what(), nullptr);
    }
}

Value readJsonOrDiscarded(std::string_view text) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        return Value(Value::value_t::discarded);
    }
    return Value::parse(text, nullptr, false);
}

}  // namespace playdock
