// The scene-description preview behind playdock_scene_preview(): one description file
// built as a scene would build it, shown as the running scene, and its engine tree as JSON
// (names and types from the node objects; position, size, anchor, scale, rotation,
// opacity, visibility, colour and a label's text from the engine nodes).
#pragma once

#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "scene/SceneDescription.h"
#include "util/Value.h"

namespace playdock {

// The design resolution of the canvas that the loader uses for a description (the canvas
// record it keeps: the last one before the first camera node); nullopt when there is
// none or it names no size within 1 to 16384. Raises Error for a malformed canvas record.
std::optional<engine::Size> loaderDesignResolution(const SceneDescription& records,
                                                   const std::string& moduleName);

// Builds the description in `file` (its folder the resource folder) in a view of the
// visible size (by default the loader's design resolution, else the view's frame size),
// makes it the running scene and returns its tree. Raises Error for a file that cannot be
// read and for a description that fails its checks.
Value previewSceneDescription(const std::string& file, std::optional<engine::Size> visible);

}  // namespace playdock
