// How the media loaders (textures, atlases, fonts, skeleton data) turn a resource name
// into a full path. One resolver serves them all; by default a name is used as given.
// The application points it at the file utilities' search-path lookup at start-up.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Maps a resource name to a full path; an empty result means "not found".
using PathResolver = std::function<std::string(const std::string&)>;

// Installs the resolver used by every media loader; an empty function restores identity.
void setMediaPathResolver(PathResolver resolver);
// Resolves a resource name through the installed resolver.
std::string resolveMediaPath(const std::string& name);

}  // namespace engine
