// Helpers for the framework's dynamic value: member access, truthiness, text form and the
// JSON writer with empty containers as "{}".
#include "core/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace playdock {

// Looks up, prints and parses dynamic JSON values, treating a null pointer and a JSON null alike
// in truth tests and text. Lookups return borrowed pointers into the object, and the truth and
// text functions take these directly, so an absent key needs no check in between. Containers
// become text through the JSON writer. Both readers measure nesting before they parse; one reports
// failure by throwing, the other by returning a discarded value.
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
    // Only false itself fails here: 0, "" and empty containers count as true.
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
    // Fourteen significant digits without trailing zeros: 3.0 gives "3", 0.1 + 0.2 gives "0.3" and
    // 1e14 gives "1e+14".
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
    // Integers bypass numberText, which would round those longer than 14 digits.
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.dump();
    }
    if (value.is_number_float()) {
        return numberText(value.get<double>());
    }
    return writeJson(value);
}

namespace {

// A copy of the value in which every empty array or object is an empty object.
Value withEmptyAsObject(const Value& value) {
    if ((value.is_array() || value.is_object()) && value.empty()) {
        return Value::object();
    }
    if (value.is_array()) {
        Value copy = Value::array();
        for (const Value& item : value) {
            copy.push_back(withEmptyAsObject(item));
        }
        return copy;
    }
    if (value.is_object()) {
        Value copy = Value::object();
        for (const auto& [key, item] : value.items()) {
            copy[key] = withEmptyAsObject(item);
        }
        return copy;
    }
    return value;
}

// Lets writeJson skip the deep copy when no array at any depth is empty; empty objects already
// print as "{}".
bool hasEmptyArray(const Value& value) {
    if (value.is_array()) {
        if (value.empty()) {
            return true;
        }
        for (const Value& item : value) {
            if (hasEmptyArray(item)) {
                return true;
            }
        }
    } else if (value.is_object()) {
        for (const Value& item : value) {
            if (hasEmptyArray(item)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string writeJson(const Value& value) {
    const auto dump = [](const Value& v) {
        // Invalid UTF-8 becomes the replacement character; the default handler would throw
        // instead.
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    return hasEmptyArray(value) ? dump(withEmptyAsObject(value)) : dump(value);
}

// Counts brackets outside strings without recursion, so {"a":[1,"[["]} gives 2. It doesn't
// validate: a surplus closing bracket leaves the depth at 0.
std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so \" does not end the string.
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
    // Runs before the parse, so overly deep text never becomes a Value; a depth of exactly
    // kMaxJsonDepth passes. The exception type matches that of a syntax error, so one catch
    // handles both.
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        throw Value::parse_error::create(
            101, 0, "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels", nullptr);
    }
    return Value::parse(text);
}

Value readJsonOrDiscarded(std::string_view text) {
    if (jsonNestingDepth(text) > kMaxJsonDepth) {
        // The same result the non-throwing parse below gives for malformed text, so callers need a
        // single is_discarded() test.
        return Value(Value::value_t::discarded);
    }
    return Value::parse(text, nullptr, false);
}

}  // namespace playdock
