// The framework's dynamic value (command payloads, event user data, typed messages, the
// launch configuration) and the few helpers every module needs to read and write it.
// "Absent" is never JSON null: a missing member, or a null `const Value*`.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace playdock {

using Value = nlohmann::json;
using SharedValue = std::shared_ptr<Value>;

// The member `key` of an object, or nullptr when the value is no object or lacks it.
PLAYDOCK_API const Value* member(const Value* object, std::string_view key);
PLAYDOCK_API const Value* member(const Value& object, std::string_view key);

// "Present and not false": absent, null and false are false; everything else is true.
PLAYDOCK_API bool truthy(const Value* value);

// The text of a value: a text unchanged; a number with at most 14 significant digits and
// no fraction for whole numbers; "true"/"false"; "nil" for absent or null; other values as
// their JSON text.
PLAYDOCK_API std::string textOf(const Value* value);
PLAYDOCK_API std::string textOf(const Value& value);

// A number with at most 14 significant digits, whole numbers without a fraction part.
PLAYDOCK_API std::string numberText(double number);

// A name from the launch configuration as records and messages quote it: a text of more
// than 200 bytes is shortened (engine::nameExcerpt); any other value is itself.
Value quotedName(const Value& name);

// JSON text of a value where every empty list or map is written "{}". Never throws:
// invalid UTF-8 in texts is replaced rather than rejected.
PLAYDOCK_API std::string writeJson(const Value& value);

// ---- Writing into a buffer ----
// The same texts as writeJson and textOf, appended to a buffer the caller reuses, so that
// writing a record costs no allocation once the buffer has grown.

// Appends the JSON text of a value, as writeJson writes it.
PLAYDOCK_API void appendJson(const Value& value, std::string& out);
// Appends a text as a JSON string: quoted, escaped, invalid UTF-8 replaced. A prefix that
// needs no escaping (plain ASCII letters, digits and punctuation) goes inside the quotes
// before the text.
void appendJsonString(std::string_view text, std::string& out, std::string_view plainPrefix = {});
// Whether a text stands in a JSON string as it is: plain ASCII with no quote, backslash or
// control character.
bool isPlainJsonText(std::string_view text);
// Appends the text of a value, as textOf gives it.
PLAYDOCK_API void appendTextOf(const Value* value, std::string& out);

// Where a JSON record is written: as it is, or as it stands escaped inside a JSON string
// (a record that travels as the text of another record's member), in one pass either way.
// Inside a string, the sink writes exactly the bytes that appendJsonString would give for
// the record's plain text, less the enclosing quotes.
struct PLAYDOCK_API JsonSink {
    std::string& out;
    bool insideString = false;

    // Appends JSON punctuation and names that need no escape of their own.
    void syntax(std::string_view text);
    // Appends a text as a JSON string, as appendJsonString does.
    void string(std::string_view text, std::string_view plainPrefix = {});
    // Appends the texts one after another as one JSON string: what string() gives for
    // the text they make together.
    void joined(std::initializer_list<std::string_view> texts);
    // Appends the JSON text of a value, as appendJson does.
    void value(const Value& value);
};

// The deepest nesting of arrays and objects that the readers accept. Deeper text is
// rejected as malformed, so no value that came from outside is deep enough to exhaust the
// stack of the recursive writers.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The nesting depth of the arrays and objects in JSON text (brackets outside strings);
// 0 for a scalar. Does not validate the text.
PLAYDOCK_API std::size_t jsonNestingDepth(std::string_view text);

// Parses JSON text strictly; throws nlohmann::json::parse_error on malformed text (a number
// beyond a double's range included) and on nesting deeper than kMaxJsonDepth.
PLAYDOCK_API Value readJson(std::string_view text);

// Parses JSON text leniently: a discarded value (is_discarded()) on malformed text and on
// nesting deeper than kMaxJsonDepth.
PLAYDOCK_API Value readJsonOrDiscarded(std::string_view text);

// ---- JSON flavours ----
// The lenient reader gives nothing for malformed text and the lenient writer nothing for a
// value JSON cannot express (invalid UTF-8, a number that is not finite, binary data);
// the strict writer throws Error instead.

// The value of JSON text; nothing when the text is malformed (or too deeply nested).
PLAYDOCK_API std::optional<Value> readJsonLenient(std::string_view text);
// The JSON text of a value (empty lists and maps as "{}"); nothing when JSON cannot
// express it.
PLAYDOCK_API std::optional<std::string> writeJsonLenient(const Value& value);
// The JSON text of a value; throws Error when JSON cannot express it.
PLAYDOCK_API std::string writeJsonStrict(const Value& value);
// True when every text in the value (keys included) is valid UTF-8, every number is
// finite and nothing is binary data.
PLAYDOCK_API bool isJsonExpressible(const Value& value);

}  // namespace playdock
