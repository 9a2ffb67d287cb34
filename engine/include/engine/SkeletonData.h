// Skeleton data for skeletal-animation nodes, as exported by the usual skeletal
// animation editor: JSON data (with "skeleton", "bones", "slots", "skins" in object or
// array form, and "animations") is read for its names and kept whole; binary data has
// its header (hash and version strings, in the 3.x and the 4.x layouts) checked and is
// kept as bytes. The atlas file that goes with it must exist and be readable; its page
// image names are listed. Name lookups never fail loudly: unknown names are just false.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SkeletonData {
public:
    // Loads JSON skeleton data and checks its atlas (names go through the media path
    // resolver); nullptr when either is missing or malformed.
    static std::shared_ptr<SkeletonData> createWithJsonFile(const std::string& jsonPath,
                                                            const std::string& atlasPath,
                                                            float scale = 1);
    // Loads binary skeleton data and checks its atlas; nullptr when either is missing or
    // the header is not readable.
    static std::shared_ptr<SkeletonData> createWithBinaryFile(const std::string& skelPath,
                                                              const std::string& atlasPath,
                                                              float scale = 1);
    // The same from data already in memory; the atlas path is still checked.
    static std::shared_ptr<SkeletonData> createWithJsonData(std::string_view json,
                                                            const std::string& atlasPath,
                                                            float scale = 1);
    static std::shared_ptr<SkeletonData> createWithBinaryData(std::span<const std::uint8_t> bytes,
                                                              const std::string& atlasPath,
                                                              float scale = 1);

    bool isBinary() const { return binary_; }
    // The editor version and the data hash from the header ("" when not given).
    const std::string& getVersion() const { return version_; }
    const std::string& getHash() const { return hash_; }
    float getScale() const { return scale_; }

    // Names in the order the data lists them (JSON data only; empty for binary data).
    const std::vector<std::string>& getBoneNames() const { return boneNames_; }
    const std::vector<std::string>& getSlotNames() const { return slotNames_; }
    const std::vector<std::string>& getSkinNames() const { return skinNames_; }
    const std::vector<std::string>& getAnimationNames() const { return animationNames_; }
    bool hasSkin(std::string_view name) const;
    bool hasAnimation(std::string_view name) const;
    // The time of an animation's last key, in seconds; nullopt for an unknown name.
    std::optional<float> getAnimationDuration(std::string_view name) const;

    // The whole JSON document (null for binary data) and the binary bytes (empty for JSON).
    const nlohmann::json& getJson() const { return json_; }
    const std::vector<std::uint8_t>& getBinaryData() const { return bytes_; }

    // The atlas file's full path and the page image names it lists.
    const std::string& getAtlasPath() const { return atlasPath_; }
    const std::vector<std::string>& getAtlasPages() const { return atlasPages_; }

private:
    SkeletonData() = default;

    // Reads the names of JSON data and keeps the document.
    bool readJson(std::string_view text);
    // Checks the header of binary data and keeps the bytes.
    bool readBinaryHeader(std::span<const std::uint8_t> bytes);
    // Checks that the atlas is readable and lists its pages.
    bool readAtlas(const std::string& atlasPath);

    bool binary_ = false;
    std::string version_;
    std::string hash_;
    float scale_ = 1;
    std::vector<std::string> boneNames_;
    std::vector<std::string> slotNames_;
    std::vector<std::string> skinNames_;
    std::vector<std::string> animationNames_;
    std::vector<float> animationDurations_;
    nlohmann::json json_;
    std::vector<std::uint8_t> bytes_;
    std::string atlasPath_;
    std::vector<std::string> atlasPages_;
};

}  // namespace engine
