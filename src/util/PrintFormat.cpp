// printf-style formatting: one reading of the format takes it piece by piece, copying the
// text between conversions and handing each conversion with its one argument to libfmt's
// printf engine in the form the conversion needs.
#include "util/PrintFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/printf.h>

namespace playdock {

namespace {

// The widest field and the longest precision that a conversion may ask for; a format that
// asks for more is shown unchanged rather than padded to any size.
constexpr std::size_t kMaxFieldSize = 1024;

// One piece of a format, as read from its start: plain text up to the next '%', the escape
// "%%", one conversion, or something that is no valid conversion.
struct Piece {
    enum Kind { Text, Percent, Conversion, Invalid } kind = Text;
    std::size_t end = 0;  // one past the piece's last character
    char letter = 0;      // the conversion's letter
    bool bare = false;    // the conversion is exactly "%s"
};

// The digits at `index` as a number (capped past kMaxFieldSize); `index` moves past them.
std::size_t readCount(std::string_view format, std::size_t& index) {
    std::size_t count = 0;
    while (index < format.size() && format[index] >= '0' && format[index] <= '9') {
        count =
            std::min(count * 10 + static_cast<std::size_t>(format[index] - '0'), kMaxFieldSize + 1);
        ++index;
    }
    return count;
}

// The piece of the format that starts at `start`. A conversion is '%', flags, a width, a
// precision, a length and one of the letters that take an argument; a '%' that starts
// anything else (a flagged "% %", a '*', a position "1$", a letter such as 'n') is invalid.
Piece pieceAt(std::string_view format, std::size_t start) {
    if (format[start] != '%') {
        const std::size_t next = format.find('%', start);
        return {Piece::Text, next == std::string_view::npos ? format.size() : next};
    }
    std::size_t index = start + 1;
    if (index < format.size() && format[index] == '%') {
        return {Piece::Percent, index + 1};
    }
    while (index < format.size() &&
           std::string_view("-+ #0").find(format[index]) != std::string_view::npos) {
        ++index;
    }
    bool tooWide = readCount(format, index) > kMaxFieldSize;
    if (index < format.size() && format[index] == '.') {
        ++index;
        tooWide = readCount(format, index) > kMaxFieldSize || tooWide;
    }
    while (index < format.size() &&
           std::string_view("hlLjzt").find(format[index]) != std::string_view::npos) {
        ++index;
    }
    if (tooWide || index == format.size() ||
        std::string_view("diouxXcaAeEfFgGs").find(format[index]) == std::string_view::npos) {
        return {Piece::Invalid, index};
    }
    return {Piece::Conversion, index + 1, format[index],
            index == start + 1 && format[index] == 's'};
}

// The number that a text reads as, when the whole text is one.
std::optional<double> numberInText(const std::string& text) {
    double number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (error != std::errc() || stop != end || text.empty()) {
        return std::nullopt;
    }
    return number;
}

// Appends one conversion (its text in `conversion`) applied to the argument in the form that its
// letter needs; false when the argument has no such form.
bool appendConversion(std::string& out, std::string_view conversion, char letter,
                      const PrintfArg& arg) {
    const fmt::string_view format(conversion.data(), conversion.size());
    if (letter == 's') {
        out += fmt::sprintf(format, arg.text);
        return true;
    }
    const std::optional<double> number = arg.number ? arg.number : numberInText(arg.text);
    if (std::string_view("aAeEfFgG").find(letter) != std::string_view::npos) {
        if (number) {
            out += fmt::sprintf(format, *number);
        }
        return number.has_value();
    }
    if (arg.integer) {
        out += fmt::sprintf(format, *arg.integer);
        return true;
    }
    if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) {
        return false;
    }
    out += fmt::sprintf(format, static_cast<long long>(*number));
    return true;
}

// The format applied to the arguments, or nullopt when a piece is invalid or an argument
// is missing or does not fit its conversion. The one reading of the pieces both counts the
// arguments and substitutes them, so the two cannot disagree.
std::optional<std::string> applyFormat(std::string_view format,
                                       const std::vector<PrintfArg>& args) {
    std::string out;
    out.reserve(format.size() + 64);
    std::size_t next = 0;
    for (std::size_t start = 0; start < format.size();) {
        const Piece piece = pieceAt(format, start);
        const std::string_view text = format.substr(start, piece.end - start);
        start = piece.end;
        if (piece.kind == Piece::Text) {
            out += text;
        } else if (piece.kind == Piece::Percent) {
            out += '%';
        } else if (piece.kind == Piece::Invalid || next == args.size()) {
            return std::nullopt;
        } else if (piece.bare) {
            out += args[next++].text;
        } else if (!appendConversion(out, text, piece.letter, args[next++])) {
            return std::nullopt;
        }
    }
    return out;
}

}  // namespace

PrintfArg printfArg(const Value& value) {
    PrintfArg arg{textOf(value), std::nullopt, std::nullopt};
    if (value.is_number_integer()) {
        arg.integer = value.get<long long>();
        arg.number = value.get<double>();
    } else if (value.is_number()) {
        arg.number = value.get<double>();
    }
    return arg;
}

PrintfArg printfArg(const Value* value) {
    return value == nullptr ? PrintfArg{"nil", std::nullopt, std::nullopt} : printfArg(*value);
}

PrintfArg printfArg(std::string_view text) {
    return {std::string(text), std::nullopt, std::nullopt};
}

PrintfArg printfArg(const std::string& text) {
    return {text, std::nullopt, std::nullopt};
}

PrintfArg printfArg(const char* text) {
    return printfArg(std::string_view(text == nullptr ? "nil" : text));
}

PrintfArg printfArg(bool flag) {
    return {flag ? "true" : "false", std::nullopt, std::nullopt};
}

PrintfArg printfArg(const std::optional<std::string>& text) {
    return printfArg(std::string_view(text ? *text : "nil"));
}

PrintfArg printfArg(const std::optional<std::string_view>& text) {
    return printfArg(text ? *text : std::string_view("nil"));
}

PrintfArg printfArg(double number) {
    return {numberText(number), number, std::nullopt};
}

PrintfArg printfArg(long long number) {
    return {std::to_string(number), static_cast<double>(number), number};
}

std::string formatPrintf(std::string_view format, const std::vector<PrintfArg>& args) {
    try {
        std::optional<std::string> text = applyFormat(format, args);
        return text ? std::move(*text) : std::string(format);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

}  // namespace playdock
