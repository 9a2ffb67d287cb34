// Render-texture pictures shared by the two backends: the base and its texture, the passes
// and saves kept for the GPU, the registry of live targets, and drawing the kept passes in
// software when frames stop going through the GPU.
#include "visuals/OffscreenTarget.h"

#include <algorithm>

#include "engine/Image.h"

namespace engine::detail {

namespace {

// Keeps each target's picture as a base buffer plus a queue of passes to be drawn over it, with
// saves queued beside them. addPass() and addSave() number their entries from one counter, so
// orderedSteps() can merge the queues of many targets into a single timeline. settleInSoftware()
// walks that timeline, drawing into bases and writing files, then empties the queues and only then
// runs the callbacks. A change to a base has to be followed by baseChanged(), which refreshes the
// texture and raises the version that GPU copies are compared with.
bool onGpu = false;
std::uint64_t lastSequence = 0;

// Every target made; those whose textures are gone go at the next listing or registration.
std::vector<std::shared_ptr<OffscreenTarget>>& registry() {
    static std::vector<std::shared_ptr<OffscreenTarget>> targets;
    return targets;
}

// Forgets the targets whose textures are gone.
void pruneRegistry() {
    std::erase_if(registry(), [](const std::shared_ptr<OffscreenTarget>& target) {
        return target->getTexture() == nullptr;
    });
}

// Blends every pixel of an image over opaque black.
void makeOpaque(Image& image) {
    std::vector<std::uint8_t>& data = image.getData();
    // Adding 127 before the division rounds to the nearest value: a channel of 200 at alpha 128
    // gives (25600 + 127) / 255 = 100. The bound on i + 3 leaves out an incomplete last pixel.
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        const unsigned alpha = data[i + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            data[i + channel] = static_cast<std::uint8_t>((data[i + channel] * alpha + 127) / 255);
        }
        data[i + 3] = 255;
    }
}

// Clears a buffer as a pass asks, then draws the pass's commands into it.
void drawPass(FrameBuffer& buffer, const OffscreenPass& pass) {
    if (pass.clear) {
        buffer.clear(*pass.clear);
    }
    drawList(buffer, pass.list);
}

}  // namespace

OffscreenTarget::OffscreenTarget(int width, int height)
    : base_(width, height), flipped_(width, height) {}

std::shared_ptr<Texture2D> OffscreenTarget::makeTexture() {
    std::shared_ptr<Texture2D> texture = Texture2D::createWithFrameBuffer(flipped_);
    if (texture) {
        // Only a weak reference is kept, since pruneRegistry() takes a dead texture as the sign
        // that the target can go; a strong one would keep both alive for good.
        texture_ = texture;
        textureId_ = texture->getId();
    }
    return texture;
}

void OffscreenTarget::baseChanged() {
    // The version goes up even when the texture is gone, so a GPU copy made from the old base
    // still counts as stale.
    ++baseVersion_;
    const std::shared_ptr<Texture2D> texture = texture_.lock();
    if (!texture) {
        return;
    }
    const int height = base_.getHeight();
    const auto width = static_cast<std::size_t>(base_.getWidth());
    for (int y = 0; y < height; ++y) {
        // With a height of 4, rows 0, 1, 2, 3 of the base go to rows 3, 2, 1, 0 of the copy.
        std::copy_n(base_.rowAt(y), width, flipped_.rowAt(height - 1 - y));
    }
    texture->updateWithFrameBuffer(flipped_);
}

void OffscreenTarget::addPass(OffscreenPass pass) {
    pass.sequence = nextOffscreenSequence();
    // Passes not yet drawn stay although this clear hides them, as a save queued between them may
    // need their picture. If the GPU copy comes from an older base, gpuDrawnUpTo says nothing
    // about the present one, so nothing is dropped.
    if (pass.clear && gpuBaseVersion == baseVersion_) {
        while (!passes_.empty() && passes_.front().sequence <= gpuDrawnUpTo) {
            passes_.pop_front();
        }
    }
    passes_.push_back(std::move(pass));
}

void OffscreenTarget::addSave(OffscreenSave save) {
    save.sequence = nextOffscreenSequence();
    saves_.push_back(std::move(save));
}

void OffscreenTarget::replaceBase(const FrameBuffer& picture, std::uint64_t drawnUpTo) {
    // A picture of another size would not fit flipped_, which keeps the size given at
    // construction, so it is ignored and the passes stay.
    if (picture.getWidth() != base_.getWidth() || picture.getHeight() != base_.getHeight()) {
        return;
    }
    base_ = picture;
    while (!passes_.empty() && passes_.front().sequence <= drawnUpTo) {
        passes_.pop_front();
    }
    // Compared before baseChanged() raises the version; afterwards a current copy would look
    // stale.
    const bool copyWasCurrent = gpuBaseVersion == baseVersion_;
    baseChanged();
    if (copyWasCurrent) {
        gpuBaseVersion = baseVersion_;
    }
}

std::size_t OffscreenTarget::getKeptCommands() const {
    std::size_t commands = 0;
    for (const OffscreenPass& pass : passes_) {
        commands += pass.list.getCommands().size();
    }
    return commands;
}

void OffscreenTarget::drawPassIntoBase(const OffscreenPass& pass) {
    drawPass(base_, pass);
    baseChanged();
}

FrameBuffer OffscreenTarget::pictureInSoftware() const {
    FrameBuffer picture = base_;
    for (const OffscreenPass& pass : passes_) {
        drawPass(picture, pass);
    }
    return picture;
}

bool renderTexturesOnGpu() {
    return onGpu;
}

void setRenderTexturesOnGpu(bool gpu) {
    onGpu = gpu;
}

std::uint64_t nextOffscreenSequence() {
    // The first number given is 1, so 0 can stand for "nothing drawn yet".
    return ++lastSequence;
}

void registerOffscreenTarget(const std::shared_ptr<OffscreenTarget>& target) {
    pruneRegistry();
    registry().push_back(target);
}

std::vector<std::shared_ptr<OffscreenTarget>> liveOffscreenTargets() {
    pruneRegistry();
    // Returned by value, so a caller can loop over the targets while the registry changes, and
    // they stay alive meanwhile.
    return registry();
}

std::vector<OffscreenStep> orderedSteps(
    const std::vector<std::shared_ptr<OffscreenTarget>>& targets,
    const std::function<std::uint64_t(const OffscreenTarget&)>& drawnUpTo) {
    std::vector<OffscreenStep> steps;
    for (const std::shared_ptr<OffscreenTarget>& target : targets) {
        const std::uint64_t drawn = drawnUpTo(*target);
        for (const OffscreenPass& pass : target->getPasses()) {
            if (pass.sequence > drawn) {
                steps.push_back({pass.sequence, target.get(), &pass, nullptr});
            }
        }
        for (OffscreenSave& save : target->getSaves()) {
            steps.push_back({save.sequence, target.get(), nullptr, &save});
        }
    }
    std::sort(steps.begin(), steps.end(), [](const OffscreenStep& a, const OffscreenStep& b) {
        return a.sequence < b.sequence;
    });
    return steps;
}

void SaveReports::report() {
    // Callbacks run from a local list, so nothing they do can disturb the loop.
    std::vector<std::pair<std::function<void(bool)>, bool>> done = std::move(done_);
    done_.clear();
    for (auto& [tell, written] : done) {
        if (tell) {
            tell(written);
        }
    }
}

void settleInSoftware() {
    const std::vector<std::shared_ptr<OffscreenTarget>> targets = liveOffscreenTargets();
    SaveReports reports;
    for (const OffscreenStep& step :
         orderedSteps(targets, [](const OffscreenTarget&) { return std::uint64_t{0}; })) {
        // The texture is refreshed after each pass, so a later pass of another target that samples
        // this one sees the picture as it is at its turn.
        if (step.pass != nullptr) {
            step.target->drawPassIntoBase(*step.pass);
        } else {
            reports.add(*step.save, writePicture(step.target->getBase(), step.save->path,
                                                 step.save->withAlpha));
        }
    }
    // The queues are emptied before the callbacks run; otherwise drawing or saving started by a
    // callback would be cleared away with the finished work.
    for (const std::shared_ptr<OffscreenTarget>& target : targets) {
        target->forgetPasses();
        target->getSaves().clear();
    }
    reports.report();
}

void dropOffscreenSaves() {
    for (const std::shared_ptr<OffscreenTarget>& target : liveOffscreenTargets()) {
        // Moved to a local so that the callbacks are destroyed after the target's list is empty;
        // releasing what they hold can destroy a render texture.
        const std::vector<OffscreenSave> saves = std::move(target->getSaves());
        target->getSaves().clear();
    }
}

bool writePicture(const FrameBuffer& picture, const std::string& path, bool withAlpha) {
    Image image = picture.toImage();
    if (!withAlpha) {
        makeOpaque(image);
    }
    return image.saveToPNG(path);
}

}  // namespace engine::detail
