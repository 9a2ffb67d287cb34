// `playdock new NAME`: writes a runnable game package to start from: a manager, one scene
// laid out by a scene description and the launch configuration; native (the default), with
// a CMakeLists.txt that builds the plugin with playdock_add_game_package(), or as Lua
// scripts that run as they are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace playdock_runner {

// What the options of `new` say.
struct NewOptions {
    std::string name;
    // The folder that receives NAME/ (default: the working folder).
    std::optional<std::filesystem::path> folder;
    // --native was given (also the default).
    bool native = false;
    // --script was given: a package of Lua scripts instead of C++.
    bool script = false;
};

// Writes the package; the exit status (2 for a name that is no identifier or a folder
// that exists already, 7 when a file cannot be written).
int runNewCommand(const NewOptions& options);

}  // namespace playdock_runner
