// The utilities `Utils`, cached-texture report: the parser of the texture cache's
// information text, listing the textures above 5 MB. Every scan checks its index against
// the line's size before it reads a byte.
#include "util/Utils.h"

#include <cstdlib>

#include <fmt/printf.h>

#include "engine/TextureCache.h"

namespace playdock {

namespace {

// Kilobytes above which a texture is listed in the report (5 MB).
constexpr double kLargeTextureKilobytes = 5 * 1024;

// True for the ASCII digits 0 to 9.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The index just past the run of digits that starts at `from` (`from` when none).
std::size_t digitsEnd(std::string_view text, std::size_t from) {
    while (from < text.size() && isDigit(text[from])) {
        ++from;
    }
    return from;
}

// ---- Texture information lines --------------------------------------------------------

// The file name at the end of a quoted path: the characters other than "/" between a "/"
// and the first double quote after it with no "/" in between.
std::optional<std::string_view> quotedFileName(std::string_view line) {
    for (std::size_t slash = line.find('/'); slash != std::string_view::npos;) {
        const std::size_t stop = line.find_first_of("/\"", slash + 1);
        if (stop == std::string_view::npos) {
            return std::nullopt;
        }
        if (line[stop] == '"') {
            return line.substr(slash + 1, stop - slash - 1);
        }
        slash = stop;
    }
    return std::nullopt;
}

// The first "<digits> x <digits>" of the line.
std::optional<std::string_view> pixelSize(std::string_view line) {
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        const std::size_t widthEnd = digitsEnd(line, start);
        if (line.substr(widthEnd, 3) == " x " && widthEnd + 3 < line.size() &&
            isDigit(line[widthEnd + 3])) {
            return line.substr(start, digitsEnd(line, widthEnd + 3) - start);
        }
        start = widthEnd;
    }
    return std::nullopt;
}

// The first run of digits directly followed by the suffix.
std::optional<std::string_view> digitsBefore(std::string_view line, std::string_view suffix) {
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        const std::size_t end = digitsEnd(line, start);
        if (line.substr(end, suffix.size()) == suffix) {
            return line.substr(start, end - start);
        }
        start = end;
    }
    return std::nullopt;
}

// The first figure of two or more digits, with an optional "." between two of them,
// directly followed by " MB".
std::optional<std::string_view> megabyteFigure(std::string_view line) {
    constexpr std::string_view suffix = " MB";
    for (std::size_t start = 0; start < line.size();) {
        if (!isDigit(line[start])) {
            ++start;
            continue;
        }
        std::size_t end = digitsEnd(line, start);
        const std::size_t wholeEnd = end;
        bool matches = end - start >= 2;
        if (end < line.size() && line[end] == '.') {
            end = digitsEnd(line, end + 1);
            matches = end > wholeEnd + 1;
        }
        if (matches && line.substr(end, suffix.size()) == suffix) {
            return line.substr(start, end - start);
        }
        start = wholeEnd;
    }
    return std::nullopt;
}

// The number a run of digits stands for (infinite when it is too long for a double).
double digitsValue(std::string_view digits) {
    return std::strtod(std::string(digits).c_str(), nullptr);
}

// "%.2f" of a number.
std::string twoDecimals(double number) {
    return fmt::sprintf("%.2f", number);
}

// The report entry of one information line, or null when it names no large texture.
Value largeTextureEntry(std::string_view line) {
    const auto name = quotedFileName(line);
    const auto kilobytes = digitsBefore(line, " KB");
    if (!name || !kilobytes) {
        return nullptr;
    }
    const double value = digitsValue(*kilobytes);
    if (!(value > kLargeTextureKilobytes)) {
        return nullptr;
    }
    Value entry = {{"name", std::string(*name)}, {"ram", twoDecimals(value / 1024)}};
    if (const auto size = pixelSize(line)) {
        entry["size"] = std::string(*size);
    }
    return entry;
}

// The text of an optional figure: "nil" when absent.
std::string figureText(const std::optional<std::string>& figure) {
    return figure ? *figure : "nil";
}

// An optional view as an optional owned text.
std::optional<std::string> owned(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace

Value Utils::getCachedTextureInfo() {
    return parseCachedTextureInfo(engine::TextureCache::getInstance()->getCachedTextureInfo());
}

Value Utils::parseCachedTextureInfo(std::string_view info) {
    Value large = Value::array();
    std::optional<std::string> count = "";
    std::optional<std::string> total = "0";
    for (std::size_t newline = info.find('\n'); newline != std::string_view::npos;
         newline = info.find('\n')) {
        const std::string_view line = info.substr(0, newline + 1);
        info.remove_prefix(newline + 1);
        if (Value entry = largeTextureEntry(line); !entry.is_null()) {
            large.push_back(std::move(entry));
        }
        count = owned(digitsBefore(line, " textures"));
        total = owned(megabyteFigure(line));
    }
    return {{"cocos_message", "@" + writeJson(large)},
            {"cocos_texture_number", figureText(count)},
            {"cocos_texture_ram", figureText(total)}};
}

}  // namespace playdock
