// The workspace: the folder that holds the common package (src/, res/) and the game
// package folders, from which the relative folders of a launch configuration are taken.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace playdock_runner {

// $PLAYDOCK_WORKSPACE, the build tree's examples folder or the installed share/playdock,
// whichever comes first; nullopt when there is none.
std::optional<std::filesystem::path> findWorkspace();

// The game packages of a workspace: its folders holding a config.json or a plugin
// (NAME/libNAME.so), sorted.
std::vector<std::string> packagesIn(const std::filesystem::path& workspace);

// "the workspace W has the packages A, B (did you mean 'A'?)" for a name not found there.
std::string packagesHint(const std::filesystem::path& workspace, const std::string& wanted);

}  // namespace playdock_runner
