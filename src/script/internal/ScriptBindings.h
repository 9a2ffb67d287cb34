// What the binding files share: engine objects as Lua userdata (handles), framework values
// as Lua values, and the opening of every binding into a fresh state.
//
// A handle holds a strong reference to its object, so a Lua reference keeps the object
// alive. Handles can be let go all at once (the game's clean-up, the state's close); a call
// on a handle that was let go is a Lua error naming the object's type. The same object
// always reaches Lua as the same handle, so handles compare equal and work as table keys.
// Objects of script classes (managers and scenes written in Lua) reach Lua as their Lua
// instance table, whose `__object` member is their handle.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "script/internal/ScriptBindings.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <lua.hpp>

#include <memory>
#include <string>

#include "script/internal/ScriptState.h"
#include "util/Value.h"

namespace engine {
class Action;
class Node;
}  // namespace engine

namespace playdock {

class GameManager;

// ---- Opening ----

// Installs the sandboxed standard library, the class helper, the framework's globals and
// the `engine` table into a fresh state. Runs inside a protected call.
void openBindings(lua_State* lua);
// The parts of openBindings, one per binding file.
void openSandbox(lua_State* lua);
void openClassHelper(lua_State* lua);
void openFrameworkBindings(lua_State* lua);
void openEngineBindings(lua_State* lua);
void openActionBindings(lua_State* lua);
void openNodeMethodBindings(lua_State* lua);
// Defines a table of functions under the `engine` table, which is on the top of the stack.
void openEngineTable(lua_State* lua, const char* name, const luaL_Reg* functions);

// Lets go of every handle of the state.
void releaseAllHandles(ScriptState& state);

// ---- Handles ----

// Pushes a node (nil for null): the Lua instance of a script object, else its handle, made
// with the metatable of its most specific bound type.
void pushNode(lua_State* lua, const std::shared_ptr<engine::Node>& node);
// Pushes a game manager (nil for null), as pushNode does.
void pushGameManager(lua_State* lua, const std::shared_ptr<GameManager>& manager);
// Pushes an action handle (nil for null).
void pushAction(lua_State* lua, const std::shared_ptr<engine::Action>& action);

// The node at the index (a handle or a script instance); a Lua error when it is none, or was
// let go ("Sprite was destroyed"). The reference is the handle's own: copy it before a call
// that may let handles go (a game's clean-up, a scene's removal).
const std::shared_ptr<engine::Node>& checkNode(lua_State* lua, int index);
// The node at the index as T; a Lua error naming `typeName` when it is of another type.
template <class T>
std::shared_ptr<T> checkNodeAs(lua_State* lua, int index, const char* typeName) {
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(checkNode(lua, index));
    if (!typed) {
        luaL_error(lua, "bad argument #%d (%s expected)", index, typeName);
    }
    return typed;
}
// The node at the index, or null for nil or none.
std::shared_ptr<engine::Node> optNode(lua_State* lua, int index);
// The game manager at the index; a Lua error as checkNode.
std::shared_ptr<GameManager> checkGameManager(lua_State* lua, int index);
// The action at the index; a Lua error as checkNode.
std::shared_ptr<engine::Action> checkAction(lua_State* lua, int index);

// Makes the script instance at the top of the stack the Lua face of a native object: its
// `__object` becomes a handle to it, made with the metatable of `typeName`. Pops nothing.
void bindInstance(lua_State* lua, const std::shared_ptr<engine::Node>& node, const char* typeName);
void bindInstance(lua_State* lua, const std::shared_ptr<GameManager>& manager);
// Lets go of the handle of one object, if it has one.
void releaseHandleOf(lua_State* lua, const void* object);

// Creates (or fetches) the metatable of a bound type whose methods table is `methods`
// (on top of the stack); the methods table inherits from the one of `baseType` (nullable).
// Pops the methods table.
void defineType(lua_State* lua, const char* typeName, const char* baseType);
// Pushes the methods table of a bound type.
void pushMethods(lua_State* lua, const char* typeName);

// ---- Values ----

// Pushes a framework value as Lua: null as nil, objects and arrays as tables.
void pushValue(lua_State* lua, const Value& value);
// Pushes a value or nil for absent.
void pushValue(lua_State* lua, const Value* value);
// The framework value of the Lua value at the index: a table with only the keys 1..n is an
// array (an empty table is an empty object), other tables are objects with text keys.
// A Lua error for functions, userdata, cycles and nesting deeper than kMaxJsonDepth.
Value toValue(lua_State* lua, int index);

// The text argument at the index; a Lua error when it is none.
std::string checkText(lua_State* lua, int index);
// The file name argument at the index that a script may read: a relative name (found
// through the search paths) or a path inside the writable path, without ".." parts,
// backslashes or NUL bytes; a Lua error otherwise.
std::string readableName(lua_State* lua, int index);
// The same for an optional file name: nothing (nil, absent or empty) gives the empty text.
std::string optionalReadableName(lua_State* lua, int index);

// ---- Callbacks ----

// The Lua function argument at the index, held for a native callback; a Lua error when it
// is no function.
ScriptRef heldFunction(lua_State* lua, int index);

// Calls a held function with the arguments `arguments` pushes (it returns their count); an
// error is reported and ends the call. Returns the truth of its first result (false after
// an error, or once the state is closed).
template <class Arguments>
bool callHeld(const ScriptRef& function, Arguments arguments) {
    const std::shared_ptr<ScriptState> state = function.state();
    bool result = false;
    if (state) {
        state->runReporting([&](lua_State* lua) {
            function.push(lua);
            const int count = arguments(lua);
            lua_call(lua, count, 1);
            result = lua_toboolean(lua, -1) != 0;
            lua_pop(lua, 1);
        });
    }
    return result;
}

// Runs a binding body; a C++ exception it lets out becomes a Lua error with its message.
template <int (*Body)(lua_State*)>
int guarded(lua_State* lua) {
    try {
        return Body(lua);
    } catch (const std::exception& failure) {
        lua_pushstring(lua, failure.what());
    }
    return lua_error(lua);
}

}  // namespace playdock
