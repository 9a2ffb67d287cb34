// The media loaders' shared path resolver.
#include "engine/MediaPaths.h"

#include <utility>

namespace engine {

namespace {

// The resolver installed last (empty for identity).
PathResolver& installedResolver() {
    static PathResolver resolver;
    return resolver;
}

}  // namespace

void setMediaPathResolver(PathResolver resolver) {
    installedResolver() = std::move(resolver);
}

std::string resolveMediaPath(const std::string& name) {
    const PathResolver& resolver = installedResolver();
    return resolver ? resolver(name) : name;
}

}  // namespace engine
