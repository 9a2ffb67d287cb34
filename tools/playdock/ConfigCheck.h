// The desktop's check of a launch configuration: one warning for each key the framework
// does not read (with the key it probably meant) and for each field of the wrong type.
// The launch itself is not affected: it ignores unknown keys as a device does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace playdock_runner {

// The warnings for a decoded launch configuration, in key order; none for a record that
// is no JSON object (the launch reports that itself). The members of "config" and
// "nativeData" of a two-part record are checked as well, under their part's name.
std::vector<std::string> configurationWarnings(const nlohmann::json& record);

// The warning for a record whose "common" folder (taken from the workspace when relative)
// lacks the framework's own resources, naming those missing; nullopt when it has them all
// or the record names no common folder.
std::optional<std::string> commonFolderWarning(const nlohmann::json& record,
                                               const std::filesystem::path& workspace);

}  // namespace playdock_runner
