// The framework core's modules in the engine's module registry. Each stateful piece of the
// core lives behind a registry entry, so emptying the registry's cache really drops it and
// the next load runs its loader again:
//   "config"                 writes the defaults of the `config` settings;
//   "core.GlobalConfig"      writes the defaults of the `GlobalConfig` settings;
//   "core.CocosManager"      holds the CocosManager singleton (built at getInstance);
//   "core.MessageCenter"     the message center's module (it keeps no state);
//   "core.NativeInterFace"   loads GlobalConfig, MessageCenter and CocosManager, then binds
//                            the global bridge functions (the plain handleCommand, the
//                            event manager);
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

// Puts the loaders of the core's modules into the registry's preload table (again after
// the registry itself was destroyed). Loads nothing.
void registerCoreModules();

// Loads one of the core's modules through the registry: runs its loader unless it is
// already loaded. Registers the core's loaders first when the registry has none for it,
// so code and tests that never registered them still find the core.
void requireModule(const char* name);

// The loader of "core.CocosManager": an entry that holds no instance yet.
engine::ModuleValue loadCocosManagerModule(const std::string& name);
// The loader of "core.NativeInterFace": loads GlobalConfig, MessageCenter and CocosManager,
// then binds the plain handleCommand and the module manager's event manager.
engine::ModuleValue loadNativeInterFaceModule(const std::string& name);

}  // namespace playdock
