// The module registry: the engine's cache of loaded modules, addressed by dotted names
// ("core.CocosManager"). A module is whatever its loader returns, held in a std::any
// (typically a std::shared_ptr<T> or a factory std::function). require() looks in the
// cache, then in the table of preloaded loaders, then asks each searcher in order; the
// loaded value is cached until unload() or clearLoaded(). Loaders may require other
// modules; a module that requires itself while loading is an error, not a recursion.
#pragma once

#include "engine/Export.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using ModuleValue = std::any;
// Builds a module's value; receives the name it is loaded under.
using ModuleLoader = std::function<ModuleValue(const std::string& name)>;

// What a searcher answers for one name: a loader when it can load the module, otherwise
// the places it looked ("no file 'HelloWorld/src/Main.json'"), one text per place.
struct PLAYDOCK_API SearchResult {
    ModuleLoader loader;
    std::vector<std::string> placesLooked;

    static SearchResult found(ModuleLoader loader);
    static SearchResult notFound(std::vector<std::string> placesLooked);
};

using ModuleSearcher = std::function<SearchResult(const std::string& name)>;

// A module failed to load: a loop while loading, or a value of another type than asked.
class PLAYDOCK_API ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No loader was found. The message is "module '<name>' not found:" followed by one line
// "\n\t<place>" per place looked, the preload table first; a name of more than 200 bytes
// is quoted shortened (engine/TextExcerpt.h).
class PLAYDOCK_API ModuleNotFound : public ModuleError {
public:
    ModuleNotFound(const std::string& name, const std::vector<std::string>& placesLooked);

    // The text every not-found message for this name contains: "'<name>' not found:", the
    // name quoted as nameExcerpt() gives it.
    static std::string notFoundText(std::string_view name);
};

class PLAYDOCK_API ModuleRegistry {
public:
    // The process-wide registry, created at the first call.
    static ModuleRegistry* getInstance();
    // Drops the registry and every module in it (tests); never call it from a loader.
    static void destroyInstance();

    // The module's value: cached, else loaded by its preloaded loader or the first
    // searcher that finds it, then cached (a name of more than 1024 bytes is not given to
    // the searchers: no file can hold it). Throws ModuleNotFound when nothing finds it,
    // ModuleError when the module is already loading (a loop); a loader's own exception
    // passes through and leaves nothing cached.
    ModuleValue require(const std::string& name);
    // require() with the value as T; throws ModuleError when the module holds another type.
    template <typename T>
    T requireAs(const std::string& name);

    // True when the module is in the cache.
    bool isLoaded(const std::string& name) const;
    // The cached value as T; nullopt when not loaded or of another type.
    template <typename T>
    std::optional<T> getLoadedAs(const std::string& name) const;
    // Puts a value in the cache under the name, replacing any cached one.
    void setLoaded(const std::string& name, ModuleValue value);
    // Drops one module from the cache; true when it was there.
    bool unload(const std::string& name);
    // Empties the cache of loaded modules; the preload table and the searchers stay.
    void clearLoaded();
    // The names in the cache, sorted.
    std::vector<std::string> getLoadedNames() const;

    // Registers (or replaces) the loader of a module in the preload table.
    void setPreload(const std::string& name, ModuleLoader loader);
    // Drops a loader from the preload table; true when it was there.
    bool removePreload(const std::string& name);
    // True when the preload table holds a loader for the name.
    bool hasPreload(const std::string& name) const;
    // The names in the preload table, sorted.
    std::vector<std::string> getPreloadNames() const;

    // Appends a searcher under an id; a searcher with that id already keeps its place and
    // gets the new function.
    void addSearcher(const std::string& id, ModuleSearcher searcher);
    // Drops the searcher with that id; true when there was one.
    bool removeSearcher(const std::string& id);

    // The relative path of a dotted module name ("a.b.c" -> "a/b/c"); nullopt for names
    // that could leave the search folders or cannot name a file: empty, with an empty
    // component, a "." or ".." component, or holding "/", "\\" or a NUL byte.
    static std::optional<std::string> modulePathFromName(std::string_view name);

private:
    ModuleRegistry() = default;

    // The loader for a name that is not cached, or throws ModuleNotFound.
    ModuleLoader findLoader(const std::string& name) const;
    // Caches a value, destroying a previous one only after the cache holds the new one.
    void replaceLoaded(const std::string& name, ModuleValue value);

    std::map<std::string, ModuleValue> loaded_;
    std::map<std::string, ModuleLoader> preload_;
    std::vector<std::pair<std::string, ModuleSearcher>> searchers_;
    std::set<std::string> loading_;
};

template <typename T>
T ModuleRegistry::requireAs(const std::string& name) {
    ModuleValue value = require(name);
    if (T* typed = std::any_cast<T>(&value)) {
        return std::move(*typed);
    }
    throw ModuleError("module '" + name + "' does not hold the requested type");
}

template <typename T>
std::optional<T> ModuleRegistry::getLoadedAs(const std::string& name) const {
    auto entry = loaded_.find(name);
    if (entry == loaded_.end()) {
        return std::nullopt;
    }
    if (const T* typed = std::any_cast<T>(&entry->second)) {
        return *typed;
    }
    return std::nullopt;
}

}  // namespace engine
