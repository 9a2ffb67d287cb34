// The engine's warning line for refused calls and bad input: one line on stderr.
#pragma once

#include <string_view>

namespace engine::detail {

// Writes "engine: <message>" to stderr.
void warn(std::string_view message);

}  // namespace engine::detail
