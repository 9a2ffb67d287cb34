// File utilities: search path list, cached name resolution, whole-file reads and writes.
// Every file system call uses the error_code forms, so a name no file can have is simply
// "not found" and nothing throws out of this file.
#include "engine/FileUtils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// The process-wide instance.
std::unique_ptr<FileUtils>& instanceSlot() {
    static std::unique_ptr<FileUtils> instance;
    return instance;
}

// True when the text can name a file at all: not empty and without NUL bytes.
bool isUsableName(const std::string& name) {
    return !name.empty() && name.find('\0') == std::string::npos;
}

// The folder text with a trailing "/"; the empty text stays empty (current directory).
std::string withTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

// True when the path names a regular file; a NUL byte would cut the path short, so such a
// path names nothing.
bool isRegularFile(const std::string& path) {
    if (!isUsableName(path)) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

// The value of an environment variable when it is set to an absolute path.
std::optional<std::string> absoluteFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

// The default writable folder: "playdock/" under the user's data directory.
std::string defaultWritablePath() {
    if (auto dataHome = absoluteFromEnvironment("XDG_DATA_HOME")) {
        return withTrailingSlash(*dataHome) + "playdock/";
    }
    if (auto home = absoluteFromEnvironment("HOME")) {
        return withTrailingSlash(*home) + ".local/share/playdock/";
    }
    std::error_code error;
    fs::path temporary = fs::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    return withTrailingSlash(temporary.string()) + "playdock/";
}

// Reads a whole regular file into a container of chars or bytes.
template <typename Container>
std::optional<Container> readWholeFile(const std::string& path) {
    if (!isRegularFile(path)) {
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    Container content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        return std::nullopt;
    }
    return content;
}

// Reads a regular file of at most maxBytes bytes, a block at a time, stopping one byte
// past the limit; nullopt when it cannot be read or is longer.
std::optional<std::string> readLimitedFile(const std::string& path, std::size_t maxBytes) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (!isRegularFile(path)) {
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    std::string content;
    while (stream && content.size() <= maxBytes) {
        const std::size_t start = content.size();
        const std::size_t wanted = maxBytes - start < kBlock ? maxBytes - start + 1 : kBlock;
        content.resize(start + wanted);
        stream.read(content.data() + start, static_cast<std::streamsize>(wanted));
        content.resize(start + static_cast<std::size_t>(stream.gcount()));
    }
    if (stream.bad() || content.size() > maxBytes) {
        return std::nullopt;
    }
    return content;
}

// True when something other than a regular file (a device, a pipe, a folder) is at the path:
// renaming a written file over it would replace it rather than write into it.
bool holdsSpecialFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

// Writes bytes to a sibling file, then renames it over the target, so a failed write never
// leaves a half-written file behind. A target that is not a regular file is refused.
bool writeWholeFile(const char* data, std::size_t size, const std::string& path) {
    if (!isUsableName(path) || holdsSpecialFile(path)) {
        return false;
    }
    const std::string partial = path + ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        if (!stream) {
            return false;
        }
        stream.write(data, static_cast<std::streamsize>(size));
        stream.close();
        if (!stream) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return false;
    }
    return true;
}

}  // namespace

FileUtils* FileUtils::getInstance() {
    auto& instance = instanceSlot();
    if (!instance) {
        instance.reset(new FileUtils());
    }
    return instance.get();
}

void FileUtils::destroyInstance() {
    instanceSlot().reset();
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) {
        std::string folder = withTrailingSlash(path);
        if (std::find(searchPaths_.begin(), searchPaths_.end(), folder) == searchPaths_.end()) {
            searchPaths_.push_back(std::move(folder));
        }
    }
    purgeCachedEntries();
}

void FileUtils::addSearchPathAtFront(const std::string& path) {
    std::string folder = withTrailingSlash(path);
    std::erase(searchPaths_, folder);
    searchPaths_.insert(searchPaths_.begin(), std::move(folder));
    purgeCachedEntries();
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return searchPaths_;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (!isUsableName(filename)) {
        return {};
    }
    if (filename.front() == '/') {
        return isRegularFile(filename) ? filename : std::string();
    }
    if (auto cached = fullPathCache_.find(filename); cached != fullPathCache_.end()) {
        if (isRegularFile(cached->second)) {
            return cached->second;
        }
        fullPathCache_.erase(cached);
    }
    for (const auto& folder : searchPaths_) {
        std::string candidate = folder + filename;
        if (isRegularFile(candidate)) {
            fullPathCache_.emplace(filename, candidate);
            return candidate;
        }
    }
    return {};
}

void FileUtils::purgeCachedEntries() {
    fullPathCache_.clear();
}

bool FileUtils::isFileExist(const std::string& filename) {
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (!isUsableName(path)) {
        return false;
    }
    std::error_code error;
    return fs::is_directory(fs::path(path), error);
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& filename) {
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return std::nullopt;
    }
    return readWholeFile<std::string>(path);
}

std::optional<std::string> FileUtils::getStringFromFile(const std::string& filename,
                                                        std::size_t maxBytes) {
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return std::nullopt;
    }
    return readLimitedFile(path, maxBytes);
}

std::optional<std::uintmax_t> FileUtils::getFileSize(const std::string& filename) {
    const std::string path = fullPathForFilename(filename);
    std::error_code error;
    const std::uintmax_t size = path.empty() ? 0 : fs::file_size(path, error);
    if (path.empty() || error) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::vector<std::uint8_t>> FileUtils::getDataFromFile(const std::string& filename) {
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return std::nullopt;
    }
    return readWholeFile<std::vector<std::uint8_t>>(path);
}

std::string FileUtils::getWritablePath() const {
    return writablePath_.empty() ? defaultWritablePath() : writablePath_;
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = path.find('\0') == std::string::npos ? withTrailingSlash(path) : std::string();
}

bool FileUtils::createDirectory(const std::string& path) const {
    if (!isUsableName(path)) {
        return false;
    }
    std::error_code error;
    fs::create_directories(fs::path(path), error);
    return isDirectoryExist(path);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) const {
    return writeWholeFile(text.data(), text.size(), path);
}

bool FileUtils::writeDataToFile(const std::vector<std::uint8_t>& data,
                                const std::string& path) const {
    return writeWholeFile(reinterpret_cast<const char*>(data.data()), data.size(), path);
}

}  // namespace engine
