// The bridge's modules in the framework's table of loaders, and what the bridge is handed
// where the modules are wired:
//   "core.MessageCenter"     the message center's module (it keeps no state);
//   "core.NativeInterFace"   loads GlobalConfig and MessageCenter, then binds the global
//                            bridge functions (the plain handleCommand, the event manager
//                            that the NCL entries send through).
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "bridge/internal/BridgeModules.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <memory>

#include "core/EventManager.h"

namespace playdock {

// Gives the event manager of the current launch, as the launch's module manager holds it.
using EventManagerSource = const std::shared_ptr<EventManager>& (*)();

// Adds the bridge's modules to the framework's table and hands the bridge the source of
// its event manager: the plain handleCommand asks it at each command, the NCL entries
// take its answer each time "core.NativeInterFace" loads. Loads nothing.
void registerBridgeModules(EventManagerSource eventManagers);

// Makes the bridge's channels the core's host side (console line, remote log, exception
// report). registerBridgeModules() does it; safe to repeat.
void installCoreHostSide();

}  // namespace playdock
