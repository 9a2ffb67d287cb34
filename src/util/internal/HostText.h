// Texts handed to a host's callbacks: always valid UTF-8, as the C interface promises and
// as a JNI host needs (converting invalid UTF-8 to a Java string aborts under CheckJNI).
// Invalid sequences become U+FFFD, one for each maximal part of a sequence, as the
// engine's text layout reads them.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "util/internal/HostText.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>
#include <string_view>

namespace playdock {

// Whether the text is well-formed UTF-8 (no overlong form, surrogate or code point above
// U+10FFFF).
bool isValidUtf8(std::string_view text);

// The text with every invalid sequence replaced by U+FFFD; the text itself when it is valid.
std::string validUtf8(std::string_view text);

}  // namespace playdock
