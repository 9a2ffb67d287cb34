// printf-style formatting: the conversions of a format are read first, then each argument
// is handed to libfmt's printf engine in the form its conversion needs.
#include "util/PrintFormat.h"

#include <charconv>
#include <cmath>

#include <fmt/args.h>
#include <fmt/printf.h>

namespace playdock {

namespace {

using ArgStore = fmt::dynamic_format_arg_store<fmt::printf_context>;

// The conversions of a format: their letters in order ('%%' is none), and whether each
// is a bare "%s" that needs no formatting engine.
struct Conversions {
    std::string letters;
    bool onlyBareText = true;
};

// The conversions of a format; nullopt when one is incomplete or takes its width or
// precision from an argument ('*').
std::optional<Conversions> conversionsOf(std::string_view format) {
    Conversions found;
    for (std::size_t index = format.find('%'); index != std::string_view::npos;
         index = format.find('%', index + 1)) {
        const std::size_t start = ++index;
        while (index < format.size() &&
               std::string_view("-+ #0123456789.hlLqjzt").find(format[index]) !=
                   std::string_view::npos) {
            ++index;
        }
        if (index == format.size() || format[index] == '*') {
            return std::nullopt;
        }
        if (format[index] != '%') {
            found.letters += format[index];
            found.onlyBareText = found.onlyBareText && format[index] == 's' && index == start;
        }
    }
    return found;
}

// The format with each bare "%s" replaced by the next argument's text and "%%" by "%".
std::string substituteTexts(std::string_view format, const std::vector<PrintfArg>& args) {
    std::string text;
    text.reserve(format.size() + 64);
    std::size_t next = 0;
    std::size_t done = 0;
    for (std::size_t index = format.find('%'); index != std::string_view::npos;
         index = format.find('%', done)) {
        text.append(format.substr(done, index - done));
        text += format[index + 1] == '%' ? std::string_view("%") : args[next++].text;
        done = index + 2;
    }
    text.append(format.substr(done));
    return text;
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

// Adds the argument in the form the conversion letter needs; false when it has none.
bool pushArg(ArgStore& store, char letter, const PrintfArg& arg) {
    if (letter == 's') {
        store.push_back(arg.text);
        return true;
    }
    const std::optional<double> number = arg.number ? arg.number : numberInText(arg.text);
    if (std::string_view("aAeEfFgG").find(letter) != std::string_view::npos) {
        if (number) {
            store.push_back(*number);
        }
        return number.has_value();
    }
    if (std::string_view("diouxXc").find(letter) != std::string_view::npos) {
        if (arg.integer) {
            store.push_back(*arg.integer);
            return true;
        }
        if (!number || !std::isfinite(*number) || std::fabs(*number) >= 9.2e18) {
            return false;
        }
        store.push_back(static_cast<long long>(*number));
        return true;
    }
    return false;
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
    const std::optional<Conversions> conversions = conversionsOf(format);
    if (!conversions || conversions->letters.size() > args.size()) {
        return std::string(format);
    }
    if (conversions->onlyBareText) {
        return substituteTexts(format, args);
    }
    ArgStore store;
    for (std::size_t index = 0; index < conversions->letters.size(); ++index) {
        if (!pushArg(store, conversions->letters[index], args[index])) {
            return std::string(format);
        }
    }
    try {
        return fmt::vsprintf(fmt::string_view(format.data(), format.size()),
                             fmt::basic_format_args<fmt::printf_context>(store));
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

}  // namespace playdock
