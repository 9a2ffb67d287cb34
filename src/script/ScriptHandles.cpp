// Handles: the userdata through which Lua holds engine objects, the bound types' metatables,
// and the conversion of framework values to and from Lua.
//
// A handle is one userdata holding a strong reference. The registry table of handles maps an
// object's address to its handle with weak values, so an object has one handle at a time and
// all of them can be let go at once. Each bound type has a metatable in the registry
// ("playdock.type.<Name>") whose __index is its methods table; a type's methods table
// inherits from its base type's.
#include <cmath>
#include <memory>
#include <string>

#include "engine/Action.h"
#include "engine/Button.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Node.h"
#include "engine/RenderTexture.h"
#include "engine/Scale9Sprite.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Sprite.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptClasses.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

// The registry key (its address) of the handles table: no string to make, so looking the
// table up never allocates.
const char kHandlesKey = 0;
constexpr const char* kTypePrefix = "playdock.type.";
constexpr const char* kObjectField = "__object";

// What a handle holds: one of the references, all empty once let go.
struct Handle {
    std::shared_ptr<engine::Node> node;
    std::shared_ptr<engine::Action> action;
    std::shared_ptr<GameManager> manager;

    // Lets go of the object.
    void release() {
        node.reset();
        action.reset();
        manager.reset();
    }
    // The object's address, the key of the handles table.
    const void* address() const {
        if (node) {
            return node.get();
        }
        return action ? static_cast<const void*>(action.get()) : manager.get();
    }
};

// __gc of every handle.
int collectHandle(lua_State* lua) {
    static_cast<Handle*>(lua_touserdata(lua, 1))->~Handle();
    return 0;
}

// __tostring of every handle: "<Type>" or "<Type> (destroyed)".
int describeHandle(lua_State* lua) {
    const auto* handle = static_cast<Handle*>(lua_touserdata(lua, 1));
    luaL_getmetafield(lua, 1, "__name");
    const char* name = lua_tostring(lua, -1);
    lua_pushfstring(lua, "%s%s", name != nullptr ? name : "object",
                    handle->address() != nullptr ? "" : " (destroyed)");
    return 1;
}

// Pushes the registry's handles table, made at the first use.
void pushHandles(lua_State* lua) {
    if (lua_rawgetp(lua, LUA_REGISTRYINDEX, &kHandlesKey) == LUA_TTABLE) {
        return;
    }
    lua_pop(lua, 1);
    lua_newtable(lua);
    lua_createtable(lua, 0, 1);
    lua_pushliteral(lua, "v");
    lua_setfield(lua, -2, "__mode");
    lua_setmetatable(lua, -2);
    lua_pushvalue(lua, -1);
    lua_rawsetp(lua, LUA_REGISTRYINDEX, &kHandlesKey);
}

// Pushes the handle of an address if it has a live one; false, with nothing pushed,
// otherwise.
bool pushKnownHandle(lua_State* lua, const void* address) {
    pushHandles(lua);
    lua_rawgetp(lua, -1, address);
    lua_remove(lua, -2);
    if (lua_isuserdata(lua, -1) &&
        static_cast<Handle*>(lua_touserdata(lua, -1))->address() == address) {
        return true;
    }
    lua_pop(lua, 1);
    return false;
}

// Pushes a new handle with the type's metatable, filled by `fill`, and records it.
template <class Fill>
Handle& pushNewHandle(lua_State* lua, const char* typeName, Fill fill) {
    auto* handle = new (lua_newuserdatauv(lua, sizeof(Handle), 0)) Handle();
    fill(*handle);
    lua_pushfstring(lua, "%s%s", kTypePrefix, typeName);
    if (lua_rawget(lua, LUA_REGISTRYINDEX) != LUA_TTABLE) {
        lua_pop(lua, 1);
        luaL_error(lua, "no bound type '%s'", typeName);
    }
    lua_setmetatable(lua, -2);
    pushHandles(lua);
    lua_pushvalue(lua, -2);
    lua_rawsetp(lua, -2, handle->address());
    lua_pop(lua, 1);
    return *handle;
}

// The bound type of a node: its most specific one.
const char* typeNameOf(const engine::Node& node) {
    if (dynamic_cast<const engine::ui::Button*>(&node)) {
        return "Button";
    }
    if (dynamic_cast<const engine::ui::Scale9Sprite*>(&node)) {
        return "Scale9Sprite";
    }
    if (dynamic_cast<const engine::Sprite*>(&node)) {
        return "Sprite";
    }
    if (dynamic_cast<const engine::Label*>(&node)) {
        return "Label";
    }
    if (dynamic_cast<const engine::LayerColor*>(&node)) {
        return "LayerColor";
    }
    if (dynamic_cast<const engine::Layer*>(&node)) {
        return "Layer";
    }
    if (dynamic_cast<const engine::ui::ScrollView*>(&node)) {
        return "ScrollView";
    }
    if (dynamic_cast<const engine::RenderTexture*>(&node)) {
        return "RenderTexture";
    }
    if (dynamic_cast<const engine::SkeletonAnimation*>(&node)) {
        return "SkeletonAnimation";
    }
    if (dynamic_cast<const BaseScene*>(&node)) {
        return "BaseScene";
    }
    if (dynamic_cast<const engine::Scene*>(&node)) {
        return "Scene";
    }
    return "Node";
}

// Pushes the raw `__object` member of the table at the index.
void pushObjectField(lua_State* lua, int index) {
    lua_pushstring(lua, kObjectField);
    lua_rawget(lua, index);
}

// The handle at the index: the userdata itself, or a script instance's `__object`. Null
// when the value is neither.
Handle* handleAt(lua_State* lua, int index) {
    // Handles are the only full userdata a state holds (no library that makes others is
    // opened), so the size tells one; a light userdata's is 0.
    if (void* data = lua_touserdata(lua, index)) {
        return lua_rawlen(lua, index) == sizeof(Handle) ? static_cast<Handle*>(data) : nullptr;
    }
    if (lua_type(lua, index) != LUA_TTABLE) {
        return nullptr;
    }
    pushObjectField(lua, lua_absindex(lua, index));
    Handle* handle = lua_type(lua, -1) == LUA_TUSERDATA ? handleAt(lua, -1) : nullptr;
    lua_pop(lua, 1);
    return handle;
}

// The bound type name of the handle at the index (a userdata or a script instance).
std::string typeNameAt(lua_State* lua, int index) {
    index = lua_absindex(lua, index);
    if (lua_istable(lua, index)) {
        pushObjectField(lua, index);
        std::string name = lua_istable(lua, -1) ? "table" : typeNameAt(lua, -1);
        lua_pop(lua, 1);
        return name;
    }
    if (luaL_getmetafield(lua, index, "__name") == LUA_TNIL) {
        return luaL_typename(lua, index);
    }
    std::string name = lua_tostring(lua, -1) != nullptr ? lua_tostring(lua, -1) : "object";
    lua_pop(lua, 1);
    return name;
}

// The handle at the index, checked to be live; a Lua error otherwise.
Handle& checkHandle(lua_State* lua, int index, const char* expected) {
    Handle* handle = handleAt(lua, index);
    if (handle == nullptr) {
        luaL_error(lua, "bad argument #%d (%s expected, got %s)", index, expected,
                   luaL_typename(lua, index));
    }
    if (handle->address() == nullptr) {
        luaL_error(lua, "%s was destroyed", typeNameAt(lua, index).c_str());
    }
    return *handle;
}

// The depth-limited conversion of a table to a value.
Value tableToValue(lua_State* lua, int index, std::size_t depth);

// The value of the Lua value at the index, at a nesting depth.
Value luaToValue(lua_State* lua, int index, std::size_t depth) {
    switch (lua_type(lua, index)) {
        case LUA_TNIL:
            return Value();
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(lua, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(lua, index)) {
                return Value(static_cast<std::int64_t>(lua_tointeger(lua, index)));
            }
            return Value(lua_tonumber(lua, index));
        case LUA_TSTRING: {
            std::size_t length = 0;
            const char* text = lua_tolstring(lua, index, &length);
            return Value(std::string(text, length));
        }
        case LUA_TTABLE:
            return tableToValue(lua, index, depth);
        default:
            luaL_error(lua, "a %s cannot become a value", luaL_typename(lua, index));
            return Value();
    }
}

Value tableToValue(lua_State* lua, int index, std::size_t depth) {
    if (depth >= kMaxJsonDepth) {
        luaL_error(lua, "a table nested deeper than %d levels (or a cycle) cannot become a value",
                   static_cast<int>(kMaxJsonDepth));
    }
    luaL_checkstack(lua, 4, "value conversion");
    const int table = lua_absindex(lua, index);
    const lua_Integer length = static_cast<lua_Integer>(lua_rawlen(lua, table));
    lua_Integer keys = 0;
    lua_pushnil(lua);
    while (lua_next(lua, table) != 0) {
        ++keys;
        lua_pop(lua, 1);
    }
    if (length > 0 && keys == length) {
        Value list = Value::array();
        for (lua_Integer position = 1; position <= length; ++position) {
            lua_rawgeti(lua, table, position);
            list.push_back(luaToValue(lua, -1, depth + 1));
            lua_pop(lua, 1);
        }
        return list;
    }
    Value object = Value::object();
    lua_pushnil(lua);
    while (lua_next(lua, table) != 0) {
        lua_pushvalue(lua, -2);
        std::size_t length = 0;
        const char* key = lua_type(lua, -1) == LUA_TNUMBER || lua_type(lua, -1) == LUA_TSTRING
                              ? lua_tolstring(lua, -1, &length)
                              : nullptr;
        if (key == nullptr) {
            luaL_error(lua, "a table key of type %s cannot become a value", luaL_typename(lua, -1));
        }
        object[std::string(key, length)] = luaToValue(lua, -2, depth + 1);
        lua_pop(lua, 2);
    }
    return object;
}

}  // namespace

void defineType(lua_State* lua, const char* typeName, const char* baseType) {
    const int methods = lua_gettop(lua);
    if (baseType != nullptr) {
        lua_createtable(lua, 0, 1);
        pushMethods(lua, baseType);
        lua_setfield(lua, -2, "__index");
        lua_setmetatable(lua, methods);
    }
    lua_pushfstring(lua, "%s%s", kTypePrefix, typeName);
    lua_createtable(lua, 0, 4);
    lua_pushvalue(lua, methods);
    lua_setfield(lua, -2, "__index");
    lua_pushstring(lua, typeName);
    lua_setfield(lua, -2, "__name");
    lua_pushcfunction(lua, collectHandle);
    lua_setfield(lua, -2, "__gc");
    lua_pushcfunction(lua, describeHandle);
    lua_setfield(lua, -2, "__tostring");
    lua_pushvalue(lua, methods);
    lua_setfield(lua, -2, "methods");
    lua_rawset(lua, LUA_REGISTRYINDEX);
    lua_pop(lua, 1);
}

void pushMethods(lua_State* lua, const char* typeName) {
    lua_pushfstring(lua, "%s%s", kTypePrefix, typeName);
    if (lua_rawget(lua, LUA_REGISTRYINDEX) != LUA_TTABLE) {
        lua_pop(lua, 1);
        luaL_error(lua, "no bound type '%s'", typeName);
    }
    lua_getfield(lua, -1, "methods");
    lua_remove(lua, -2);
}

void releaseAllHandles(ScriptState& state) {
    lua_State* lua = state.lua();
    if (lua_rawgetp(lua, LUA_REGISTRYINDEX, &kHandlesKey) != LUA_TTABLE) {
        lua_pop(lua, 1);
        return;
    }
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0) {
        static_cast<Handle*>(lua_touserdata(lua, -1))->release();
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
}

void releaseHandleOf(lua_State* lua, const void* object) {
    if (pushKnownHandle(lua, object)) {
        static_cast<Handle*>(lua_touserdata(lua, -1))->release();
        lua_pop(lua, 1);
    }
}

void pushNode(lua_State* lua, const std::shared_ptr<engine::Node>& node) {
    if (!node) {
        lua_pushnil(lua);
        return;
    }
    if (const auto* scene = dynamic_cast<const ScriptScene*>(node.get());
        scene != nullptr && scene->pushInstance(lua)) {
        return;
    }
    if (!pushKnownHandle(lua, node.get())) {
        pushNewHandle(lua, typeNameOf(*node), [&node](Handle& handle) { handle.node = node; });
    }
}

void pushGameManager(lua_State* lua, const std::shared_ptr<GameManager>& manager) {
    if (!manager) {
        lua_pushnil(lua);
        return;
    }
    if (const auto* script = dynamic_cast<const ScriptGameManager*>(manager.get());
        script != nullptr && script->pushInstance(lua)) {
        return;
    }
    if (!pushKnownHandle(lua, manager.get())) {
        pushNewHandle(lua, "GameManager", [&manager](Handle& handle) { handle.manager = manager; });
    }
}

void pushAction(lua_State* lua, const std::shared_ptr<engine::Action>& action) {
    if (!action) {
        lua_pushnil(lua);
        return;
    }
    if (!pushKnownHandle(lua, action.get())) {
        pushNewHandle(lua, "Action", [&action](Handle& handle) { handle.action = action; });
    }
}

void bindInstance(lua_State* lua, const std::shared_ptr<engine::Node>& node, const char* typeName) {
    pushNewHandle(lua, typeName, [&node](Handle& handle) { handle.node = node; });
    lua_setfield(lua, -2, kObjectField);
}

void bindInstance(lua_State* lua, const std::shared_ptr<GameManager>& manager) {
    pushNewHandle(lua, "GameManager", [&manager](Handle& handle) { handle.manager = manager; });
    lua_setfield(lua, -2, kObjectField);
}

const std::shared_ptr<engine::Node>& checkNode(lua_State* lua, int index) {
    Handle& handle = checkHandle(lua, index, "Node");
    if (!handle.node) {
        luaL_error(lua, "bad argument #%d (Node expected, got %s)", index,
                   typeNameAt(lua, index).c_str());
    }
    return handle.node;
}

std::shared_ptr<engine::Node> optNode(lua_State* lua, int index) {
    return lua_isnoneornil(lua, index) ? nullptr : checkNode(lua, index);
}

std::shared_ptr<GameManager> checkGameManager(lua_State* lua, int index) {
    Handle& handle = checkHandle(lua, index, "GameManager");
    if (!handle.manager) {
        luaL_error(lua, "bad argument #%d (GameManager expected, got %s)", index,
                   typeNameAt(lua, index).c_str());
    }
    return handle.manager;
}

std::shared_ptr<engine::Action> checkAction(lua_State* lua, int index) {
    Handle& handle = checkHandle(lua, index, "Action");
    if (!handle.action) {
        luaL_error(lua, "bad argument #%d (Action expected, got %s)", index,
                   typeNameAt(lua, index).c_str());
    }
    return handle.action;
}

void pushValue(lua_State* lua, const Value& value) {
    luaL_checkstack(lua, 3, "value conversion");
    switch (value.type()) {
        case Value::value_t::boolean:
            lua_pushboolean(lua, value.get<bool>() ? 1 : 0);
            return;
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned:
            lua_pushinteger(lua, value.get<lua_Integer>());
            return;
        case Value::value_t::number_float:
            lua_pushnumber(lua, value.get<double>());
            return;
        case Value::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            lua_pushlstring(lua, text.data(), text.size());
            return;
        }
        case Value::value_t::array: {
            lua_createtable(lua, static_cast<int>(value.size()), 0);
            lua_Integer position = 0;
            for (const Value& element : value) {
                pushValue(lua, element);
                lua_rawseti(lua, -2, ++position);
            }
            return;
        }
        case Value::value_t::object:
            lua_createtable(lua, 0, static_cast<int>(value.size()));
            for (const auto& [key, element] : value.items()) {
                lua_pushlstring(lua, key.data(), key.size());
                pushValue(lua, element);
                lua_rawset(lua, -3);
            }
            return;
        default:
            lua_pushnil(lua);
            return;
    }
}

void pushValue(lua_State* lua, const Value* value) {
    if (value == nullptr) {
        lua_pushnil(lua);
    } else {
        pushValue(lua, *value);
    }
}

Value toValue(lua_State* lua, int index) {
    return luaToValue(lua, index, 0);
}

ScriptRef heldFunction(lua_State* lua, int index) {
    luaL_checktype(lua, index, LUA_TFUNCTION);
    lua_pushvalue(lua, index);
    return ScriptRef::take(ScriptState::of(lua));
}

std::string checkText(lua_State* lua, int index) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(lua, index, &length);
    return std::string(text, length);
}

}  // namespace playdock
