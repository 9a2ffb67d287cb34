// Reading what the runner's commands are given: numbers in option values and shorthands,
// and whole files (scripts, transcripts, configurations, descriptions).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace playdock_runner {

// A finite number filling the whole text; nullopt otherwise.
std::optional<double> numberFrom(std::string_view text);
// A number of seconds filling the whole text: finite and not negative; nullopt otherwise.
std::optional<double> secondsFrom(std::string_view text);
// The bytes of a file; nullopt when it cannot be read or is a folder.
std::optional<std::string> readTextFile(const std::filesystem::path& file);

}  // namespace playdock_runner
