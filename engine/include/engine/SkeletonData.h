// Skeleton data for skeletal-animation nodes, as exported by the usual skeletal
// animation editor: JSON data (editor versions 3 and 4) or binary data (versions 3.8,
// 4.0, 4.1 and 4.2), read into a skeleton model, with the text atlas whose regions its
// region and mesh attachments show. Every attachment that is drawn must find its region
// in the atlas (each frame of an image sequence its own).
// Loading fails (nullptr, a log line and, when asked for, the reason) on any bad input.
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonModel.h"

namespace engine {

class PLAYDOCK_API SkeletonData {
public:
    // Loads JSON skeleton data and its atlas (names go through the media path resolver);
    // nullptr when either is missing or malformed, with the reason in *error when given.
    static std::shared_ptr<SkeletonData> createWithJsonFile(const std::string& jsonPath,
                                                            const std::string& atlasPath,
                                                            float scale = 1,
                                                            std::string* error = nullptr);
    // Loads binary skeleton data and its atlas; nullptr when either is missing or malformed.
    static std::shared_ptr<SkeletonData> createWithBinaryFile(const std::string& skelPath,
                                                              const std::string& atlasPath,
                                                              float scale = 1,
                                                              std::string* error = nullptr);
    // The same from data already in memory; the atlas is still read from its file.
    static std::shared_ptr<SkeletonData> createWithJsonData(std::string_view json,
                                                            const std::string& atlasPath,
                                                            float scale = 1,
                                                            std::string* error = nullptr);
    static std::shared_ptr<SkeletonData> createWithBinaryData(std::span<const std::uint8_t> bytes,
                                                              const std::string& atlasPath,
                                                              float scale = 1,
                                                              std::string* error = nullptr);

    bool isBinary() const { return binary_; }
    // The editor version and the data hash from the header ("" when not given).
    const std::string& getVersion() const { return model_->version; }
    const std::string& getHash() const { return model_->hash; }
    float getScale() const { return scale_; }

    // Names in the order the data lists them (skins: the default skin first).
    std::vector<std::string> getBoneNames() const;
    std::vector<std::string> getSlotNames() const;
    std::vector<std::string> getSkinNames() const;
    std::vector<std::string> getAnimationNames() const;
    bool hasSkin(std::string_view name) const;
    bool hasAnimation(std::string_view name) const;
    // The time of an animation's last key, in seconds; nullopt for an unknown name.
    std::optional<float> getAnimationDuration(std::string_view name) const;

    const std::shared_ptr<const skeleton::SkeletonModel>& getModel() const { return model_; }
    const skeleton::Atlas& getAtlas() const { return *atlas_; }
    // The atlas region an attachment (by index in the model) shows; nullptr for
    // attachments that are not drawn.
    const skeleton::AtlasRegion* getRegion(int attachment) const;
    // The region of a frame of an attachment's image sequence (the last for a later
    // frame); the attachment's own region for a frame of -1 or one without a sequence.
    const skeleton::AtlasRegion* getRegion(int attachment, int frame) const;

    // The atlas file's full path and the page image names it lists.
    const std::string& getAtlasPath() const { return atlas_->getPath(); }
    std::vector<std::string> getAtlasPages() const;

private:
    SkeletonData() = default;

    // Finishes a load: binds the model's attachments to the atlas regions; nullptr (with
    // the reason) when a region is missing.
    static std::shared_ptr<SkeletonData> bind(std::shared_ptr<skeleton::SkeletonModel> model,
                                              const std::string& atlasPath, float scale,
                                              bool binary, std::string& error);

    bool binary_ = false;
    float scale_ = 1;
    std::shared_ptr<const skeleton::SkeletonModel> model_;
    std::shared_ptr<skeleton::Atlas> atlas_;
    std::vector<const skeleton::AtlasRegion*> regions_;
    // Per attachment, the regions of its image sequence's frames (empty without one).
    std::vector<std::vector<const skeleton::AtlasRegion*>> sequenceRegions_;
};

}  // namespace engine
