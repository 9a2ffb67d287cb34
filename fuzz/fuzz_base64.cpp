// libFuzzer target for Base64: decoding arbitrary text never fails unsafely, whatever
// decodes re-encodes to text that decodes to the same bytes, and arbitrary bytes survive an
// encode-decode round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "proto/internal/Base64.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto decoded = playdock::base64Decode(input);
    if (decoded) {
        require(decoded->size() <= size / 4 * 3 + 2);
        require(playdock::base64Decode(playdock::base64Encode(*decoded)) == decoded);
    }

    const std::string text = playdock::base64Encode(input);
    require(text.size() == (size + 2) / 3 * 4);
    require(playdock::base64Decode(text) == std::string(input));
    return 0;
}
