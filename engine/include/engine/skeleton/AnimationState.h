// The animation state of a skeleton: per track the animation playing, whether it loops,
// its time and a queue of animations to follow, with mixing from the animation it
// replaced. update(dt) advances the tracks and notes what happened (loops and ends
// reached, entries that stopped playing, events passed); apply() poses a skeleton from
// the tracks, lower tracks first, each on top of the ones below.
#pragma once

#include "engine/Export.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonModel.h"

namespace engine::skeleton {

// Applies one animation at a time to a skeleton with a weight: values move that share
// of the way from the current pose to the animation's; attachments and the draw order
// switch only when `discrete` is set.
PLAYDOCK_API void applyAnimation(const Animation& animation, Skeleton& skeleton, float time,
                                 float alpha, bool discrete);
// Restarts the physics springs whose reset keys lie after `lastTime` and at or before
// `time` (past the animation's end and round from its start when `time` is the smaller).
PLAYDOCK_API void applyPhysicsResets(const Animation& animation, Skeleton& skeleton, float lastTime,
                                     float time);

class PLAYDOCK_API AnimationState {
public:
    // Something a track did during a call.
    struct Notice {
        enum class Kind { Complete, End, Event };
        Kind kind;
        int track;
        std::string animation;
        const EventKey* event = nullptr;  // the key of an event, within the model
    };

    explicit AnimationState(std::shared_ptr<const SkeletonModel> model);

    // Starts an animation (by index in the model) on a track at once, dropping the queue;
    // the animation it replaces is mixed out. False for a negative track.
    bool setAnimation(int track, int animation, bool loop);
    // Queues an animation: it starts `delay` seconds after the previous one started, or
    // when the previous one ends for a delay of 0 or less (plus the delay); on an empty
    // track it starts at once. False for a negative track.
    bool addAnimation(int track, int animation, bool loop, float delay);
    void clearTrack(int track);
    void clearTracks();

    // Mixing time between two animations, and for pairs not set.
    void setMix(int from, int to, float seconds);
    void setDefaultMix(float seconds);
    float getDefaultMix() const { return defaultMix_; }

    // Advances every track by dt seconds.
    void update(float dt);
    // Poses the skeleton from its setup pose and the tracks, physics as the mode says;
    // the physics reset keys each track passed in its last update restart their springs.
    void apply(Skeleton& skeleton, Physics physics = Physics::Update) const;

    // What happened since the last call to takeNotices(), in order.
    std::vector<Notice> takeNotices() { return std::exchange(notices_, {}); }

    // The animation playing on a track, or -1; whether it loops; its track time; whether a
    // non-looping animation has reached its end.
    int getAnimation(int track) const;
    bool isLooping(int track) const;
    float getTrackTime(int track) const;
    bool isComplete(int track) const;
    // Whether a track is still mixing from the animation it replaced.
    bool isMixing(int track) const;

private:
    struct Entry {
        int animation = 0;
        bool loop = false;
        float delay = 0;
        float time = 0;
        float lastTime = -1;  // the time before the last advance; -1 before any
        bool started = false;
        bool complete = false;
        double loopsDone = 0;
    };
    struct Track {
        Entry current;
        std::deque<Entry> queue;
        std::optional<Entry> mixingFrom;
        float mixTime = 0;
        float mixDuration = 0;
    };

    // A fresh entry.
    Entry makeEntry(int animation, bool loop, float delay) const;
    // Makes an entry a track's current one, mixing out what it replaces.
    void replaceCurrent(int index, Track& track, Entry entry);
    // Advances one track, moving on through its queue.
    void advance(int index, Track& track, float dt);
    // Notes the loops, the end and the events an entry passed from `before` to its time.
    void noteProgress(int index, Entry& entry, float before);
    // Notes the events of an entry between two animation times (after `from`, up to `to`).
    void noteEvents(int index, const Entry& entry, float from, float to);
    // The animation time of an entry: looped or held at the end.
    float animationTime(const Entry& entry) const;
    // The animation time of an entry at a track time.
    float animationTimeAt(const Entry& entry, float trackTime) const;
    float duration(const Entry& entry) const;
    float mixDurationFor(int from, int to) const;
    const std::string& nameOf(const Entry& entry) const;

    std::shared_ptr<const SkeletonModel> model_;
    std::map<int, Track> tracks_;
    std::map<std::pair<int, int>, float> mixes_;
    float defaultMix_ = 0;
    std::vector<Notice> notices_;
};

}  // namespace engine::skeleton
