// A faster road for reading JSON text into a value: simdjson parses and validates the
// text, and the value is built from its document. The road is taken only where the value
// cannot differ from what the framework's reader (the library's parser) gives for the same
// text; for any other text it gives nothing and the caller reads the text the usual way.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "util/internal/FastJson.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <optional>
#include <string_view>

#include "util/Value.h"

namespace playdock {

// The value of the JSON text, read by simdjson; nothing when the text is malformed, may
// hold a negative zero ("-0", "-0.0" anywhere: its kind of zero is the library's to give),
// or holds a whole number beyond 64 bits (which the library reads as a floating-point
// number).
std::optional<Value> readJsonFast(std::string_view text);

}  // namespace playdock
