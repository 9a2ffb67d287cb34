// Helpers shared by the skeleton tests: the hand-made arm skeleton of tests/data/skeleton
// copied into a test's search folder, in each of its forms, and pose read-back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "TempDir.h"
#include "engine/SkeletonData.h"
#include "media_test_util.h"

namespace skeleton_test {

// The arm's data forms: older JSON layout, newer JSON layout, and binary data of the
// 3.8, 4.0, 4.1 and 4.2 layouts.
struct ArmForm {
    const char* name;
    const char* skeleton;
    const char* atlas;
    bool binary;
};

inline constexpr ArmForm kArmForms[] = {
    {"older JSON", "arm-v3.json", "arm.atlas", false},
    {"newer JSON", "arm-v4.json", "arm-v4.atlas", false},
    {"binary", "arm.skel", "arm.atlas", true},
    {"4.0 binary", "arm-v4.skel", "arm-v4.atlas", true},
    {"4.1 binary", "arm-v41.skel", "arm-v4.atlas", true},
    {"4.2 binary", "arm-v42.skel", "arm-v4.atlas", true},
};

// The full path of a file of the shipped skeleton test data.
inline std::string dataFile(const std::string& name) {
    return std::string(PLAYDOCK_TEST_DATA_DIR) + "/skeleton/" + name;
}

// Copies every file of the skeleton test data into a folder.
inline void copyArmData(const testsupport::TempDir& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(dataFile(""))) {
        folder.write(entry.path().filename().string(), media_test::readFile(entry.path().string()));
    }
}

// Loads one form of the arm from names resolved through the search paths.
inline std::shared_ptr<engine::SkeletonData> loadArm(const ArmForm& form) {
    return form.binary ? engine::SkeletonData::createWithBinaryFile(form.skeleton, form.atlas)
                       : engine::SkeletonData::createWithJsonFile(form.skeleton, form.atlas);
}

// A bone's world rotation in degrees, from its world transform.
template <class Bone>
float worldRotation(const Bone& bone) {
    return std::atan2(bone.c, bone.a) * 180 / std::numbers::pi_v<float>;
}

// The difference of two angles in degrees, brought into [-180, 180).
inline float angleDifference(float first, float second) {
    const float difference = first - second;
    return difference - 360 * std::floor((difference + 180) / 360);
}

}  // namespace skeleton_test
