// The temporary folder of a test.
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "playdock-test-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the six X in place, so it needs a writable buffer,
    // and pattern holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    fs::remove_all(path_, ignored);
}

std::string TempDir::folder() const {
    return path_.string() + "/";
}

std::string TempDir::write(const std::string& relative, std::string_view content) const {
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A file that could not be opened also leaves the stream in a failed state, so this one check
    // covers opening as well.
    if (!stream) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file.string();
}

std::string TempDir::makeDirectory(const std::string& relative) const {
    const fs::path directory = path_ / relative;
    fs::create_directories(directory);
    return directory.string();
}

}  // namespace testsupport
