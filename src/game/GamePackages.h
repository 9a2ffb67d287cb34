// Where the module registry finds game modules: game packages linked into the program and
// game packages built as shared-library plugins.
//
// A game package is a top-level folder of a search path, named after the game ("DemoIP"),
// whose modules have dotted names under that folder ("DemoIP.src.DemoIPManager"). Its code
// registers the loaders of its modules into a GamePackage:
//
//   void registerDemoIP(playdock::GamePackage& package) {
//       package.addGameManager<DemoIPManager>("DemoIP.src.DemoIPManager");
//       package.addScene<MainScene>("DemoIP.src.MainScene");
//   }
//
// Linked into the program, it is announced once with registerStaticGamePackage() (or the
// C function that PLAYDOCK_LINKED_GAME_PACKAGE defines); built as a plugin, the library
// "<folder>/lib<folder>.so" exports the registration through PLAYDOCK_GAME_PLUGIN(registerDemoIP)
// and is found through the resource search paths: for "DemoIP.src.DemoIPManager", each search
// path's "DemoIP/libDemoIP.so" in list order. A plugin is asked only for the modules under its own
// folder.
//
// Both searchers answer from tables that outlive the registry's cache, so a launch after
// the clean-up (which drops the game's modules and loaders) finds the game again. A plugin
// is opened only when its file, with every symbolic link resolved, lies inside the search
// path folder it was found through; it stays open until the process ends, since objects of
// its classes may live as long.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ModuleRegistry.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"

namespace playdock {

// The modules of one game package, by dotted name.
class PLAYDOCK_API GamePackage {
public:
    // Adds (or replaces) the loader of a module.
    void addModule(const std::string& name, engine::ModuleLoader loader);
    // Adds a game manager module holding the class.
    void addGameManager(const std::string& name, GameManagerClass gameManagerClass);
    template <class T>
    void addGameManager(const std::string& name) {
        addGameManager(name, GameManager::classOf<T>());
    }
    // Adds a scene module holding the class.
    void addScene(const std::string& name, SceneClass sceneClass);
    template <class T>
    void addScene(const std::string& name) {
        addScene(name, BaseScene::classOf<T>());
    }

    // The loader of a module; null when the package has none of that name.
    const engine::ModuleLoader* find(const std::string& name) const;
    // Every module name, sorted.
    std::vector<std::string> getModuleNames() const;

private:
    std::map<std::string, engine::ModuleLoader> modules_;
};

// Fills a package with the loaders of its modules.
using GamePackageRegistration = std::function<void(GamePackage& package)>;

// The symbol a game package plugin exports, with the signature of GamePluginEntry.
inline constexpr const char* kGamePluginEntryName = "playdock_register_game_package";
extern "C" {
using GamePluginEntry = void(playdock::GamePackage* package);
}

// Announces a game package linked into the program: runs its registration, keeps the
// modules for the searcher and puts their loaders in the registry's preload table.
PLAYDOCK_API void registerStaticGamePackage(const GamePackageRegistration& registration);
// Adds the searchers of linked packages and of plugins to the registry (again after the
// registry itself was destroyed; ones already there keep their place).
PLAYDOCK_API void installGamePackageSearchers();

// The modules of the game package folder known so far (those of linked packages and of
// plugins opened already) whose names start with "<packageFolder>.", sorted.
PLAYDOCK_API std::vector<std::string> gamePackageModules(std::string_view packageFolder);

// The plugin file of a package folder, relative to a search path: "DemoIP" ->
// "DemoIP/libDemoIP.so".
PLAYDOCK_API std::string pluginFileName(std::string_view packageFolder);

}  // namespace playdock

// Defines, for a game package linked into the program (where no plugin can be opened, as
// on iOS), the C function `void <function>(void)` that announces it with
// registerStaticGamePackage(registration). A host written in C or Objective-C calls it
// once, before the first launch of the game.
#define PLAYDOCK_LINKED_GAME_PACKAGE(function, registration)                \
    extern "C" __attribute__((visibility("default"))) void function(void) { \
        playdock::registerStaticGamePackage(registration);                  \
    }

// Exports a registration function as the plugin's entry point.
#define PLAYDOCK_GAME_PLUGIN(registration)                                                 \
    extern "C" __attribute__((visibility("default"))) void playdock_register_game_package( \
        playdock::GamePackage* package) {                                                  \
        registration(*package);                                                            \
    }
