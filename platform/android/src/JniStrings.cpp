// UTF-8 and UTF-16 conversions for the texts that cross JNI.
#include "JniStrings.h"

#include <limits>

namespace playdock::android {

namespace {

// Both directions go through single code points: decodeUtf8 takes one sequence off a UTF-8 text
// and appendUtf8 writes one code point back, while the converters below loop over them and handle
// surrogate pairs. newJavaString and javaStringText add the JNI calls on top of those converters.
// modifiedUtf8 also starts from the UTF-16 form, but encodes each unit by itself. No state is kept
// between calls.
constexpr char32_t kReplacement = 0xFFFD;

// Whether a byte continues a UTF-8 sequence (10xxxxxx).
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the UTF-8 sequence at `at`, moving `at` past it. A malformed sequence gives
// one U+FFFD for its longest valid start (overlong forms, surrogates and code points past
// U+10FFFF never start validly), so the character after it survives.
char32_t decodeUtf8(std::string_view text, size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and leads above 0xF4 would pass U+10FFFF. Just this one byte is consumed.
    if (lead < 0xC2 || lead > 0xF4) {
        return kReplacement;
    }
    const size_t length = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Only the second byte has a narrowed range: the lower bounds after E0 and F0 shut out
    // overlong forms, the upper bounds after ED and F4 shut out surrogates and code points past
    // U+10FFFF.
    const unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // The shift leaves the lead's payload bits: mask 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t code = lead & (0x3F >> length);
    for (size_t i = 0; i < length; ++i) {
        if (at >= text.size()) {
            return kReplacement;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool valid = i == 0 ? byte >= lowest && byte <= highest : isContinuation(byte);
        // `at` stays on the offending byte, so the next call decodes it as a lead: E2 82 41 gives
        // U+FFFD, then "A".
        if (!valid) {
            return kReplacement;
        }
        code = (code << 6) | (byte & 0x3F);
        ++at;
    }
    return code;
}

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const char32_t code = decodeUtf8(text, at);
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // Only a complete pair consumes two units. After an unpaired high surrogate the next unit
        // is examined on its own.
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            const char16_t next = text[++at];
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (next - 0xDC00));
        } else {
            appendUtf8(out, high || low ? kReplacement : unit);
        }
    }
    return out;
}

std::string modifiedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : utf16FromUtf8(text)) {
        if (unit == 0) {
            out += "\xC0\x80";
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

jstring newJavaString(JNIEnv* env, std::string_view text) {
    const std::u16string units = utf16FromUtf8(text);
    // The length is cast to jsize below, so a larger count must be stopped here; throwing keeps
    // the rule that NULL comes with a pending exception.
    if (units.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        if (jclass error = env->FindClass("java/lang/OutOfMemoryError")) {
            env->ThrowNew(error, "text too long for a Java string");
            env->DeleteLocalRef(error);
        }
        return nullptr;
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                          static_cast<jsize>(units.size()));
}

std::optional<std::string> javaStringText(JNIEnv* env, jstring text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    // GetStringLength counts UTF-16 units, not characters, so the buffer fits the whole region,
    // embedded NULs included.
    std::u16string units(static_cast<size_t>(env->GetStringLength(text)), u'\0');
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()),
                         reinterpret_cast<jchar*>(units.data()));
    return utf8FromUtf16(units);
}

}  // namespace playdock::android
