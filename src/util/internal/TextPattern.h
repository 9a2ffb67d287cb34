// Text patterns, the small matching language that module names are searched with when a
// game unloads its modules. A pattern is matched against any part of a text:
//   .        any character
//   %a %c %d %g %l %p %s %u %w %x   letters, controls, digits, printable, lower case,
//            punctuation, spaces, upper case, letters and digits, hex digits (upper case
//            letter: the complement); % followed by any other character: that character
//   [set]    one character of the set (ranges a-z, classes like %d, [^set] the complement)
//   * + - ?  after a single-character item: 0 or more (longest), 1 or more, 0 or more
//            (shortest), 0 or 1
//   ^ $      anchor at the start (first character) or at the end (last character)
//   ( )      captures; %1 to %9 match a captured text again
//   %bxy     a balanced run from x to y; %f[set] the frontier where the set begins
// Every other character matches itself. A malformed pattern matches nothing and says why.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "util/internal/TextPattern.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>
#include <string_view>

namespace playdock {

// The outcome of a search: whether the pattern occurs in the text, and, for a malformed
// pattern (which never occurs), what is wrong with it.
struct PatternSearch {
    bool found = false;
    std::string error;
};

// Searches the text for the first place where the pattern matches.
PatternSearch findPattern(std::string_view text, std::string_view pattern);

}  // namespace playdock
