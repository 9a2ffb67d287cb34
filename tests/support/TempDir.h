// A unique temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    // Creates a fresh folder under the system's temporary folder (normally /tmp).
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as text, ending with "/", ready to be used as a search path.
    std::string folder() const;
    // Writes a file (creating its folders) at a path relative to the folder; its full path.
    std::string write(const std::string& relative, std::string_view content) const;
    // Creates a folder (and its parents) relative to the folder; its full path.
    std::string makeDirectory(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
