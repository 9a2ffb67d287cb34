// The build id of the framework library the runner is linked to, for --version.
#pragma once

#include <string>

namespace playdock_runner {

// The GNU build id of the loaded libplaydock.so in hexadecimal; "unknown" when the
// library carries none.
std::string libraryBuildId();

}  // namespace playdock_runner
