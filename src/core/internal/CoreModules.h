// The core's modules in the framework's table of loaders (base/internal/FrameworkModules.h):
//   "config"                 writes the defaults of the `config` settings;
//   "core.GlobalConfig"      writes the defaults of the `GlobalConfig` settings;
//   "core.CocosManager"      holds the CocosManager singleton (built at getInstance);
//   "core.GloableInterface"  the crash handler's module (it keeps no state).
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error "core/internal/CoreModules.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>

#include "base/internal/FrameworkModules.h"

namespace playdock {

inline constexpr const char* kConfigModule = "config";
inline constexpr const char* kGlobalConfigModule = "core.GlobalConfig";
inline constexpr const char* kCocosManagerModule = "core.CocosManager";
inline constexpr const char* kMessageCenterModule = "core.MessageCenter";
inline constexpr const char* kNativeInterFaceModule = "core.NativeInterFace";
inline constexpr const char* kCrashHandlerModule = "core.GloableInterface";

// Adds the core's modules to the framework's table. Loads nothing.
void registerCoreModules();

}  // namespace playdock
