// The standard library a script gets. Scripts are downloaded, so they get only what cannot
// reach outside the state: the base functions without dofile/loadfile, `load` for text
// chunks only, string (without dump), table, math, utf8, coroutine, and an `os` with the
// clock and calendar functions only. No io, no debug, no package (require goes through the
// module registry), no loadlib. `print` writes through the console channel, and pcall /
// xpcall cannot swallow an exhausted instruction budget.
#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/NativeInterFace.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

// print(...): the values' texts joined by tabs, as one console line.
int printLine(lua_State* lua) {
    const int count = lua_gettop(lua);
    std::string line;
    for (int index = 1; index <= count; ++index) {
        if (index > 1) {
            line += '\t';
        }
        std::size_t length = 0;
        const char* text = luaL_tolstring(lua, index, &length);
        line.append(text, length);
        lua_pop(lua, 1);
    }
    ccprint(line);
    return 0;
}

// load(chunk [, chunkname [, mode [, env]]]): the standard load, always in text mode.
int loadText(lua_State* lua) {
    const int count = lua_gettop(lua);
    lua_pushvalue(lua, lua_upvalueindex(1));
    for (int index = 1; index <= 2; ++index) {
        if (index <= count) {
            lua_pushvalue(lua, index);
        } else {
            lua_pushnil(lua);
        }
    }
    lua_pushliteral(lua, "t");
    if (count >= 4) {
        lua_pushvalue(lua, 4);
    }
    lua_call(lua, count >= 4 ? 4 : 3, LUA_MULTRET);
    return lua_gettop(lua) - count;
}

// pcall / xpcall through the original (upvalue 1), raising again once the entry's
// instruction budget is gone.
int budgetedProtectedCall(lua_State* lua) {
    const int count = lua_gettop(lua);
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, count, LUA_MULTRET);
    if (ScriptState::of(lua).budgetBroken()) {
        return luaL_error(lua, "instruction budget exhausted");
    }
    return lua_gettop(lua);
}

// collectgarbage(opt): only the options that read or run the collector.
int collectGarbage(lua_State* lua) {
    const char* option = luaL_optstring(lua, 1, "collect");
    const std::string allowed(option);
    if (allowed == "collect" || allowed == "step") {
        lua_gc(lua, allowed == "collect" ? LUA_GCCOLLECT : LUA_GCSTEP, 0);
        lua_pushinteger(lua, 0);
        return 1;
    }
    if (allowed == "count") {
        const int kilobytes = lua_gc(lua, LUA_GCCOUNT, 0);
        const int bytes = lua_gc(lua, LUA_GCCOUNTB, 0);
        lua_pushnumber(lua, kilobytes + bytes / 1024.0);
        return 1;
    }
    return luaL_error(lua, "collectgarbage option '%s' is not available to scripts", option);
}

// The most matching steps a pattern search may be expected to take: the instruction budget
// does not see inside the C matcher, so a search whose backtracking could take longer is
// refused instead of started.
constexpr double kMaxPatternSteps = 1e9;

// A bound on the steps of matching the pattern against a text of the length: every
// repetition item ("*", "+", "-") may backtrack over the whole text, and every optional
// one ("?") doubles the work.
double patternSteps(std::string_view pattern, std::size_t length) {
    double steps = static_cast<double>(length) + 1;
    const double perItem = static_cast<double>(length) + 1;
    for (std::size_t index = 0; index < pattern.size() && steps <= kMaxPatternSteps; ++index) {
        const char symbol = pattern[index];
        if (symbol == '%') {
            ++index;
        } else if (symbol == '*' || symbol == '+' || symbol == '-') {
            steps *= perItem;
        } else if (symbol == '?') {
            steps *= 2;
        }
    }
    return steps;
}

// string.find / match / gmatch / gsub through the original (upvalue 1), refusing searches
// whose backtracking could outlast any budget.
int boundedPatternSearch(lua_State* lua) {
    std::size_t length = 0;
    luaL_checklstring(lua, 1, &length);
    std::size_t patternLength = 0;
    const char* pattern = luaL_checklstring(lua, 2, &patternLength);
    if (patternSteps(std::string_view(pattern, patternLength), length) > kMaxPatternSteps) {
        return luaL_error(lua, "pattern too costly to match against a text of %d bytes",
                          static_cast<int>(std::min<std::size_t>(length, INT32_MAX)));
    }
    const int count = lua_gettop(lua);
    lua_pushvalue(lua, lua_upvalueindex(1));
    lua_insert(lua, 1);
    lua_call(lua, count, LUA_MULTRET);
    return lua_gettop(lua);
}

// Replaces the pattern functions of the string table.
void boundPatternFunctions(lua_State* lua) {
    lua_getglobal(lua, LUA_STRLIBNAME);
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_getfield(lua, -1, name);
        lua_pushcclosure(lua, boundedPatternSearch, 1);
        lua_setfield(lua, -2, name);
    }
    lua_pop(lua, 1);
}

// Opens one standard library under its name.
void openLibrary(lua_State* lua, const char* name, lua_CFunction open) {
    luaL_requiref(lua, name, open, 1);
    lua_pop(lua, 1);
}

// Removes a member of a global table.
void removeMember(lua_State* lua, const char* table, const char* member) {
    lua_getglobal(lua, table);
    lua_pushnil(lua);
    lua_setfield(lua, -2, member);
    lua_pop(lua, 1);
}

// Replaces a global function by a closure over the original.
void wrapGlobal(lua_State* lua, const char* name, lua_CFunction wrapper) {
    lua_getglobal(lua, name);
    lua_pushcclosure(lua, wrapper, 1);
    lua_setglobal(lua, name);
}

// The `os` table of scripts: time, clock, date and difftime of the standard one.
void openClockOnlyOs(lua_State* lua) {
    luaL_requiref(lua, LUA_OSLIBNAME, luaopen_os, 0);
    lua_createtable(lua, 0, 4);
    for (const char* name : {"time", "clock", "date", "difftime"}) {
        lua_getfield(lua, -2, name);
        lua_setfield(lua, -2, name);
    }
    lua_setglobal(lua, LUA_OSLIBNAME);
    lua_pop(lua, 1);
}

}  // namespace

void openSandbox(lua_State* lua) {
    openLibrary(lua, LUA_GNAME, luaopen_base);
    openLibrary(lua, LUA_TABLIBNAME, luaopen_table);
    openLibrary(lua, LUA_STRLIBNAME, luaopen_string);
    openLibrary(lua, LUA_MATHLIBNAME, luaopen_math);
    openLibrary(lua, LUA_UTF8LIBNAME, luaopen_utf8);
    openLibrary(lua, LUA_COLIBNAME, luaopen_coroutine);
    openClockOnlyOs(lua);
    for (const char* name : {"dofile", "loadfile", "require"}) {
        lua_pushnil(lua);
        lua_setglobal(lua, name);
    }
    removeMember(lua, LUA_STRLIBNAME, "dump");
    boundPatternFunctions(lua);
    lua_pushcfunction(lua, printLine);
    lua_setglobal(lua, "print");
    lua_pushcfunction(lua, collectGarbage);
    lua_setglobal(lua, "collectgarbage");
    wrapGlobal(lua, "load", loadText);
    wrapGlobal(lua, "pcall", budgetedProtectedCall);
    wrapGlobal(lua, "xpcall", budgetedProtectedCall);
}

void openBindings(lua_State* lua) {
    openSandbox(lua);
    openEngineBindings(lua);
    openNodeMethodBindings(lua);
    openActionBindings(lua);
    openClassHelper(lua);
    openFrameworkBindings(lua);
}

}  // namespace playdock
