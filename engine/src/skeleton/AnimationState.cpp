// The animation state: track timing with loops, queues and mixing, the notices of
// loops, ends and events, and posing a skeleton from the tracks.
#include "engine/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>

namespace engine::skeleton {

namespace {

// More loop ends than this in one update are not reported one by one.
constexpr double kMaxLoopReportsPerUpdate = 16;

// A time that is a finite number, or 0.
float finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

// The model must not be null, because the methods below index model_->animations directly. The
// state holds it as shared and const.
AnimationState::AnimationState(std::shared_ptr<const SkeletonModel> model)
    : model_(std::move(model)) {}

// A delay that is NaN or infinite becomes 0, so an entry queued with it follows the one before at
// that one's full duration. The animation index must be valid for the model, since nameOf() and
// duration() index with it as it stands.
AnimationState::Entry AnimationState::makeEntry(int animation, bool loop, float delay) const {
    Entry entry;
    entry.animation = animation;
    entry.loop = loop;
    entry.delay = finiteOrZero(delay);
    return entry;
}

const std::string& AnimationState::nameOf(const Entry& entry) const {
    return model_->animations[static_cast<std::size_t>(entry.animation)].name;
}

float AnimationState::duration(const Entry& entry) const {
    return model_->animations[static_cast<std::size_t>(entry.animation)].duration;
}

float AnimationState::animationTime(const Entry& entry) const {
    return animationTimeAt(entry, entry.time);
}

float AnimationState::animationTimeAt(const Entry& entry, float trackTime) const {
    const float length = duration(entry);
    // Written as a negated test so that a NaN length also counts as no length and gives 0. A track
    // time that has overflowed to infinity holds the pose at the end, because fmod of it would be
    // NaN.
    if (!(length > 0) || !std::isfinite(trackTime)) {
        return length > 0 ? length : 0.0f;
    }
    // At track time 2.5 with a length of 2, a loop poses at 0.5 and a single run at 2. At exactly
    // 2 the loop is back at 0, while the single run holds its last pose.
    return entry.loop ? std::fmod(trackTime, length) : std::min(trackTime, length);
}

float AnimationState::mixDurationFor(int from, int to) const {
    const auto found = mixes_.find({from, to});
    // A mix stored as 0 still wins over the default, so one pair can be made to switch at once
    // while others blend.
    return found == mixes_.end() ? defaultMix_ : found->second;
}

void AnimationState::setMix(int from, int to, float seconds) {
    mixes_[{from, to}] = std::max(finiteOrZero(seconds), 0.0f);
}

void AnimationState::setDefaultMix(float seconds) {
    defaultMix_ = std::max(finiteOrZero(seconds), 0.0f);
}

void AnimationState::replaceCurrent(int index, Track& track, Entry entry) {
    // The End notice and the mix lookup both read track.current, so they must come before it is
    // overwritten. Notices are only appended here, which means no listener runs while update()
    // walks tracks_.
    notices_.push_back({Notice::Kind::End, index, nameOf(track.current)});
    const float mix = mixDurationFor(track.current.animation, entry.animation);
    if (mix > 0) {
        // The outgoing entry is copied with its time, so it goes on from where it was. If a mix
        // was already running, its older source is dropped, as a track blends two entries at most.
        track.mixingFrom = track.current;
        track.mixTime = 0;
        track.mixDuration = mix;
    } else {
        // A mix may still be running from an earlier change, and without the reset apply() would
        // blend that old source into the new entry.
        track.mixingFrom.reset();
    }
    track.current = std::move(entry);
}

bool AnimationState::setAnimation(int track, int animation, bool loop) {
    if (track < 0) {
        return false;
    }
    Entry entry = makeEntry(animation, loop, 0);
    const auto found = tracks_.find(track);
    if (found == tracks_.end()) {
        tracks_[track].current = std::move(entry);
        return true;
    }
    // Setting an animation cancels what was queued, and no notices are made for entries that never
    // started. Setting the animation already playing restarts it, with its own End notice and mix.
    found->second.queue.clear();
    replaceCurrent(track, found->second, std::move(entry));
    return true;
}

bool AnimationState::addAnimation(int track, int animation, bool loop, float delay) {
    if (track < 0) {
        return false;
    }
    Entry entry = makeEntry(animation, loop, delay);
    const auto found = tracks_.find(track);
    if (found == tracks_.end()) {
        // On an empty track the entry starts at once. The delay matters only for queued entries,
        // as advance() reads it from the front of the queue.
        tracks_[track].current = std::move(entry);
    } else {
        found->second.queue.push_back(std::move(entry));
    }
    return true;
}

void AnimationState::clearTrack(int track) {
    const auto found = tracks_.find(track);
    if (found != tracks_.end()) {
        notices_.push_back({Notice::Kind::End, track, nameOf(found->second.current)});
        tracks_.erase(found);
    }
}

void AnimationState::clearTracks() {
    while (!tracks_.empty()) {
        // The key is passed by value, so it stays usable in clearTrack() after the erase. Each
        // call removes the track, which is what ends the loop.
        clearTrack(tracks_.begin()->first);
    }
}

void AnimationState::noteEvents(int index, const Entry& entry, float from, float to) {
    for (const EventKey& key :
         model_->animations[static_cast<std::size_t>(entry.animation)].events) {
        // The range leaves out its start and includes its end, so an event on the border of two
        // updates is noted once. Callers pass -1 as the start to include an event at time 0.
        if (key.time > from && key.time <= to) {
            // The notice points at the key inside the model, so it is valid only while the model
            // lives.
            notices_.push_back({Notice::Kind::Event, index, nameOf(entry), &key});
        }
    }
}

void AnimationState::noteProgress(int index, Entry& entry, float before) {
    const bool first = !entry.started;
    entry.started = true;
    const float length = duration(entry);
    if (!(length > 0)) {
        // Without a length there is no progress to measure, so events at time 0 are noted on the
        // first call and never again.
        if (first) {
            noteEvents(index, entry, -1, 0);
        }
        return;
    }
    if (!entry.loop) {
        // Once the end is passed both bounds equal the length, so the range is empty and the last
        // events do not repeat.
        const float from = first ? -1 : std::min(before, length);
        noteEvents(index, entry, from, std::min(entry.time, length));
        if (!entry.complete && entry.time >= length) {
            entry.complete = true;
            notices_.push_back({Notice::Kind::Complete, index, nameOf(entry)});
        }
        return;
    }
    // With length 1, loopsDone 0, before at 0.8 and the time at 2.3, loops is 2. Events are noted
    // in (0.8, 1], a Complete follows, then the whole pass and another Complete, then the events
    // up to 0.3.
    const double loops = std::floor(double{entry.time} / length);
    // The cap also keeps the cast to int valid when the time is infinite. The comparison comes
    // first because infinity minus infinity would be NaN on the next update.
    const double fresh =
        loops > entry.loopsDone ? std::min(loops - entry.loopsDone, kMaxLoopReportsPerUpdate) : 0.0;
    float from = first ? -1 : std::fmod(before, length);
    for (int i = 0; i < static_cast<int>(fresh); ++i) {
        noteEvents(index, entry, from, length);
        notices_.push_back({Notice::Kind::Complete, index, nameOf(entry)});
        from = -1;
    }
    if (std::isfinite(entry.time)) {
        noteEvents(index, entry, from, std::fmod(entry.time, length));
    }
    // All loops count as done, even those above the cap, so a jump of 40 loops reports 16 and the
    // other 24 are not made up later.
    entry.loopsDone = std::max(entry.loopsDone, loops);
}

void AnimationState::advance(int index, Track& track, float dt) {
    Entry& current = track.current;
    const float before = current.time;
    current.lastTime = before;
    current.time += dt;
    noteProgress(index, current, before);
    if (track.mixingFrom) {
        // The outgoing entry keeps moving during the mix but gets no noteProgress() call, so it
        // raises no more events or completions.
        track.mixingFrom->time += dt;
        track.mixTime += dt;
        if (!(track.mixTime < track.mixDuration)) {
            track.mixingFrom.reset();
        }
    }
    const auto startOfNext = [&track, this] {
        const Entry& next = track.queue.front();
        // A positive delay counts from the start of the current entry, and zero or less counts
        // from the end of its first pass. With a duration of 2, a delay of -0.5 starts the next
        // entry at 1.5, for a looping entry too, as track time does not wrap.
        return next.delay > 0 ? next.delay : duration(track.current) + next.delay;
    };
    while (!track.queue.empty() && track.current.time >= startOfNext()) {
        // The overshoot must be taken before the pop, since startOfNext() reads the front of the
        // queue. One long update can run through several entries, each handing its surplus time to
        // the next.
        const float overshoot = track.current.time - startOfNext();
        Entry next = std::move(track.queue.front());
        track.queue.pop_front();
        next.time = overshoot;
        replaceCurrent(index, track, std::move(next));
        // replaceCurrent() has just set the mix time to 0, so this has to follow it. If the switch
        // was due 0.2 seconds ago, both the new entry and its mix begin at 0.2.
        track.mixTime = std::isfinite(overshoot) ? overshoot : 0;
        noteProgress(index, track.current, 0);
    }
}

void AnimationState::update(float dt) {
    // Track time therefore never runs backwards, and an update of 0 raises no notices, not even
    // for events at time 0.
    if (!std::isfinite(dt) || dt <= 0) {
        return;
    }
    for (auto& [index, track] : tracks_) {
        advance(index, track, dt);
    }
}

void AnimationState::apply(Skeleton& skeleton, Physics physics) const {
    // Starting from the setup pose makes the result depend only on the tracks and not on the last
    // frame's pose. The world transforms come last, once every track has been applied.
    skeleton.setToSetupPose();
    for (const auto& [index, track] : tracks_) {
        const Animation& current =
            model_->animations[static_cast<std::size_t>(track.current.animation)];
        if (track.mixingFrom && track.mixDuration > 0) {
            // The clamp is needed because a late switch can set mixTime beyond mixDuration, and
            // advance() drops the outgoing entry only on the next update.
            const float alpha = std::clamp(track.mixTime / track.mixDuration, 0.0f, 1.0f);
            applyAnimation(
                model_->animations[static_cast<std::size_t>(track.mixingFrom->animation)], skeleton,
                animationTime(*track.mixingFrom), 1, alpha < 0.5f);
            // The last argument is true for exactly one of the two entries: the outgoing one below
            // half the mix, the new one from 0.5 on.
            applyAnimation(current, skeleton, animationTime(track.current), alpha, alpha >= 0.5f);
        } else {
            applyAnimation(current, skeleton, animationTime(track.current), 1, true);
        }
        const float last = track.current.lastTime < 0
                               ? -1
                               : animationTimeAt(track.current, track.current.lastTime);
        applyPhysicsResets(current, skeleton, last, animationTime(track.current));
    }
    skeleton.updateWorldTransform(physics);
}

int AnimationState::getAnimation(int track) const {
    const auto found = tracks_.find(track);
    return found == tracks_.end() ? -1 : found->second.current.animation;
}

bool AnimationState::isLooping(int track) const {
    const auto found = tracks_.find(track);
    return found != tracks_.end() && found->second.current.loop;
}

float AnimationState::getTrackTime(int track) const {
    const auto found = tracks_.find(track);
    // This is the time since the entry began and is not folded into the loop. animationTime()
    // gives the folded value.
    return found == tracks_.end() ? 0.0f : found->second.current.time;
}

bool AnimationState::isComplete(int track) const {
    const auto found = tracks_.find(track);
    // Only an entry that does not loop is ever marked complete. A looping one gives a Complete
    // notice on each pass, up to the cap, but stays false here.
    return found != tracks_.end() && found->second.current.complete;
}

bool AnimationState::isMixing(int track) const {
    const auto found = tracks_.find(track);
    return found != tracks_.end() && found->second.mixingFrom.has_value();
}

}  // namespace engine::skeleton
