// Whole-file reads for the media loaders, with a size cap so a huge or endless file
// cannot exhaust memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace engine::media {

// The file's bytes; nullopt when it cannot be opened or read, or is larger than maxBytes.
// When `reason` is given, a refusal sets it: "cannot read the file", or, for a file over
// the limit (refused before it is read), "the file holds N bytes, more than the M bytes
// allowed".
std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes,
                                         std::string* reason = nullptr);

}  // namespace engine::media
