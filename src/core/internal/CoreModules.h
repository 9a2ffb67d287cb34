// The framework's own modules in the engine's module registry. Their loaders live in a
// table of the framework, served to the registry by the framework searcher, not in the
// registry's preload table: a game's clean-up empties the loaded cache (and whatever
// preload entries its pattern matches) but never loses a framework loader, so every
// framework module loads again at its next use. The core's modules:
//   "config"                 writes the defaults of the `config` settings;
//   "core.GlobalConfig"      writes the defaults of the `GlobalConfig` settings;
//   "core.CocosManager"      holds the CocosManager singleton (built at getInstance);
//   "core.GloableInterface"  the crash handler's module (it keeps no state).
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "core/internal/CoreModules.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>

#include "engine/ModuleRegistry.h"

namespace playdock {

inline constexpr const char* kConfigModule = "config";
inline constexpr const char* kGlobalConfigModule = "core.GlobalConfig";
inline constexpr const char* kCocosManagerModule = "core.CocosManager";
inline constexpr const char* kMessageCenterModule = "core.MessageCenter";
inline constexpr const char* kNativeInterFaceModule = "core.NativeInterFace";
inline constexpr const char* kCrashHandlerModule = "core.GloableInterface";

// The id of the framework searcher in the registry's list of searchers.
inline constexpr const char* kFrameworkSearcherId = "framework";

// Adds (or replaces) the loader of a framework module in the framework's table. The table
// lasts as long as the process; nothing a game cleans up touches it.
void addFrameworkModule(const std::string& name, engine::ModuleLoader loader);

// Puts the framework searcher into the registry's searchers; a registry that already has
// it keeps it in its place. Needed again only after the registry itself was destroyed.
void installFrameworkSearcher();

// Adds the core's modules to the framework's table. Loads nothing.
void registerCoreModules();

// Loads a framework module through the registry (installing the framework searcher
// first): runs its loader unless it is already loaded. Throws engine::ModuleNotFound for
// a name no loader was ever added for.
void requireModule(const char* name);

}  // namespace playdock
