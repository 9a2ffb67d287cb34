// Helpers for the framework's dynamic value: member access, truthiness, text form, the
// JSON writer with empty containers as "{}", and the lenient and strict JSON flavours.
#include "util/Value.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Error.h"
#include "engine/TextExcerpt.h"
#include "util/internal/FastJson.h"
#include "util/internal/HostText.h"
#include "util/internal/VectorUnits.h"

#if defined(PLAYDOCK_HAS_AVX2_TARGET)
#include <immintrin.h>
#endif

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

// Appends the escape of one ASCII character of a JSON string; inside another string the
// escape's own backslash and quote are escaped once more.
template <bool InsideString>
void appendEscape(char c, std::string& out) {
    char buffer[6];
    const std::string_view escape = escapeOf(c, buffer);
    if constexpr (InsideString) {
        for (const char part : escape) {
            if (part == '\\' || part == '"') {
                out += '\\';
            }
            out += part;
        }
    } else {
        out.append(escape);
    }
}

// Appends JSON text, which holds no control character (and no invalid UTF-8), its quotes
// and backslashes escaped when it goes inside a string.
template <bool InsideString>
void appendSyntax(std::string_view text, std::string& out) {
    if constexpr (InsideString) {
        std::size_t start = 0;
        for (std::size_t index = 0; index < text.size(); ++index) {
            if (text[index] == '\\' || text[index] == '"') {
                out.append(text.data() + start, index - start);
                out += '\\';
                start = index;
            }
        }
        out.append(text.data() + start, text.size() - start);
    } else {
        out.append(text);
    }
}

// Appends the quote that opens or closes a JSON string; inside a string, escaped.
template <bool InsideString>
void appendQuote(std::string& out) {
    if constexpr (InsideString) {
        out.append("\\\"", 2);
    } else {
        out += '"';
    }
}

#if defined(__SSE2__)
// The offset of the first of the sixteen bytes at `at` that may not stand as it is in a
// JSON string (a quote, a backslash, a control character or a byte from 0x80 up), or 16.
unsigned firstSpecialOf16(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // As signed bytes, 0x80 and up are negative, so one compare takes them with the controls.
    const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, backslash))));
    return mask == 0 ? 16 : static_cast<unsigned>(std::countr_zero(mask));
}

#if defined(PLAYDOCK_HAS_AVX2_TARGET)
// The bytes of the 32 at `at` that may not stand as they are in a JSON string, as a mask.
__attribute__((target("avx2"))) std::uint32_t specialsOf32(const char* at) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i low = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), bytes);
    const __m256i quote = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('"'));
    const __m256i backslash = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\\'));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(low, _mm256_or_si256(quote, backslash))));
}

// The length of the plain run at the start of `size` bytes at `at`, looked at 64 bytes at
// a time while whole blocks remain; a run reaching the last whole block is cut there.
__attribute__((target("avx2"))) std::size_t plainBlocksAvx2(const char* at, std::size_t size) {
    std::size_t index = 0;
    for (; index + 64 <= size; index += 64) {
        const std::uint64_t mask = specialsOf32(at + index) |
                                   static_cast<std::uint64_t>(specialsOf32(at + index + 32)) << 32;
        if (mask != 0) {
            return index + static_cast<std::size_t>(std::countr_zero(mask));
        }
    }
    return index;
}
#endif

// The length of the run of bytes from `index` on that stand as they are in a JSON string
// (no quote, backslash or control character); bytes from 0x80 up end the run too. Sixteen
// bytes are looked at at a time (64 with AVX2 while the text is long); the last few are
// padded with a plain letter to sixteen.
std::size_t plainRun(std::string_view text, std::size_t index) {
    const std::size_t start = index;
#if defined(PLAYDOCK_HAS_AVX2_TARGET)
    // Short runs (between the quotes of a JSON text) end in the first sixteen bytes.
    if (index + 16 <= text.size()) {
        const unsigned offset = firstSpecialOf16(text.data() + index);
        index += offset;
        if (offset < 16) {
            return index - start;
        }
    }
    if (text.size() - index >= 64 && hasAvx2()) {
        const std::size_t blocks = (text.size() - index) / 64 * 64;
        const std::size_t run = plainBlocksAvx2(text.data() + index, blocks);
        index += run;
        if (run < blocks) {
            return index - start;
        }
    }
#endif
    while (index + 16 <= text.size()) {
        const unsigned offset = firstSpecialOf16(text.data() + index);
        index += offset;
        if (offset < 16) {
            return index - start;
        }
    }
    if (index < text.size()) {
        char block[16];
        std::memset(block, 'a', sizeof block);
        const std::size_t rest = text.size() - index;
        std::memcpy(block, text.data() + index, rest);
        index += std::min<std::size_t>(firstSpecialOf16(block), rest);
    }
    return index - start;
}
#else
// Whether any of the eight bytes of a word may need an escape in a JSON string or is not
// ASCII. A byte next to one that does may be reported too; the caller looks at each byte.
bool mayBeSpecial(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t bytes) { return (bytes - kOnes) & ~bytes & kHighs; };
    return (((word - kOnes * 0x20) & ~word) | hasZero(word ^ (kOnes * '"')) |
            hasZero(word ^ (kOnes * '\\')) | word) &
           kHighs;
}

// The length of the run of bytes from `index` on that stand as they are in a JSON string
// (no quote, backslash or control character); bytes from 0x80 up end the run too. Eight
// bytes are looked at at a time.
std::size_t plainRun(std::string_view text, std::size_t index) {
    const std::size_t start = index;
    while (index + 8 <= text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + index, sizeof word);
        if (mayBeSpecial(word)) {
            break;
        }
        index += 8;
    }
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') {
            break;
        }
        ++index;
    }
    return index - start;
}
#endif

// Appends the escaped characters of a text inside a JSON string: the runs between escapes
// copied whole, every character from U+0080 up as it is. False, with nothing appended, when
// the text is not valid UTF-8 (checked from its first byte above 0x7F on, so ASCII texts are
// read once).
template <bool InsideString>
bool appendValidText(std::string_view text, std::string& out) {
    const std::size_t outStart = out.size();
    bool checked = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const std::size_t run = plainRun(text, index);
        out.append(text.data() + index, run);
        index += run;
        if (index == text.size()) {
            break;
        }
        if (static_cast<unsigned char>(text[index]) < 0x80) {
            appendEscape<InsideString>(text[index], out);
        } else if (checked || (checked = isValidUtf8(text.substr(index)))) {
            out += text[index];
        } else {
            out.resize(outStart);
            return false;
        }
    }
    return true;
}

// Appends the texts one after another as one JSON string, after a prefix that needs no
// escaping. False, with nothing appended, when a text is not valid UTF-8 on its own.
template <bool InsideString>
bool writeValidString(std::initializer_list<std::string_view> texts, std::string& out,
                      std::string_view plainPrefix) {
    const std::size_t outStart = out.size();
    std::size_t size = plainPrefix.size() + 4;
    for (const std::string_view text : texts) {
        size += text.size();
    }
    out.reserve(out.size() + size);
    appendQuote<InsideString>(out);
    out += plainPrefix;
    for (const std::string_view text : texts) {
        if (!appendValidText<InsideString>(text, out)) {
            out.resize(outStart);
            return false;
        }
    }
    appendQuote<InsideString>(out);
    return true;
}

// Appends the texts one after another as one JSON string; a joined text that is not valid
// UTF-8 is written by the library with its invalid bytes replaced.
template <bool InsideString>
void writeString(std::initializer_list<std::string_view> texts, std::string& out,
                 std::string_view plainPrefix) {
    if (writeValidString<InsideString>(texts, out, plainPrefix)) {
        return;
    }
    std::string whole(plainPrefix);
    for (const std::string_view text : texts) {
        whole += text;
    }
    if (texts.size() > 1 && isValidUtf8(whole)) {
        // Only a character cut between two texts was invalid: the joined text is written.
        writeValidString<InsideString>({whole}, out, {});
        return;
    }
    const std::string replaced =
        Value(std::move(whole)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    appendSyntax<InsideString>(replaced, out);
}

// Appends a text as a JSON string, as writeString does for one text.
template <bool InsideString>
void writeString(std::string_view text, std::string& out, std::string_view plainPrefix) {
    writeString<InsideString>({text}, out, plainPrefix);
}

// Appends a whole number, as the library writes it.
template <typename Number>
void writeInteger(Number number, std::string& out) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, end);
}

// Appends the JSON text of a value, with every empty array or object as "{}"; inside a
// string, escaped as it stands there.
template <bool InsideString>
void writeValue(const Value& value, std::string& out) {
    if ((value.is_array() || value.is_object()) && value.empty()) {
        out += "{}";
    } else if (value.is_array()) {
        char separator = '[';
        for (const Value& item : value) {
            out += separator;
            writeValue<InsideString>(item, out);
            separator = ',';
        }
        out += ']';
    } else if (value.is_object()) {
        char separator = '{';
        for (const auto& [key, item] : value.get_ref<const Value::object_t&>()) {
            out += separator;
            writeString<InsideString>(key, out, {});
            out += ':';
            writeValue<InsideString>(item, out);
            separator = ',';
        }
        out += '}';
    } else if (value.is_string()) {
        writeString<InsideString>(value.get_ref<const std::string&>(), out, {});
    } else if (value.is_number_unsigned()) {
        writeInteger(value.get<std::uint64_t>(), out);
    } else if (value.is_number_integer()) {
        writeInteger(value.get<std::int64_t>(), out);
    } else {
        appendSyntax<InsideString>(
            value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), out);
    }
}

}  // namespace

bool isPlainJsonText(std::string_view text) {
    return plainRun(text, 0) == text.size();
}

void appendJsonString(std::string_view text, std::string& out, std::string_view plainPrefix) {
    writeString<false>(text, out, plainPrefix);
}

void appendJson(const Value& value, std::string& out) {
    writeValue<false>(value, out);
}

void JsonSink::syntax(std::string_view text) {
    if (insideString) {
        appendSyntax<true>(text, out);
    } else {
        out += text;
    }
}

void JsonSink::string(std::string_view text, std::string_view plainPrefix) {
    if (insideString) {
        writeString<true>(text, out, plainPrefix);
    } else {
        writeString<false>(text, out, plainPrefix);
    }
}

void JsonSink::joined(std::initializer_list<std::string_view> texts) {
    if (insideString) {
        writeString<true>(texts, out, {});
    } else {
        writeString<false>(texts, out, {});
    }
}

void JsonSink::value(const Value& value) {
    if (insideString) {
        writeValue<true>(value, out);
    } else {
        writeValue<false>(value, out);
    }
}

void appendTextOf(const Value* value, std::string& out) {
    if (value == nullptr || value->is_null()) {
        out += "nil";
    } else if (value->is_string()) {
        out += value->get_ref<const std::string&>();
    } else if (value->is_boolean()) {
        out += value->get<bool>() ? "true" : "false";
    } else if (value->is_number_float()) {
        out += numberText(value->get<double>());
    } else {
        writeValue<false>(*value, out);
    }
}

std::string writeJson(const Value& value) {
    std::string out;
    appendJson(value, out);
    return out;
}

namespace {

// The place of the quote that closes a text opened just before `start` (one not escaped by
// an odd run of backslashes); the text's size when none does.
std::size_t closingQuote(std::string_view text, std::size_t start) {
    for (std::size_t from = start;;) {
        const std::size_t quote = text.find('"', from);
        if (quote == std::string_view::npos) {
            return text.size();
        }
        std::size_t backslashes = 0;
        while (quote - backslashes > start && text[quote - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote;
        }
        from = quote + 1;
    }
}

}  // namespace

std::size_t jsonNestingDepth(std::string_view text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            at = closingQuote(text, at + 1);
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
    if (std::optional<Value> fast = readJsonFast(text)) {
        return std::move(*fast);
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
    if (std::optional<Value> fast = readJsonFast(text)) {
        return std::move(*fast);
    }
    return Value::parse(text, nullptr, false);
}

namespace {

// True when no number in the value is infinite or NaN and nothing is binary data.
bool hasOnlyWritableScalars(const Value& value) {
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    if (value.is_binary() || value.is_discarded()) {
        return false;
    }
    if (value.is_array() || value.is_object()) {
        for (const Value& item : value) {
            if (!hasOnlyWritableScalars(item)) {
                return false;
            }
        }
    }
    return true;
}

// True when every text in the value, keys included, is valid UTF-8.
bool hasOnlyValidText(const Value& value) {
    try {
        static_cast<void>(value.dump());
        return true;
    } catch (const Value::type_error&) {
        return false;
    }
}

}  // namespace

std::optional<Value> readJsonLenient(std::string_view text) {
    Value value = readJsonOrDiscarded(text);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

bool isJsonExpressible(const Value& value) {
    return hasOnlyWritableScalars(value) && hasOnlyValidText(value);
}

std::optional<std::string> writeJsonLenient(const Value& value) {
    if (!isJsonExpressible(value)) {
        return std::nullopt;
    }
    return writeJson(value);
}

std::string writeJsonStrict(const Value& value) {
    if (!isJsonExpressible(value)) {
        throw Error(
            "cannot write JSON: the value holds invalid UTF-8, a number that is not "
            "finite, or binary data");
    }
    return writeJson(value);
}

Value quotedName(const Value& name) {
    if (name.is_string() && name.get_ref<const std::string&>().size() > engine::kQuotedNameBytes) {
        return engine::nameExcerpt(name.get_ref<const std::string&>());
    }
    return name;
}

}  // namespace playdock
