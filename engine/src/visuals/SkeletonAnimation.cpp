// Skeletal-animation nodes: loading, skins, the per-track animation state and its
// timing, and the placeholder drawing.
#include "engine/SkeletonAnimation.h"

#include <algorithm>
#include <cmath>

#include "EngineLog.h"
#include "engine/Renderer.h"

namespace engine {

namespace {

// More completions than this in one update are not reported one by one.
constexpr int kMaxLoopReportsPerUpdate = 16;
constexpr float kPlaceholderSide = 64;
constexpr Color4B kPlaceholderColor(0, 200, 255, 255);

// A number member of a JSON object, or nullopt.
std::optional<float> numberMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<float>();
}

}  // namespace

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithJsonFile(
    const std::string& skeletonPath, const std::string& atlasPath, float scale) {
    auto data = SkeletonData::createWithJsonFile(skeletonPath, atlasPath, scale);
    if (!data) {
        detail::warn("SkeletonAnimation: cannot read \"" + skeletonPath + "\" with \"" + atlasPath +
                     "\"");
    }
    return createWithData(std::move(data));
}

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithBinaryFile(
    const std::string& skeletonPath, const std::string& atlasPath, float scale) {
    auto data = SkeletonData::createWithBinaryFile(skeletonPath, atlasPath, scale);
    if (!data) {
        detail::warn("SkeletonAnimation: cannot read \"" + skeletonPath + "\" with \"" + atlasPath +
                     "\"");
    }
    return createWithData(std::move(data));
}

std::shared_ptr<SkeletonAnimation> SkeletonAnimation::createWithData(
    std::shared_ptr<SkeletonData> data) {
    if (!data) {
        return nullptr;
    }
    return createNode<SkeletonAnimation>(std::move(data));
}

SkeletonAnimation::SkeletonAnimation(std::shared_ptr<SkeletonData> data) : data_(std::move(data)) {}

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void SkeletonAnimation::setTimeScale(float scale) {
    timeScale_ = std::isfinite(scale) ? std::max(scale, 0.0f) : 1.0f;
}

bool SkeletonAnimation::setSkin(const std::string& skinName) {
    const bool known = data_->isBinary() ? !skinName.empty() : data_->hasSkin(skinName);
    if (!known) {
        detail::warn("SkeletonAnimation: no skin named \"" + skinName + "\"");
        return false;
    }
    skin_ = skinName;
    return true;
}

std::optional<SkeletonAnimation::Entry> SkeletonAnimation::makeEntry(const std::string& name,
                                                                     bool loop, float delay) const {
    const bool known = data_->isBinary() ? !name.empty() : data_->hasAnimation(name);
    if (!known) {
        detail::warn("SkeletonAnimation: no animation named \"" + name + "\"");
        return std::nullopt;
    }
    Entry entry;
    entry.name = name;
    entry.loop = loop;
    entry.delay = std::isfinite(delay) ? delay : 0;
    entry.duration = data_->getAnimationDuration(name).value_or(0);
    return entry;
}

bool SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    if (trackIndex < 0) {
        detail::warn("SkeletonAnimation: negative track index");
        return false;
    }
    auto entry = makeEntry(name, loop, 0);
    if (!entry) {
        return false;
    }
    tracks_[trackIndex] = Track{std::move(*entry), {}};
    return true;
}

bool SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop,
                                     float delay) {
    if (trackIndex < 0) {
        detail::warn("SkeletonAnimation: negative track index");
        return false;
    }
    auto entry = makeEntry(name, loop, delay);
    if (!entry) {
        return false;
    }
    const auto found = tracks_.find(trackIndex);
    if (found == tracks_.end()) {
        tracks_[trackIndex] = Track{std::move(*entry), {}};
    } else {
        found->second.queue.push_back(std::move(*entry));
    }
    return true;
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    tracks_.erase(trackIndex);
}

void SkeletonAnimation::clearTracks() {
    tracks_.clear();
}

std::string SkeletonAnimation::getCurrentAnimationName(int trackIndex) const {
    const auto found = tracks_.find(trackIndex);
    return found == tracks_.end() ? std::string() : found->second.current.name;
}

bool SkeletonAnimation::isLooping(int trackIndex) const {
    const auto found = tracks_.find(trackIndex);
    return found != tracks_.end() && found->second.current.loop;
}

float SkeletonAnimation::getTrackTime(int trackIndex) const {
    const auto found = tracks_.find(trackIndex);
    return found == tracks_.end() ? 0.0f : found->second.current.time;
}

bool SkeletonAnimation::isTrackComplete(int trackIndex) const {
    const auto found = tracks_.find(trackIndex);
    return found != tracks_.end() && found->second.current.complete;
}

float SkeletonAnimation::startTimeOfNext(const Track& track) {
    const Entry& next = track.queue.front();
    return next.delay > 0 ? next.delay : track.current.duration + next.delay;
}

void SkeletonAnimation::advance(int trackIndex, Track& track, float dt,
                                std::vector<Completion>& ended) {
    Entry& current = track.current;
    current.time += dt;
    if (current.duration > 0) {
        if (current.loop) {
            const double loops = std::floor(double{current.time} / current.duration);
            const double fresh =
                loops > current.loopsDone
                    ? std::min(loops - current.loopsDone, double{kMaxLoopReportsPerUpdate})
                    : 0.0;
            for (int i = 0; i < static_cast<int>(fresh); ++i) {
                ended.push_back({trackIndex, current.name});
            }
            current.loopsDone = std::max(current.loopsDone, loops);
        } else if (!current.complete && current.time >= current.duration) {
            current.complete = true;
            ended.push_back({trackIndex, current.name});
        }
    }
    while (!track.queue.empty() && track.current.time >= startTimeOfNext(track)) {
        const float overshoot = track.current.time - startTimeOfNext(track);
        track.current = std::move(track.queue.front());
        track.queue.pop_front();
        track.current.time = overshoot;
    }
}

void SkeletonAnimation::update(float dt) {
    if (!std::isfinite(dt) || dt <= 0) {
        return;
    }
    std::vector<Completion> ended;
    for (auto& [trackIndex, track] : tracks_) {
        advance(trackIndex, track, dt * timeScale_, ended);
    }
    if (!completeListener_) {
        return;
    }
    const auto self = weak_from_this().lock();
    const TrackListener listener = completeListener_;
    for (const Completion& completion : ended) {
        listener(completion.trackIndex, completion.name);
    }
}

Rect SkeletonAnimation::placeholderBounds() const {
    const nlohmann::json& root = data_->getJson();
    if (root.is_object()) {
        const auto skeleton = root.find("skeleton");
        if (skeleton != root.end() && skeleton->is_object()) {
            const auto x = numberMember(*skeleton, "x");
            const auto y = numberMember(*skeleton, "y");
            const auto width = numberMember(*skeleton, "width");
            const auto height = numberMember(*skeleton, "height");
            if (x && y && width && height && *width > 0 && *height > 0) {
                const float scale = data_->getScale();
                return Rect(*x * scale, *y * scale, *width * scale, *height * scale);
            }
        }
    }
    return Rect(-kPlaceholderSide / 2, -kPlaceholderSide / 2, kPlaceholderSide, kPlaceholderSide);
}

void SkeletonAnimation::draw(Renderer& renderer, const AffineTransform& worldTransform) {
    const Color3B& tint = getDisplayedColor();
    const Color4B color(static_cast<std::uint8_t>(kPlaceholderColor.r * tint.r / 255),
                        static_cast<std::uint8_t>(kPlaceholderColor.g * tint.g / 255),
                        static_cast<std::uint8_t>(kPlaceholderColor.b * tint.b / 255), 255);
    renderer.drawRectOutline(placeholderBounds(), worldTransform, color, 2, getDisplayedOpacity());
}

}  // namespace engine
