// printf-style formatting for the console and log channels, on libfmt's printf engine.
// Like the script runtime the framework grew up with, %s takes the text of any value
// (numbers, booleans, "nil" for absent) and the numeric conversions take numbers and
// texts that read as numbers. A format that holds an invalid conversion (a flagged "% %",
// a '*' or a field wider than 1024), or that the arguments do not fit, is shown unchanged,
// never thrown; no format reads past its arguments. One argument alone is never a format: "50%"
// prints as it is.
#pragma once

#include "engine/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "util/Value.h"

namespace playdock {

// The text of one value printed alone: texts as they are, other values by textOf.
template <typename T>
std::string soleText(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        return textOf(Value(value));
    }
}
inline std::string soleText(const Value& value) {
    return textOf(value);
}
inline std::string soleText(const Value* value) {
    return textOf(value);
}
inline std::string soleText(const char* text) {
    return text == nullptr ? "nil" : text;
}

// One argument of a printf-style format: its text (for %s) and, for numbers and texts
// that read as numbers, the number (for the numeric conversions).
struct PLAYDOCK_API PrintfArg {
    std::string text;
    std::optional<double> number;
    std::optional<long long> integer;
};

// The argument for a value of each kind.
PLAYDOCK_API PrintfArg printfArg(const Value& value);
PLAYDOCK_API PrintfArg printfArg(const Value* value);
PLAYDOCK_API PrintfArg printfArg(std::string_view text);
PLAYDOCK_API PrintfArg printfArg(const std::string& text);
PLAYDOCK_API PrintfArg printfArg(const char* text);
PLAYDOCK_API PrintfArg printfArg(bool flag);
PLAYDOCK_API PrintfArg printfArg(const std::optional<std::string>& text);
PLAYDOCK_API PrintfArg printfArg(const std::optional<std::string_view>& text);
PLAYDOCK_API PrintfArg printfArg(double number);
PLAYDOCK_API PrintfArg printfArg(long long number);
template <typename T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) PrintfArg printfArg(T number) {
    if constexpr (std::is_floating_point_v<T>) {
        return printfArg(static_cast<double>(number));
    } else {
        return printfArg(static_cast<long long>(number));
    }
}

// The format applied to the arguments as the C library's printf would, with %s taking the
// text of any value; the format unchanged when it is invalid or the arguments do not fit it.
PLAYDOCK_API std::string formatPrintf(std::string_view format, const std::vector<PrintfArg>& args);

// What a console or log call shows: one argument alone unchanged, else a printf format
// applied to the others.
template <typename First, typename... Rest>
std::string lineText(const First& first, const Rest&... rest) {
    if constexpr (sizeof...(Rest) == 0) {
        return soleText(first);
    } else {
        return formatPrintf(std::string_view(first), {printfArg(rest)...});
    }
}
}  // namespace playdock
