// libFuzzer target for the value readers: the strict reader and the lenient one agree on
// every text (the strict one throws exactly where the lenient one discards), and whatever
// they accept is written as JSON that reads back, to the same value unless it holds an
// empty list (written "{}") or a number beyond a double's range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "util/Value.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// True when the value holds what JSON text cannot give back: an empty array (written "{}",
// so read back as an object) or a number too large for a double (read as infinity, written
// null).
static bool holdsUnwritable(const playdock::Value& value) {
    if ((value.is_array() && value.empty()) ||
        (value.is_number_float() && !std::isfinite(value.get<double>()))) {
        return true;
    }
    if (value.is_structured()) {
        for (const playdock::Value& item : value) {
            if (holdsUnwritable(item)) {
                return true;
            }
        }
    }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const playdock::Value lenient = playdock::readJsonOrDiscarded(text);
    bool strictAccepted = true;
    playdock::Value strict;
    try {
        strict = playdock::readJson(text);
    } catch (const playdock::Value::parse_error&) {
        strictAccepted = false;
    }
    require(strictAccepted == !lenient.is_discarded());
    if (!strictAccepted) {
        return 0;
    }
    require(strict == lenient);

    const std::string written = playdock::writeJson(strict);
    const playdock::Value again = playdock::readJsonOrDiscarded(written);
    require(!again.is_discarded());
    if (!holdsUnwritable(strict)) {
        require(again == strict);
    }
    return 0;
}
