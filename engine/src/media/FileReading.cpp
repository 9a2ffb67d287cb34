// Whole-file reads for the media loaders.
#include "FileReading.h"

#include <filesystem>
#include <fstream>

namespace engine::media {

// Reads a regular file into a string in one go after checking its size against the cap; an empty
// file gives an empty string, not nullopt.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes) {
    std::error_code error;
    // With an error_code a failed lookup counts as false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    // Opening at the end makes tellg return the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > maxBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace engine::media
