// The engine's warning line.
#include "base/EngineLog.h"

#include <fmt/core.h>

#include <cstdio>

namespace engine::detail {

void warn(std::string_view message) {
    fmt::print(stderr, "engine: {}\n", message);
}

}  // namespace engine::detail
