// The JSON description searcher and the typed loading of description modules.
#include "scene/SceneDescription.h"

#include "base/Error.h"
#include "engine/FileUtils.h"

namespace playdock {

namespace {

constexpr const char* kSearcherId = "playdock.scene-descriptions";
constexpr const char* kExtension = ".json";

// The searcher: the name's relative path with ".json", resolved through the search paths.
engine::SearchResult searchDescriptions(const std::string& name) {
    const std::optional<std::string> relative = engine::ModuleRegistry::modulePathFromName(name);
    if (!relative) {
        return engine::SearchResult::notFound({"no scene description can be named '" + name + "'"});
    }
    const std::string file = *relative + kExtension;
    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    const std::string path = fileUtils->fullPathForFilename(file);
    if (path.empty()) {
        std::vector<std::string> places;
        for (const std::string& folder : fileUtils->getSearchPaths()) {
            places.push_back("no file '" + folder + file + "'");
        }
        return engine::SearchResult::notFound(std::move(places));
    }
    return engine::SearchResult::found([path](const std::string& moduleName) {
        const std::optional<std::string> text =
            engine::FileUtils::getInstance()->getStringFromFile(path);
        if (!text) {
            throw Error("scene description '" + moduleName + "': cannot read '" + path + "'");
        }
        return engine::ModuleValue(parseSceneDescription(moduleName, *text));
    });
}

}  // namespace

void installSceneDescriptionSearcher() {
    engine::ModuleRegistry::getInstance()->addSearcher(kSearcherId, searchDescriptions);
}

engine::ModuleLoader sceneDescriptionLoader(Value records) {
    auto shared = std::make_shared<const Value>(std::move(records));
    return [shared](const std::string&) { return engine::ModuleValue(SceneDescription(shared)); };
}

SceneDescription parseSceneDescription(const std::string& moduleName, std::string_view text) {
    Value records;
    try {
        records = readJson(text);
    } catch (const std::exception& failure) {
        throw Error("scene description '" + moduleName + "': malformed JSON: " + failure.what());
    }
    if (!records.is_array()) {
        throw Error("scene description '" + moduleName + "': the text is no array of records");
    }
    return std::make_shared<const Value>(std::move(records));
}

SceneDescription requireSceneDescription(const std::string& moduleName) {
    installSceneDescriptionSearcher();
    const engine::ModuleValue module = engine::ModuleRegistry::getInstance()->require(moduleName);
    const SceneDescription* description = std::any_cast<SceneDescription>(&module);
    if (description == nullptr || !*description || !(*description)->is_array()) {
        throw Error("scene description '" + moduleName + "': the module holds no description");
    }
    return *description;
}

}  // namespace playdock
