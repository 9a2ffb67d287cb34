// Reads XML property lists (the format texture atlas tools write) into JSON values:
// dict -> object, array -> array, string/date/data -> string, integer and real ->
// number, true/false -> boolean.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace engine::plist {

// The root value of a property list; nullopt when the text is not a well-formed one
// (bad XML, unknown element, dict key without value, malformed number, nesting deeper
// than 64 levels).
std::optional<nlohmann::json> parse(std::string_view xml);

}  // namespace engine::plist
