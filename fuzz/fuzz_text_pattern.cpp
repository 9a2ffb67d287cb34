// libFuzzer target for text patterns: any pattern against any text. The first byte tells
// where the input splits into pattern and text. A search must end without a crash, and a
// malformed pattern never counts as found.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/internal/TextPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] % (input.size() + 1);
    const playdock::PatternSearch search =
        playdock::findPattern(input.substr(split), input.substr(0, split));
    if (search.found && !search.error.empty()) {
        std::abort();
    }
    return 0;
}
