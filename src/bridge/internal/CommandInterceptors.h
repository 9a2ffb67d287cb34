// The ordered list of command interceptors, owned by the bridge. Every inbound command
// (handleCommand, NCLMessage) passes the interceptors in the order they were added before
// the current handleCommand handler sees it; an interceptor that takes a command ends its
// way there. Loading the module "core.NativeInterFace" (start-up and every launch) empties
// the list, as it puts the plain handler back; the typed channel adds its own again at
// each launch.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "bridge/internal/CommandInterceptors.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <cstdint>
#include <functional>
#include <string>

#include "util/Value.h"

namespace playdock {

// Sees an inbound command: the key and the parameter (nullptr when absent). True when it
// took the command, so that nothing after it sees it.
using CommandInterceptor = std::function<bool(const std::string& key, const Value* params)>;
// Names an added interceptor; 0 names none.
using InterceptorId = std::uint64_t;

// Adds an interceptor at the end of the list and returns its id (never 0). An empty
// function adds nothing and returns 0.
InterceptorId addCommandInterceptor(CommandInterceptor interceptor);
// Removes an interceptor; one that runs now finishes first. An id not in the list (0, or
// one the list was emptied of) changes nothing.
void removeCommandInterceptor(InterceptorId id);

}  // namespace playdock
