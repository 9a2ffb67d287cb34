// Excerpts of texts that come from outside (names, paths, whole messages) for messages to
// quote, so that no message grows with its input: a long text is cut after its first bytes
// (never inside a UTF-8 sequence) and followed by its length, "… (N bytes)".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The most bytes of a name that a message quotes.
inline constexpr std::size_t kQuotedNameBytes = 200;
// The most bytes of a whole message handed to a host (last errors, crash reports).
inline constexpr std::size_t kLongestMessageBytes = 4096;

// The text itself when it holds at most `bytes` bytes; else its first bytes (at most
// `bytes`, ending on a UTF-8 character boundary), then "… (N bytes)" with its whole length.
std::string textExcerpt(std::string_view text, std::size_t bytes);

// A name as messages quote it: textExcerpt(name, kQuotedNameBytes).
std::string nameExcerpt(std::string_view name);

}  // namespace engine
