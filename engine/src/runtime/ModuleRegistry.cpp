// The module registry. While a loader runs, its name sits in the loading set (removed
// again however the loader ends), which is how a loop is told apart from a new load.
// Loaders and searchers run from copies, so they may change the tables they came from, and
// a dropped module is destroyed only once the cache is consistent again, so a module's
// destructor may use the registry too.
#include "engine/ModuleRegistry.h"

#include <cassert>

#include "engine/TextExcerpt.h"

namespace engine {

namespace {

// The longest module name looked for: no search path can hold a file of a longer one.
constexpr std::size_t kLongestModuleName = 1024;

// The process-wide instance.
std::unique_ptr<ModuleRegistry>& instanceSlot() {
    static std::unique_ptr<ModuleRegistry> instance;
    return instance;
}

// Marks a name as loading for the lifetime of the guard.
class LoadingGuard {
public:
    LoadingGuard(std::set<std::string>& loading, const std::string& name)
        : loading_(loading), name_(name) {
        [[maybe_unused]] const bool inserted = loading_.insert(name_).second;
        assert(inserted && "a module that is loading is never loaded again");
    }
    ~LoadingGuard() {
        [[maybe_unused]] const std::size_t erased = loading_.erase(name_);
        assert(erased == 1 && "the loading set keeps a name until its loader ends");
    }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    std::set<std::string>& loading_;
    std::string name_;
};

// The not-found message: the head line, then one indented line per place looked.
std::string notFoundMessage(const std::string& name, const std::vector<std::string>& places) {
    std::string message = "module " + ModuleNotFound::notFoundText(name);
    for (const auto& place : places) {
        message += "\n\t" + place;
    }
    return message;
}

// The keys of a map, in its (sorted) order.
template <typename Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

SearchResult SearchResult::found(ModuleLoader loader) {
    return SearchResult{std::move(loader), {}};
}

SearchResult SearchResult::notFound(std::vector<std::string> placesLooked) {
    return SearchResult{nullptr, std::move(placesLooked)};
}

ModuleNotFound::ModuleNotFound(const std::string& name,
                               const std::vector<std::string>& placesLooked)
    : ModuleError(notFoundMessage(name, placesLooked)) {}

std::string ModuleNotFound::notFoundText(std::string_view name) {
    return "'" + nameExcerpt(name) + "' not found:";
}

ModuleRegistry* ModuleRegistry::getInstance() {
    auto& instance = instanceSlot();
    if (!instance) {
        instance.reset(new ModuleRegistry());
    }
    return instance.get();
}

void ModuleRegistry::destroyInstance() {
    assert((!instanceSlot() || instanceSlot()->loading_.empty()) &&
           "the registry is never destroyed from inside a loader");
    instanceSlot().reset();
}

ModuleValue ModuleRegistry::require(const std::string& name) {
    if (auto cached = loaded_.find(name); cached != loaded_.end()) {
        return cached->second;
    }
    if (loading_.contains(name)) {
        throw ModuleError("loop or previous error loading module '" + nameExcerpt(name) + "'");
    }
    const ModuleLoader loader = findLoader(name);
    ModuleValue value;
    {
        LoadingGuard guard(loading_, name);
        value = loader(name);
    }
    replaceLoaded(name, value);
    return value;
}

void ModuleRegistry::replaceLoaded(const std::string& name, ModuleValue value) {
    auto previous = loaded_.extract(name);
    loaded_.emplace(name, std::move(value));
}

ModuleLoader ModuleRegistry::findLoader(const std::string& name) const {
    if (auto preloaded = preload_.find(name); preloaded != preload_.end() && preloaded->second) {
        return preloaded->second;
    }
    if (name.size() > kLongestModuleName) {
        throw ModuleNotFound(name, {"a module name is at most " +
                                    std::to_string(kLongestModuleName) + " bytes long"});
    }
    std::vector<std::string> places{"no field preload['" + name + "']"};
    const auto searchers = searchers_;
    for (const auto& [id, searcher] : searchers) {
        SearchResult result = searcher(name);
        if (result.loader) {
            return std::move(result.loader);
        }
        places.insert(places.end(), result.placesLooked.begin(), result.placesLooked.end());
    }
    throw ModuleNotFound(name, places);
}

bool ModuleRegistry::isLoaded(const std::string& name) const {
    return loaded_.contains(name);
}

void ModuleRegistry::setLoaded(const std::string& name, ModuleValue value) {
    replaceLoaded(name, std::move(value));
}

bool ModuleRegistry::unload(const std::string& name) {
    auto dropped = loaded_.extract(name);
    return !dropped.empty();
}

void ModuleRegistry::clearLoaded() {
    // The modules are destroyed once the cache is empty, after this line.
    auto dropped = std::move(loaded_);
    loaded_.clear();
}

std::vector<std::string> ModuleRegistry::getLoadedNames() const {
    return keysOf(loaded_);
}

void ModuleRegistry::setPreload(const std::string& name, ModuleLoader loader) {
    preload_.insert_or_assign(name, std::move(loader));
}

bool ModuleRegistry::removePreload(const std::string& name) {
    return preload_.erase(name) > 0;
}

bool ModuleRegistry::hasPreload(const std::string& name) const {
    return preload_.contains(name);
}

std::vector<std::string> ModuleRegistry::getPreloadNames() const {
    return keysOf(preload_);
}

void ModuleRegistry::addSearcher(const std::string& id, ModuleSearcher searcher) {
    for (auto& [existingId, existing] : searchers_) {
        if (existingId == id) {
            existing = std::move(searcher);
            return;
        }
    }
    searchers_.emplace_back(id, std::move(searcher));
}

bool ModuleRegistry::removeSearcher(const std::string& id) {
    return std::erase_if(searchers_, [&](const auto& entry) { return entry.first == id; }) > 0;
}

std::optional<std::string> ModuleRegistry::modulePathFromName(std::string_view name) {
    if (name.empty() ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string path;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        const std::string_view component = name.substr(start, dot - start);
        if (component.empty() || component == "." || component == "..") {
            return std::nullopt;
        }
        path.append(component);
        if (dot == std::string_view::npos) {
            return path;
        }
        path.push_back('/');
        start = dot + 1;
    }
}

}  // namespace engine
