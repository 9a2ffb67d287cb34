// File access for the engine and the framework: the resource search path list, the
// resolution of relative names through it (with a cache), whole-file reads and writes,
// and the writable folder. One instance per process, reached through getInstance().
// A search path entry is a folder text used as a prefix: each one ends with "/", except
// the empty entry, which stands for the current directory (names resolve as given).
// Names that no file can have (empty, holding a NUL byte, too long) are simply not found.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class PLAYDOCK_API FileUtils {
public:
    // The process-wide instance, created at the first call.
    static FileUtils* getInstance();
    // Drops the instance (tests); the next getInstance() builds a fresh one.
    static void destroyInstance();

    // Replaces the whole search path list. Each folder is stored ending with "/"; a folder
    // listed twice keeps its first place. Forgets the cached resolutions.
    void setSearchPaths(const std::vector<std::string>& paths);
    // Puts one folder at the front of the list, so it is searched first; a folder already
    // listed moves to the front. Forgets the cached resolutions.
    void addSearchPathAtFront(const std::string& path);
    // The list, first searched first.
    const std::vector<std::string>& getSearchPaths() const;

    // Resolves a relative name to the first search path entry that holds it as a regular
    // file (entry followed by the name); an absolute path that names a regular file is
    // returned unchanged. Empty when nothing is found. Found resolutions are cached and
    // kept while their file exists, so a file that appears in an earlier entry is only
    // seen after purgeCachedEntries().
    std::string fullPathForFilename(const std::string& filename);
    // Forgets every cached resolution.
    void purgeCachedEntries();

    // True when the name resolves to an existing regular file.
    bool isFileExist(const std::string& filename);
    // True when the path names an existing directory.
    bool isDirectoryExist(const std::string& path) const;

    // The whole file as text; nullopt when it cannot be found or read.
    std::optional<std::string> getStringFromFile(const std::string& filename);
    // The whole file as text when it holds at most maxBytes bytes; nullopt when it cannot
    // be found or read, or is longer (no more than maxBytes + 1 bytes are read, even from a
    // file that grows meanwhile).
    std::optional<std::string> getStringFromFile(const std::string& filename, std::size_t maxBytes);
    // The size in bytes of the regular file a name resolves to; nullopt when none is found.
    std::optional<std::uintmax_t> getFileSize(const std::string& filename);
    // The whole file as bytes; nullopt when it cannot be found or read.
    std::optional<std::vector<std::uint8_t>> getDataFromFile(const std::string& filename);

    // The folder where the engine may write, ending with "/". Defaults to "playdock/" under
    // the user's data directory ($XDG_DATA_HOME, else $HOME/.local/share, else the system's
    // temporary folder). The folder may not exist yet: createDirectory() makes it.
    std::string getWritablePath() const;
    // Overrides the writable folder (hosts and tests); an empty text restores the default.
    void setWritablePath(const std::string& path);

    // Creates a directory and its missing parents; true when it exists afterwards.
    bool createDirectory(const std::string& path) const;
    // Writes text or bytes to a path (used as given, not searched), replacing the file; the
    // folder must exist. True when every byte was written. The bytes go to a file beside
    // the path that is then renamed over it, so a failed write (a full disk) leaves the
    // earlier file and no partial one; a path that holds something other than a regular
    // file (a device, a pipe, a folder) is refused.
    bool writeStringToFile(const std::string& text, const std::string& path) const;
    bool writeDataToFile(const std::vector<std::uint8_t>& data, const std::string& path) const;

private:
    FileUtils() = default;

    std::vector<std::string> searchPaths_;
    std::unordered_map<std::string, std::string> fullPathCache_;
    std::string writablePath_;
};

}  // namespace engine
