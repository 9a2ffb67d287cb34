// Whole-file reads for the media loaders.
#include "FileReading.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <utility>

namespace engine::media {

namespace {

// Sets the reason of a refusal, when one is wanted; always nullopt.
std::nullopt_t refuse(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes,
                                         std::string* reason) {
    std::error_code error;
    // The check for a regular file turns away directories, pipes and devices before they are
    // opened, and passing error makes a failed lookup return false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return refuse(reason, "cannot read the file");
    }
    // Opening at the end lets tellg below give the size, so the limit is tested before any buffer
    // is made.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return refuse(reason, "cannot read the file");
    }
    const std::streamoff size = file.tellg();
    if (size >= 0 && static_cast<std::size_t>(size) > maxBytes) {
        return refuse(reason, "the file holds " + std::to_string(size) + " bytes, more than the " +
                                  std::to_string(maxBytes) + " bytes allowed");
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
    } catch (const std::bad_alloc&) {
        return refuse(reason, "out of memory for its " + std::to_string(size) + " bytes");
    }
    // The stream still stands at its end, so the read needs this seek. An empty file reads zero
    // bytes and yields an empty string, while a negative size, from a failed tellg, is refused.
    file.seekg(0);
    if (size < 0 || !file.read(bytes.data(), size)) {
        return refuse(reason, "cannot read the file");
    }
    return bytes;
}

}  // namespace engine::media
