// `playdock scene`: builds one scene description the way a scene would and prints its
// engine tree as JSON (`tree`) or draws it into a PNG (`render`), for authors and tests.
#pragma once

#include <string>
#include <vector>

namespace playdock_runner {

// Runs `scene tree FILE.json [--visible WxH]` or `scene render FILE.json [--visible WxH]
// --out SHOT.png` (args[0] is "scene"); the exit status.
int runSceneCommand(const std::vector<std::string>& args);

}  // namespace playdock_runner
