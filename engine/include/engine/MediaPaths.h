// How the media loaders (textures, atlases, fonts, skeleton data) turn a resource name
// into a full path. One resolver serves them all; by default names go through the file
// utilities' search paths, and an absolute name that does not resolve stays as given.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <string>

namespace engine {

// Maps a resource name to a full path; an empty result means "not found".
using PathResolver = std::function<std::string(const std::string&)>;

// Installs the resolver used by every media loader; an empty function restores the default.
PLAYDOCK_API void setMediaPathResolver(PathResolver resolver);
// Resolves a resource name through the installed resolver.
PLAYDOCK_API std::string resolveMediaPath(const std::string& name);

}  // namespace engine
