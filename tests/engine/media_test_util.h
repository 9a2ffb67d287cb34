// Helpers shared by the media tests: a scratch folder per test, small image makers and a
// measure of the memory a call touches.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

#include "engine/Geometry.h"
#include "engine/Image.h"

namespace media_test {

// A fresh, empty folder for one test, removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() / "playdock-media-tests" /
                (std::string(info->test_suite_name()) + "." + info->name() + "." +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }

    // The full path of a file in the folder.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes a file in the folder and returns its full path.
    std::string write(const std::string& name, const std::string& contents) const {
        std::ofstream(file(name), std::ios::binary) << contents;
        return file(name);
    }

private:
    std::filesystem::path path_;
};

// The whole contents of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An image whose every pixel has its own colour: (x * 16 + 8, y * 16 + 8, 200, 255).
inline engine::Image patternImage(int width, int height) {
    engine::Image image;
    image.initWithSize(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(x * 16 + 8),
                            static_cast<std::uint8_t>(y * 16 + 8), 200, 255});
        }
    }
    return image;
}

// An image of one colour.
inline engine::Image solidImage(int width, int height, engine::Color4B color) {
    engine::Image image;
    image.initWithSize(width, height, color);
    return image;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":")) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

// How far the resident memory peaks above its level before the call, in KiB; the peak is
// reset first, so earlier work does not hide it.
inline long peakGrowthKiB(const std::function<void()>& call) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS");
    call();
    return statusKiB("VmHWM") - before;
}

}  // namespace media_test
