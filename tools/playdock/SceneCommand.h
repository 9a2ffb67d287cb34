// `playdock scene`: builds one scene description the way a scene would and prints its
// engine tree as JSON (`tree`) or draws it into a PNG (`render`), for authors and tests.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

namespace playdock_runner {

// A visible size in pixels: width and height.
using VisibleSize = std::pair<int, int>;

// What the options of `scene tree` and `scene render` say.
struct SceneOptions {
    bool render = false;
    std::filesystem::path file;
    std::optional<VisibleSize> visible;
    std::optional<std::filesystem::path> out;
};

// "WxH" as a visible size; nullopt unless both are whole numbers from 1 to 16384.
std::optional<VisibleSize> visibleSizeFrom(const std::string& text);

// Runs `scene tree FILE.json [--visible WxH]` or `scene render FILE.json [--visible WxH]
// --out SHOT.png`; the exit status.
int runSceneCommand(const SceneOptions& options);

}  // namespace playdock_runner
