// The game package searchers. Linked packages live in one table filled at registration;
// plugins are kept by the canonical path of their file, opened at their first use and
// never closed.
#include "game/GamePackages.h"

#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "base/Error.h"
#include "engine/FileUtils.h"
#include "engine/TextExcerpt.h"

namespace playdock {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLinkedSearcherId = "playdock.linked-game-packages";
constexpr const char* kPluginSearcherId = "playdock.game-package-plugins";

// The modules of every linked package.
GamePackage& linkedModules() {
    static GamePackage modules;
    return modules;
}

// An opened plugin: its library and the modules it registered. A plugin whose
// registration failed keeps the reason and answers nothing.
struct Plugin {
    void* handle = nullptr;
    GamePackage package;
    std::string failure;
};

// The opened plugins by the canonical path of their file; they live until the process ends.
std::map<std::string, std::unique_ptr<Plugin>>& openedPlugins() {
    static std::map<std::string, std::unique_ptr<Plugin>> plugins;
    return plugins;
}

// The searcher of linked packages: a loader from their table.
engine::SearchResult searchLinkedPackages(const std::string& name) {
    if (const engine::ModuleLoader* loader = linkedModules().find(name)) {
        return engine::SearchResult::found(*loader);
    }
    return engine::SearchResult::notFound(
        {"no linked game module '" + engine::nameExcerpt(name) + "'"});
}

// The canonical path of a file that lies inside the folder (both with every symbolic link
// resolved); nullopt, with the reason, for a missing file or one outside the folder.
std::optional<fs::path> fileInsideFolder(const std::string& folder, const std::string& file,
                                         std::string& reason) {
    std::error_code error;
    const fs::path base = fs::canonical(folder.empty() ? fs::path(".") : fs::path(folder), error);
    if (error) {
        reason = "no folder '" + folder + "'";
        return std::nullopt;
    }
    const fs::path resolved = fs::canonical(file, error);
    if (error || !fs::is_regular_file(resolved, error)) {
        reason = "no file '" + file + "'";
        return std::nullopt;
    }
    const auto [baseEnd, fileEnd] =
        std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (baseEnd != base.end()) {
        reason = "file '" + file + "' lies outside its search path";
        return std::nullopt;
    }
    return resolved;
}

// A new entry for an opened library: the modules its registration adds, or why it has
// none (no registration exported, or the registration failed).
std::unique_ptr<Plugin> registerPlugin(void* handle, const std::string& path) {
    auto plugin = std::make_unique<Plugin>();
    plugin->handle = handle;
    auto* entry = reinterpret_cast<GamePluginEntry*>(dlsym(handle, kGamePluginEntryName));
    if (entry == nullptr) {
        plugin->failure = "game package '" + path + "' exports no " + kGamePluginEntryName;
        return plugin;
    }
    try {
        entry(&plugin->package);
    } catch (...) {
        plugin->package = GamePackage();
        plugin->failure = "game package '" + path +
                          "' failed to register its modules: " + currentExceptionMessage();
    }
    return plugin;
}

// The plugin at a canonical path, opened at its first use; null, with the reason, when the
// file cannot be opened as a library. An opened library stays open, whatever it holds: its
// initialisers have run, and what they set up may point into it.
const Plugin* pluginAt(const fs::path& file, std::string& reason) {
    const std::string path = file.string();
    auto& plugins = openedPlugins();
    if (const auto known = plugins.find(path); known != plugins.end()) {
        return known->second.get();
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        reason = "cannot open game package '" + path + "': " + (why != nullptr ? why : "unknown");
        return nullptr;
    }
    return plugins.emplace(path, registerPlugin(handle, path)).first->second.get();
}

// The searcher of plugins: the plugin file of the name's top folder in each search path, in
// list order, asked for the name.
engine::SearchResult searchPlugins(const std::string& name) {
    const std::optional<std::string> relative = engine::ModuleRegistry::modulePathFromName(name);
    if (!relative || relative->find('/') == std::string::npos) {
        return engine::SearchResult::notFound(
            {"no game package holds '" + engine::nameExcerpt(name) + "'"});
    }
    const std::string candidateFile = pluginFileName(relative->substr(0, relative->find('/')));
    const std::vector<std::string> folders = engine::FileUtils::getInstance()->getSearchPaths();
    std::vector<std::string> places;
    for (const std::string& folder : folders) {
        const std::string candidate = folder + candidateFile;
        std::string reason;
        const std::optional<fs::path> file = fileInsideFolder(folder, candidate, reason);
        const Plugin* plugin = file ? pluginAt(*file, reason) : nullptr;
        if (plugin == nullptr) {
            places.push_back(reason);
        } else if (!plugin->failure.empty()) {
            places.push_back(plugin->failure);
        } else if (const engine::ModuleLoader* loader = plugin->package.find(name)) {
            return engine::SearchResult::found(*loader);
        } else {
            places.push_back("no module '" + engine::nameExcerpt(name) + "' in game package '" +
                             candidate + "'");
        }
    }
    return engine::SearchResult::notFound(std::move(places));
}

}  // namespace

void GamePackage::addModule(const std::string& name, engine::ModuleLoader loader) {
    modules_.insert_or_assign(name, std::move(loader));
}

void GamePackage::addGameManager(const std::string& name, GameManagerClass gameManagerClass) {
    addModule(name, [gameManagerClass = std::move(gameManagerClass)](const std::string&) {
        return engine::ModuleValue(gameManagerClass);
    });
}

void GamePackage::addScene(const std::string& name, SceneClass sceneClass) {
    addModule(name, [sceneClass = std::move(sceneClass)](const std::string&) {
        return engine::ModuleValue(sceneClass);
    });
}

const engine::ModuleLoader* GamePackage::find(const std::string& name) const {
    const auto entry = modules_.find(name);
    return entry != modules_.end() ? &entry->second : nullptr;
}

std::vector<std::string> GamePackage::getModuleNames() const {
    std::vector<std::string> names;
    for (const auto& [name, loader] : modules_) {
        names.push_back(name);
    }
    return names;
}

void registerStaticGamePackage(const GamePackageRegistration& registration) {
    GamePackage package;
    registration(package);
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    for (const std::string& name : package.getModuleNames()) {
        const engine::ModuleLoader& loader = *package.find(name);
        linkedModules().addModule(name, loader);
        registry->setPreload(name, loader);
    }
}

void installGamePackageSearchers() {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    registry->addSearcher(kLinkedSearcherId, searchLinkedPackages);
    registry->addSearcher(kPluginSearcherId, searchPlugins);
}

std::vector<std::string> gamePackageModules(std::string_view packageFolder) {
    const std::string prefix = std::string(packageFolder) + ".";
    std::vector<std::string> names;
    const auto addUnder = [&](const GamePackage& package) {
        for (const std::string& name : package.getModuleNames()) {
            if (name.starts_with(prefix)) {
                names.push_back(name);
            }
        }
    };
    addUnder(linkedModules());
    for (const auto& [path, plugin] : openedPlugins()) {
        addUnder(plugin->package);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string pluginFileName(std::string_view packageFolder) {
    const std::size_t slash = packageFolder.rfind('/');
    const std::string_view last =
        slash == std::string_view::npos ? packageFolder : packageFolder.substr(slash + 1);
    return std::string(packageFolder) + "/lib" + std::string(last) + ".so";
}

}  // namespace playdock
