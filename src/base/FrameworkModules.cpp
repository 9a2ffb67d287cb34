// The framework's table of module loaders and its searcher.
#include "base/internal/FrameworkModules.h"

#include <map>
#include <utility>

namespace playdock {

namespace {

// The framework's loaders by module name, made at the first use and kept to the end.
std::map<std::string, engine::ModuleLoader, std::less<>>& frameworkModules() {
    static std::map<std::string, engine::ModuleLoader, std::less<>> modules;
    return modules;
}

// The framework searcher: the framework's loader of the name. It adds no line to a
// not-found message: those list only the places a game's module could be.
engine::SearchResult searchFrameworkModules(const std::string& name) {
    const auto& modules = frameworkModules();
    if (auto found = modules.find(name); found != modules.end()) {
        return engine::SearchResult::found(found->second);
    }
    return engine::SearchResult::notFound({});
}

}  // namespace

void addFrameworkModule(const std::string& name, engine::ModuleLoader loader) {
    frameworkModules().insert_or_assign(name, std::move(loader));
}

void installFrameworkSearcher() {
    engine::ModuleRegistry::getInstance()->addSearcher(kFrameworkSearcherId,
                                                       searchFrameworkModules);
}

void requireModule(const char* name) {
    installFrameworkSearcher();
    engine::ModuleRegistry::getInstance()->require(name);
}

}  // namespace playdock
