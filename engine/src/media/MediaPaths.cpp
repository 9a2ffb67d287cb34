// The media loaders' shared path resolver.
#include "engine/MediaPaths.h"

#include <filesystem>
#include <utility>

#include "engine/FileUtils.h"

namespace engine {

namespace {

// The resolver installed last (empty for identity).
PathResolver& installedResolver() {
    static PathResolver resolver;
    return resolver;
}

// The default: through the file utilities' search paths; an absolute name that does not
// resolve stays as given, so what was loaded from it stays reachable by that name.
std::string searchPathResolution(const std::string& name) {
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(name);
    if (fullPath.empty() && std::filesystem::path(name).is_absolute()) {
        return name;
    }
    return fullPath;
}

}  // namespace

void setMediaPathResolver(PathResolver resolver) {
    installedResolver() = std::move(resolver);
}

std::string resolveMediaPath(const std::string& name) {
    const PathResolver& resolver = installedResolver();
    return resolver ? resolver(name) : searchPathResolution(name);
}

}  // namespace engine
