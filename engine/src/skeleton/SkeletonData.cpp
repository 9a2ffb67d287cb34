// Skeleton data: reading JSON or binary data into a model, loading its atlas, and
// binding the drawn attachments to their atlas regions.
#include "engine/SkeletonData.h"

#include <algorithm>

#include "base/EngineLog.h"
#include "engine/MediaPaths.h"
#include "engine/skeleton/SkeletonReader.h"
#include "media/FileReading.h"

namespace engine {

namespace {

// Turns skeleton text or bytes into one shared object holding the parsed model, its atlas and the
// regions each attachment draws. The file entry points read the whole file under this 64 MiB limit
// and hand over to the data entry points, which parse and then call bind. bind loads the atlas and
// fills two tables that run parallel to the model's attachments, and the getRegion overloads later
// read them. A failure at any stage gives a null pointer, with the reason logged and passed back
// through the optional error argument.
constexpr std::size_t kMaxSkeletonFileSize = std::size_t{64} << 20;

// The names of a list of named items.
template <class Item>
std::vector<std::string> namesOf(const std::vector<Item>& items) {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const Item& item : items) {
        names.push_back(item.name);
    }
    return names;
}

// Reports a failed load: a log line, and the reason to the caller when asked.
std::shared_ptr<SkeletonData> failed(const std::string& what, const std::string& reason,
                                     std::string* error) {
    detail::warn("SkeletonData: " + what + ": " + reason);
    if (error != nullptr) {
        *error = reason;
    }
    return nullptr;
}

// Sets what a region attachment keeps of its image from the region's stripping.
void keepRegionPart(skeleton::Attachment& attachment, const skeleton::AtlasRegion& region) {
    // Without an original size there is nothing to divide by, so the attachment keeps the
    // fractions it already had.
    if (region.originalWidth <= 0 || region.originalHeight <= 0) {
        return;
    }
    const float width = static_cast<float>(region.originalWidth);
    const float height = static_cast<float>(region.originalHeight);
    // Each edge becomes a fraction of the unstripped image: an original of 100 by 50 with offset
    // 10, 5 and a stripped size of 80 by 40 keeps 0.1 to 0.9 both across and upwards.
    attachment.keptLeft = static_cast<float>(region.offsetX) / width;
    attachment.keptBottom = static_cast<float>(region.offsetY) / height;
    attachment.keptRight = static_cast<float>(region.offsetX + region.width) / width;
    attachment.keptTop = static_cast<float>(region.offsetY + region.height) / height;
}

}  // namespace

std::shared_ptr<SkeletonData> SkeletonData::createWithJsonFile(const std::string& jsonPath,
                                                               const std::string& atlasPath,
                                                               float scale, std::string* error) {
    std::string reason;
    const auto text =
        media::readWholeFile(resolveMediaPath(jsonPath), kMaxSkeletonFileSize, &reason);
    if (!text) {
        return failed(jsonPath, reason, error);
    }
    // From here on a failure is reported under "JSON data" rather than the path, since the data
    // overload does its own reporting.
    return createWithJsonData(*text, atlasPath, scale, error);
}

std::shared_ptr<SkeletonData> SkeletonData::createWithBinaryFile(const std::string& skelPath,
                                                                 const std::string& atlasPath,
                                                                 float scale, std::string* error) {
    std::string reason;
    const auto bytes =
        media::readWholeFile(resolveMediaPath(skelPath), kMaxSkeletonFileSize, &reason);
    if (!bytes) {
        return failed(skelPath, reason, error);
    }
    // The bytes are viewed in place, not copied; the buffer is a local here and so outlives the
    // call.
    return createWithBinaryData(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), atlasPath,
        scale, error);
}

std::shared_ptr<SkeletonData> SkeletonData::createWithJsonData(std::string_view json,
                                                               const std::string& atlasPath,
                                                               float scale, std::string* error) {
    skeleton::ReadResult result = skeleton::readJsonSkeleton(json, scale);
    if (!result.model) {
        return failed("JSON data", result.error, error);
    }
    std::string reason;
    // bind itself logs nothing, so its null result has to pass through failed to reach the log and
    // the caller.
    auto data = bind(std::move(result.model), atlasPath, scale, false, reason);
    return data ? data : failed("JSON data", reason, error);
}

std::shared_ptr<SkeletonData> SkeletonData::createWithBinaryData(
    std::span<const std::uint8_t> bytes, const std::string& atlasPath, float scale,
    std::string* error) {
    skeleton::ReadResult result = skeleton::readBinarySkeleton(bytes, scale);
    if (!result.model) {
        return failed("binary data", result.error, error);
    }
    std::string reason;
    auto data = bind(std::move(result.model), atlasPath, scale, true, reason);
    return data ? data : failed("binary data", reason, error);
}

namespace {

// Finds the region of an attachment, or of each frame of its image sequence (into
// `frames`); false with the reason when the atlas lacks one.
bool findRegions(const skeleton::Atlas& atlas, const skeleton::Attachment& attachment,
                 std::vector<const skeleton::AtlasRegion*>& frames, std::string& error) {
    const int count = attachment.sequence.count;
    // Taking at least one turn makes a plain attachment, whose count is 0, look up its bare path
    // once. That turn only checks that the region exists and leaves frames empty, which getRegion
    // later reads as having no sequence.
    for (int frame = 0; frame < std::max(count, 1); ++frame) {
        const std::string name =
            count > 0 ? skeleton::sequenceRegionName(attachment.path, attachment.sequence, frame)
                      : attachment.path;
        const skeleton::AtlasRegion* region = atlas.findRegion(name);
        if (region == nullptr) {
            error =
                "attachment \"" + attachment.name + "\": the atlas has no region \"" + name + "\"";
            return false;
        }
        if (count > 0) {
            frames.push_back(region);
        }
    }
    return true;
}

}  // namespace

// Resolves the drawn attachments up front, so one missing region fails the whole load instead of
// surfacing while drawing.
std::shared_ptr<SkeletonData> SkeletonData::bind(std::shared_ptr<skeleton::SkeletonModel> model,
                                                 const std::string& atlasPath, float scale,
                                                 bool binary, std::string& error) {
    auto atlas = skeleton::Atlas::load(atlasPath, error);
    if (!atlas) {
        return nullptr;
    }
    std::shared_ptr<SkeletonData> data(new SkeletonData());
    // Both tables get one entry per attachment, so an attachment's index in the model is also its
    // index here; null and an empty list mark those that are not drawn.
    data->regions_.assign(model->attachments.size(), nullptr);
    data->sequenceRegions_.assign(model->attachments.size(), {});
    for (std::size_t i = 0; i < model->attachments.size(); ++i) {
        skeleton::Attachment& attachment = model->attachments[i];
        if (attachment.type != skeleton::AttachmentType::Region &&
            attachment.type != skeleton::AttachmentType::Mesh) {
            continue;
        }
        if (!findRegions(*atlas, attachment, data->sequenceRegions_[i], error)) {
            return nullptr;
        }
        // The region for the setup pose: a sequence takes the frame at its setup index, while a
        // plain attachment repeats the lookup that findRegions has just seen succeed.
        const skeleton::AtlasRegion* region =
            attachment.sequence.count > 0
                ? data->sequenceRegions_[i]
                                        [static_cast<std::size_t>(attachment.sequence.setupIndex)]
                : atlas->findRegion(attachment.path);
        data->regions_[i] = region;
        if (attachment.type == skeleton::AttachmentType::Region) {
            keepRegionPart(attachment, *region);
        }
    }
    data->binary_ = binary;
    data->scale_ = scale;
    // The model moves only now, since the loop above still works on it. The atlas is kept beside
    // it because the region pointers in both tables refer to the atlas's regions and need it to
    // live as long.
    data->model_ = std::move(model);
    data->atlas_ = std::move(atlas);
    return data;
}

std::vector<std::string> SkeletonData::getBoneNames() const {
    return namesOf(model_->bones);
}

std::vector<std::string> SkeletonData::getSlotNames() const {
    return namesOf(model_->slots);
}

std::vector<std::string> SkeletonData::getSkinNames() const {
    return namesOf(model_->skins);
}

std::vector<std::string> SkeletonData::getAnimationNames() const {
    return namesOf(model_->animations);
}

bool SkeletonData::hasSkin(std::string_view name) const {
    return model_->findSkin(name) >= 0;
}

bool SkeletonData::hasAnimation(std::string_view name) const {
    return model_->findAnimation(name) >= 0;
}

// An unknown name gives no value, which a caller can tell from an animation whose duration is 0.
std::optional<float> SkeletonData::getAnimationDuration(std::string_view name) const {
    const int index = model_->findAnimation(name);
    if (index < 0) {
        return std::nullopt;
    }
    return model_->animations[static_cast<std::size_t>(index)].duration;
}

// A negative frame, a bad attachment index or an attachment without a sequence falls back to the
// setup region. The index is tested before the frame list is touched, so the order of the
// conditions matters.
const skeleton::AtlasRegion* SkeletonData::getRegion(int attachment, int frame) const {
    if (frame < 0 || attachment < 0 || static_cast<std::size_t>(attachment) >= regions_.size() ||
        sequenceRegions_[static_cast<std::size_t>(attachment)].empty()) {
        return getRegion(attachment);
    }
    const auto& frames = sequenceRegions_[static_cast<std::size_t>(attachment)];
    // Frames past the end hold the last one: frame 9 of a 4-frame sequence reads entry 3.
    return frames[std::min(static_cast<std::size_t>(frame), frames.size() - 1)];
}

// Null covers both an index out of range and an attachment that bind skipped, so callers must test
// the result.
const skeleton::AtlasRegion* SkeletonData::getRegion(int attachment) const {
    return attachment >= 0 && static_cast<std::size_t>(attachment) < regions_.size()
               ? regions_[static_cast<std::size_t>(attachment)]
               : nullptr;
}

std::vector<std::string> SkeletonData::getAtlasPages() const {
    return namesOf(atlas_->getPages());
}

}  // namespace engine
