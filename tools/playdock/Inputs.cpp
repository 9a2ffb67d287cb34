// Reading what the runner's commands are given: numbers and whole files.
#include "Inputs.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

namespace playdock_runner {

std::optional<double> numberFrom(std::string_view text) {
    try {
        const std::string whole(text);
        std::size_t used = 0;
        const double number = std::stod(whole, &used);
        if (used == whole.size() && std::isfinite(number)) {
            return number;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<double> secondsFrom(std::string_view text) {
    const std::optional<double> number = numberFrom(text);
    return number && *number >= 0 ? number : std::nullopt;
}

std::optional<std::string> readTextFile(const std::filesystem::path& file) {
    // A folder opens as a stream that reads nothing, which would pass for an empty file.
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

}  // namespace playdock_runner
