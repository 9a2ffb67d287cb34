// Base64 for the typed message channel: the standard alphabet (A-Z a-z 0-9 + /) with '='
// padding, the variant that the host apps write (Android's Base64.DEFAULT, iOS's
// base64EncodedString). Encoding writes one line without breaks. Decoding skips ASCII
// whitespace (space, tab, CR, LF) anywhere, because Android's default output breaks lines
// every 76 characters, and accepts the text with or without its final padding; any other
// character, a '=' before the end, too much padding or a dangling single character makes it
// fail. The unused low bits of the last character are ignored.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "proto/internal/Base64.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace playdock {

// The Base64 text of some bytes.
std::string base64Encode(std::string_view bytes);
std::string base64Encode(std::span<const std::uint8_t> bytes);

// The bytes that a Base64 text stands for; nullopt when the text is malformed.
std::optional<std::string> base64Decode(std::string_view text);

// Decodes into a buffer that the caller reuses; false (and an empty buffer) when the text
// is malformed.
bool base64DecodeInto(std::string_view text, std::string& bytes);
bool base64DecodeInto(std::string_view text, std::vector<std::uint8_t>& bytes);

}  // namespace playdock
