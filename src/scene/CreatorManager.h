// The scene-description loader's entry: one shared loader that the scene base calls
// without making an instance. createScene(resDir, sceneStr) loads the description named
// sceneStr from the module registry and builds its tree from the root record (position 1),
// with resDir (no trailing "/") as the folder of the files its components name.
//
// The loader holds the resource folder, the description and the root node object of the
// latest call, each call replacing all three. They live in the registry entry
// "core.CreatorManager", so the game's clean-up, which unloads the framework's "core"
// entries, drops them and keeps no tree of a finished game alive.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "scene/CreatorNode.h"
#include "scene/SceneDescription.h"

namespace playdock {

inline constexpr const char* kCreatorManagerModule = "core.CreatorManager";

class PLAYDOCK_API CreatorManager {
public:
    // Builds the tree of the description named sceneStr; the root node object. A missing
    // description throws engine::ModuleNotFound; a description that fails the checks
    // throws Error naming the module and the record.
    static std::shared_ptr<CreatorNode> createScene(const std::string& resDir,
                                                    const std::string& sceneStr);
    // Loads the description named sceneStr from the module registry and holds it.
    static void initSceneInfo(const std::string& sceneStr);
    // A new root node object for the held description and resource folder.
    static std::shared_ptr<CreatorNode> createRootNode();

    // What the loader holds now: null (empty) before a call or after the clean-up.
    static std::shared_ptr<CreatorNode> getRootNode();
    static SceneDescription getSceneInfo();
    static std::string getResDir();
};

}  // namespace playdock
