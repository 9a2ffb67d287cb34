// libFuzzer target for the UTF-8 and text helpers of Utils: whatever the bytes, counting
// and cutting stay inside the text, cuts are pieces of the text that join up again, and
// the path splitters give back parts of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/Utils.h"

using playdock::Utils;

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// A small signed number made of one byte of the input, for character positions.
static std::int64_t position(std::uint8_t byte) {
    return static_cast<std::int64_t>(byte) - 8;
}

// Cutting: pieces are made of the text's bytes and adjacent cuts join into one cut.
static void checkCuts(std::string_view text, std::int64_t first, std::int64_t count,
                      std::int64_t more) {
    const auto length = static_cast<std::int64_t>(Utils::utf8len(text));
    require(static_cast<std::size_t>(length) <= text.size());
    require((length == 0) == text.empty());
    require(Utils::utf8sub(text, 1, length) == text);
    require(Utils::utf8sub(text, length + 1, 1).empty());

    const std::string piece = Utils::utf8sub(text, first, count);
    require(text.find(piece) != std::string_view::npos);
    if (first >= 1 && count >= 0 && more >= 0) {
        require(piece + Utils::utf8sub(text, first + count, more) ==
                Utils::utf8sub(text, first, count + more));
    }
}

// Splitting at the last "/": the parts and the prefix rebuild the text.
static void checkSplitters(std::string_view text) {
    const std::string before = Utils::getStrPart(text, "/", false);
    const std::string after = Utils::getStrPart(text, "/", true);
    const std::string prefix = Utils::findLastOfPrefix(text, "/");
    if (text.find('/') == std::string_view::npos) {
        require(before == text && after == text && prefix == text);
        return;
    }
    require(before + "/" + after == text);
    require(prefix + after == text);
    require(after.find('/') == std::string::npos);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 3, size - 3);
    checkCuts(text, position(data[0]), position(data[1]), position(data[2]));
    checkSplitters(text);
    Utils::checkAppVersion(text, std::string_view(reinterpret_cast<const char*>(data), 3));
    return 0;
}
