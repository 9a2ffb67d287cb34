// The JSON description searcher and the typed loading of description modules. A
// description file of more than 16 MiB is refused before it is read.
#include "scene/SceneDescription.h"

#include <cstdint>
#include <string>

#include "base/Error.h"
#include "engine/FileUtils.h"
#include "engine/TextExcerpt.h"

namespace playdock {

namespace {

// requireSceneDescription() registers the searcher on each call, always under this one id.
constexpr const char* kSearcherId = "playdock.scene-descriptions";
constexpr const char* kExtension = ".json";
// The largest description file read: editor exports stay far below it.
constexpr std::uintmax_t kLongestDescription = std::uintmax_t{16} << 20;

// The searcher: the name's relative path with ".json", resolved through the search paths.
engine::SearchResult searchDescriptions(const std::string& name) {
    // A name that yields no relative path ends the search here, before any file is looked up.
    const std::optional<std::string> relative = engine::ModuleRegistry::modulePathFromName(name);
    if (!relative) {
        return engine::SearchResult::notFound(
            {"no scene description can be named '" + engine::nameExcerpt(name) + "'"});
    }
    const std::string file = *relative + kExtension;
    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    const std::string path = fileUtils->fullPathForFilename(file);
    if (path.empty()) {
        // On a miss the result lists one place tried per search path. Folder and file are joined
        // as they are, so folder "res/" and file "a/b.json" give "no file 'res/a/b.json'".
        std::vector<std::string> places;
        for (const std::string& folder : fileUtils->getSearchPaths()) {
            places.push_back("no file '" + folder + file + "'");
        }
        return engine::SearchResult::notFound(std::move(places));
    }
    // Finding and loading are separate: the file is read and parsed only when this loader runs,
    // and its errors are raised then. The path is captured by value because the local variable is
    // gone by that time.
    return engine::SearchResult::found([path](const std::string& moduleName) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::optional<std::uintmax_t> size = files->getFileSize(path);
        // A file of exactly 16777216 bytes still passes. When the size cannot be told, loading
        // goes on, and the same limit is handed to the read below.
        if (size && *size > kLongestDescription) {
            throw Error("scene description '" + moduleName + "': '" + path + "' holds " +
                        std::to_string(*size) + " bytes, more than the " +
                        std::to_string(kLongestDescription >> 20) +
                        " MiB a scene description may have");
        }
        const std::optional<std::string> text = files->getStringFromFile(path, kLongestDescription);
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

// The records are moved into one shared, constant value, so each run of the loader hands out the
// same records without copying them. Whether they form a list is checked later, in
// requireSceneDescription().
engine::ModuleLoader sceneDescriptionLoader(Value records) {
    auto shared = std::make_shared<const Value>(std::move(records));
    return [shared](const std::string&) { return engine::ModuleValue(SceneDescription(shared)); };
}

SceneDescription parseSceneDescription(const std::string& moduleName, std::string_view text) {
    Value records;
    try {
        // Parser exceptions are turned into Error so that the text names the module.
        records = readJson(text);
    } catch (const std::exception& failure) {
        throw Error("scene description '" + moduleName + "': malformed JSON: " + failure.what());
    }
    // An empty array passes; any other kind of JSON value is refused, since records are addressed
    // by their position.
    if (!records.is_array()) {
        throw Error("scene description '" + moduleName + "': the text is no array of records");
    }
    return std::make_shared<const Value>(std::move(records));
}

SceneDescription requireSceneDescription(const std::string& moduleName) {
    installSceneDescriptionSearcher();
    const engine::ModuleValue module = engine::ModuleRegistry::getInstance()->require(moduleName);
    // The pointer form of any_cast gives nullptr for a module of another type instead of throwing.
    // The test below then goes from type to null pointer to array, each step making the next one
    // possible.
    const SceneDescription* description = std::any_cast<SceneDescription>(&module);
    if (description == nullptr || !*description || !(*description)->is_array()) {
        throw Error("scene description '" + moduleName + "': the module holds no description");
    }
    // The copy shares ownership of the records, so they stay alive after the local module value is
    // gone.
    return *description;
}

}  // namespace playdock
