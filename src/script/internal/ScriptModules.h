// The script searcher of the module registry and the scripts' `require`.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "script/internal/ScriptModules.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <lua.hpp>

#include "script/internal/ScriptState.h"

namespace playdock {

// The value of a script module that is no framework class: what the file returned.
struct ScriptModuleValue {
    ScriptRef value;
};

// Adds the script searcher to the registry (again after the registry was destroyed; one
// already there keeps its place).
void installScriptSearcher();

// Defines the scripts' `require`.
void openModuleBindings(lua_State* lua);

}  // namespace playdock
