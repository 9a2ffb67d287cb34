// Script modules in the engine's module registry. The script searcher finds module
// "<Game>.src.<Name>" as the file "<Game>/src/<Name>.lua" in the search paths, in list order,
// and only inside the search path folder it was found through (every symbolic link
// resolved). Its loader runs the file in the launch's script state; what the file returns
// becomes the module's value: a class derived from GameManager or BaseScene becomes the
// game manager or scene class the framework creates, anything else stays a Lua value.
// `require` in a script goes through the same registry, so it reaches framework modules,
// native modules and other scripts alike, and the clean-up patterns forget scripts too.
#include "script/internal/ScriptModules.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptClasses.h"
#include "script/internal/ScriptState.h"

namespace playdock {

namespace {

namespace fs = std::filesystem;

constexpr const char* kScriptSearcherId = "playdock.script-modules";

// Whether the file exists as a regular file inside the folder, links resolved.
bool regularFileInside(const std::string& folder, const std::string& file) {
    std::error_code error;
    const fs::path base = fs::canonical(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error) {
        return false;
    }
    const fs::path resolved = fs::canonical(file, error);
    if (error || !fs::is_regular_file(resolved, error)) {
        return false;
    }
    const auto [baseEnd, fileEnd] =
        std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return baseEnd == base.end();
}

// Runs a script file as the module's loader and turns what it returns into the value.
engine::ModuleValue loadScriptModule(const std::string& name, const std::string& file,
                                     const std::string& relative) {
    const std::optional<std::string> text =
        engine::FileUtils::getInstance()->getStringFromFile(file);
    if (!text) {
        throw ScriptError("cannot read script '" + file + "'");
    }
    const std::shared_ptr<ScriptState> state = ScriptState::current();
    engine::ModuleValue value;
    state->run([&](lua_State* lua) {
        ScriptState::loadText(lua, *text, "@" + relative);
        lua_pushlstring(lua, name.data(), name.size());
        lua_call(lua, 1, 1);
        if (lua_isnil(lua, -1)) {
            lua_pop(lua, 1);
            lua_pushboolean(lua, 1);
        }
        const char* base = lua_istable(lua, -1) ? nativeBaseOf(lua, -1) : nullptr;
        ScriptRef module = ScriptRef::take(*state);
        if (base != nullptr && std::string(base) == "GameManager") {
            value = GameManagerClass(ScriptManagerFactory{std::move(module)});
        } else if (base != nullptr) {
            value = SceneClass(ScriptSceneFactory{std::move(module)});
        } else {
            value = ScriptModuleValue{std::move(module)};
        }
    });
    return value;
}

// The script searcher: "<relative path>.lua" in each search path, for names with at least
// two components.
engine::SearchResult searchScripts(const std::string& name) {
    const std::optional<std::string> relative = engine::ModuleRegistry::modulePathFromName(name);
    if (!relative || relative->find('/') == std::string::npos) {
        return engine::SearchResult::notFound({"no script module '" + name + "'"});
    }
    const std::string file = *relative + ".lua";
    std::vector<std::string> places;
    for (const std::string& folder : engine::FileUtils::getInstance()->getSearchPaths()) {
        const std::string candidate = folder + file;
        if (regularFileInside(folder, candidate)) {
            return engine::SearchResult::found([candidate, file](const std::string& module) {
                return loadScriptModule(module, candidate, file);
            });
        }
        places.push_back("no file '" + candidate + "'");
    }
    return engine::SearchResult::notFound(std::move(places));
}

// Pushes the Lua face of a module value: a script's own value, a script class, or true for
// a native module.
void pushModule(lua_State* lua, const engine::ModuleValue& value) {
    const ScriptRef* script = nullptr;
    if (const auto* module = std::any_cast<ScriptModuleValue>(&value)) {
        script = &module->value;
    } else if (const auto* managerClass = std::any_cast<GameManagerClass>(&value)) {
        const auto* factory = managerClass->target<ScriptManagerFactory>();
        script = factory != nullptr ? &factory->scriptClass : nullptr;
    } else if (const auto* sceneClass = std::any_cast<SceneClass>(&value)) {
        const auto* factory = sceneClass->target<ScriptSceneFactory>();
        script = factory != nullptr ? &factory->scriptClass : nullptr;
    }
    const std::shared_ptr<ScriptState> state = script != nullptr ? script->state() : nullptr;
    if (state && state.get() == &ScriptState::of(lua)) {
        script->push(lua);
    } else {
        lua_pushboolean(lua, 1);
    }
}

// require(name): the module through the registry.
int requireModule(lua_State* lua) {
    const std::string name = checkText(lua, 1);
    pushModule(lua, engine::ModuleRegistry::getInstance()->require(name));
    return 1;
}

}  // namespace

void installScriptSearcher() {
    engine::ModuleRegistry::getInstance()->addSearcher(kScriptSearcherId, searchScripts);
}

void openModuleBindings(lua_State* lua) {
    lua_pushcfunction(lua, guarded<requireModule>);
    lua_setglobal(lua, "require");
}

}  // namespace playdock
