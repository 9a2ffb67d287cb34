// Scene descriptions as modules of the module registry. A description is the editor's
// export: a JSON array of records, the nodes and their components, linked by position.
// Its dotted module name maps to a JSON file found through the search paths
// ("DemoIP.res.MainScene" -> "DemoIP/res/MainScene.json"); the registry caches the parsed
// records, read-only, so a second load of the same name gives the same records, and a
// game's clean-up unloads it like any of its modules. A linked game package (or a test)
// may register a description held in memory through sceneDescriptionLoader().
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>

#include "engine/ModuleRegistry.h"
#include "util/Value.h"

namespace playdock {

// The value a description module holds: the records, shared and never changed.
using SceneDescription = std::shared_ptr<const Value>;

// Adds the searcher of JSON descriptions to the registry (again after the registry itself
// was destroyed; one already there keeps its place).
PLAYDOCK_API void installSceneDescriptionSearcher();

// A module loader that yields the given records as a description.
PLAYDOCK_API engine::ModuleLoader sceneDescriptionLoader(Value records);

// Parses description text; throws Error naming the module when the text is no JSON or
// not an array of records.
PLAYDOCK_API SceneDescription parseSceneDescription(const std::string& moduleName,
                                                    std::string_view text);

// Loads a description through the registry (installing the searcher first). A missing
// module throws engine::ModuleNotFound; a module holding something else, or malformed
// text, throws Error.
PLAYDOCK_API SceneDescription requireSceneDescription(const std::string& moduleName);

}  // namespace playdock
