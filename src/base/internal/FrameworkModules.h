// The framework's table of module loaders in the engine's module registry. The loaders live
// in a table of the framework, served to the registry by the framework searcher, not in the
// registry's preload table: a game's clean-up empties the loaded cache (and whatever
// preload entries its pattern matches) but never loses a framework loader, so every
// framework module loads again at its next use.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "base/internal/FrameworkModules.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>

#include "engine/ModuleRegistry.h"

namespace playdock {

// The id of the framework searcher in the registry's list of searchers.
inline constexpr const char* kFrameworkSearcherId = "framework";

// Adds (or replaces) the loader of a framework module in the framework's table. The table
// lasts as long as the process; nothing a game cleans up touches it.
void addFrameworkModule(const std::string& name, engine::ModuleLoader loader);

// Puts the framework searcher into the registry's searchers; a registry that already has
// it keeps it in its place. Needed again only after the registry itself was destroyed.
void installFrameworkSearcher();

// Loads a framework module through the registry (installing the framework searcher
// first): runs its loader unless it is already loaded. Throws engine::ModuleNotFound for
// a name no loader was ever added for.
void requireModule(const char* name);

}  // namespace playdock
