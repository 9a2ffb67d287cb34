// The skeletal-animation node: skeleton data (JSON or binary, with its atlas) and the
// animation state a scene needs: the skin, and per track the animation playing, whether
// it loops, its time and a queue of animations to follow. Time advances through update(dt)
// (scheduled every frame while the node runs, scaled by the time scale). With JSON data
// unknown skin or animation names are refused (false and a log line); binary data names
// nothing, so any non-empty name is taken and animations have no known length (they
// never complete). It draws a placeholder: the outline of the skeleton's bounds from the
// data (x, y, width and height of "skeleton", times the scale), or of a 64 x 64 box
// centred on the node's origin when the data gives none.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Node.h"
#include "engine/SkeletonData.h"

namespace engine {

class SkeletonAnimation : public Node {
public:
    // Called when an animation reaches its end (each loop of a looping one).
    using TrackListener = std::function<void(int trackIndex, const std::string& animationName)>;

    // From JSON or binary skeleton data and its atlas (names resolved through the search
    // paths) at a scale; nullptr, with a log line, when either cannot be read.
    static std::shared_ptr<SkeletonAnimation> createWithJsonFile(const std::string& skeletonPath,
                                                                 const std::string& atlasPath,
                                                                 float scale = 1);
    static std::shared_ptr<SkeletonAnimation> createWithBinaryFile(const std::string& skeletonPath,
                                                                   const std::string& atlasPath,
                                                                   float scale = 1);
    // From data already loaded; nullptr for null data.
    static std::shared_ptr<SkeletonAnimation> createWithData(std::shared_ptr<SkeletonData> data);

    explicit SkeletonAnimation(std::shared_ptr<SkeletonData> data);

    const std::shared_ptr<SkeletonData>& getSkeletonData() const { return data_; }

    // Puts bones and slots back in the setup pose of the data; the animation state is
    // kept. The placeholder drawing has no pose, so nothing visible changes.
    void setToSetupPose() {}

    // Advances every track by dt times the time scale.
    void update(float dt) override;
    void setTimeScale(float scale);
    float getTimeScale() const { return timeScale_; }

    // Switches the skin; false (skin unchanged) for an unknown name.
    bool setSkin(const std::string& skinName);
    // The skin set last; empty before any.
    const std::string& getCurrentSkin() const { return skin_; }

    // Starts an animation on a track at once, dropping what was queued there; false
    // (track unchanged) for an unknown name or a negative track.
    bool setAnimation(int trackIndex, const std::string& name, bool loop);
    // Queues an animation on a track: it starts delay seconds after the previous one
    // started, or when the previous one ends for a delay of 0 or less (plus the delay);
    // on an empty track it starts at once. False for an unknown name or a negative track.
    bool addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    // Empties one track, or every track.
    void clearTrack(int trackIndex = 0);
    void clearTracks();

    // The animation playing on a track; empty when none.
    std::string getCurrentAnimationName(int trackIndex = 0) const;
    // Whether it loops, and its time in seconds since it started (0 when none).
    bool isLooping(int trackIndex = 0) const;
    float getTrackTime(int trackIndex = 0) const;
    // True when a non-looping animation has reached its end.
    bool isTrackComplete(int trackIndex = 0) const;

    void setCompleteListener(TrackListener listener) { completeListener_ = std::move(listener); }

    void onEnter() override;
    void draw(Renderer& renderer, const AffineTransform& worldTransform) override;

private:
    // One animation on a track.
    struct Entry {
        std::string name;
        bool loop = false;
        float delay = 0;
        float duration = 0;
        float time = 0;
        bool complete = false;
        double loopsDone = 0;
    };
    // An animation that reached its end during an update.
    struct Completion {
        int trackIndex;
        std::string name;
    };
    // What one track plays and what follows.
    struct Track {
        Entry current;
        std::deque<Entry> queue;
    };

    // A new entry for a known animation; nullopt (with a log line) for an unknown one.
    std::optional<Entry> makeEntry(const std::string& name, bool loop, float delay) const;
    // Advances one track, noting the animations that reached their end.
    static void advance(int trackIndex, Track& track, float dt, std::vector<Completion>& ended);
    // The track time at which the first queued entry starts.
    static float startTimeOfNext(const Track& track);
    // The placeholder's rectangle in node space.
    Rect placeholderBounds() const;

    std::shared_ptr<SkeletonData> data_;
    std::string skin_;
    std::map<int, Track> tracks_;
    float timeScale_ = 1;
    TrackListener completeListener_;
};

}  // namespace engine
