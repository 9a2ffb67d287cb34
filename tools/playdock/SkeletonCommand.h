// `playdock skeleton`: loads skeleton data (JSON or binary) with its atlas, poses it from
// the setup pose or from animations played up to a time, and prints its bones, slots,
// events, animations and skins as JSON (`info`) or draws the pose into a PNG (`render`),
// for authors checking an export.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace playdock_runner {

// What the options of `skeleton info` and `skeleton render` say.
struct SkeletonOptions {
    bool render = false;
    std::filesystem::path file;
    std::filesystem::path atlas;
    std::optional<std::string> skin;
    std::vector<std::string> animations;
    std::optional<float> time;
    int width = 800, height = 600;
    std::optional<std::pair<float, float>> at;
    float scale = 1;
    std::optional<std::filesystem::path> out;
};

// Applies one option ("--skin", "--animation", "--time", and for render "--size", "--at",
// "--scale") with its value; false, with the reason in `error`, when the value does not fit.
bool applySkeletonOption(SkeletonOptions& options, const std::string& name,
                         const std::string& value, std::string& error);

// Runs `skeleton info FILE ATLAS [options]` or `skeleton render FILE ATLAS [options]
// --out SHOT.png`; the exit status.
int runSkeletonCommand(const SkeletonOptions& options);

}  // namespace playdock_runner
