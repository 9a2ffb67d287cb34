// libFuzzer target for the printf-style formatting of the console and log channels: any
// format text with any arguments of every kind gives a text and never reads past the
// arguments; a format without '%' comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "util/PrintFormat.h"

using playdock::PrintfArg;
using playdock::Value;

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Up to three arguments of the kinds chosen by the bits of one byte, their texts taken
// from the input after the format.
static std::vector<PrintfArg> argumentsOf(std::uint8_t kinds, std::string_view text) {
    std::vector<PrintfArg> args;
    const std::size_t count = kinds % 4;
    for (std::size_t index = 0; index < count; ++index) {
        switch ((kinds >> (2 + 2 * index)) & 3) {
            case 0:
                args.push_back(playdock::printfArg(text));
                break;
            case 1:
                args.push_back(playdock::printfArg(static_cast<long long>(text.size()) - 3));
                break;
            case 2:
                args.push_back(playdock::printfArg(static_cast<double>(text.size()) / 7.0));
                break;
            default:
                args.push_back(playdock::printfArg(static_cast<const Value*>(nullptr)));
                break;
        }
    }
    return args;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = input.find('\0');
    const std::string_view format = input.substr(0, split);
    const std::string_view rest =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const std::string text = playdock::formatPrintf(format, argumentsOf(data[0], rest));
    if (format.find('%') == std::string_view::npos) {
        require(text == format);
    }
    require(playdock::lineText(std::string(format)) == format);
    return 0;
}
