// The scheduler: timed calls and per-frame updates, driven by Director::mainLoop.
// Time is simulated and exact: each entry adds up the frame times it has seen, and an
// entry with delay d and interval i fires at d, d + i, d + 2i, ... (without a delay at
// i, 2i, ...; interval 0 fires once every frame). Entries added during an update start
// counting at the next frame; an entry may end itself or others from its callback.
#pragma once

#include "engine/Export.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// The handle of a scheduler entry; 0 is never issued.
using ScheduleId = std::uint64_t;

class PLAYDOCK_API Scheduler {
public:
    using Callback = std::function<void(float)>;

    // Repeat count of an entry that fires until it is ended.
    static constexpr unsigned REPEAT_FOREVER = UINT_MAX;
    // Tolerance, in seconds, for reaching a firing time in float arithmetic.
    static constexpr double EPSILON = 1e-6;
    // Priority of the engine's own per-frame updates (the action manager); they run
    // before every other and survive unscheduleAll().
    static constexpr int PRIORITY_SYSTEM = INT_MIN;
    // At most this many firings of one entry in one frame; a longer backlog is dropped.
    static constexpr unsigned MAX_FIRINGS_PER_FRAME = 1000;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Schedules a keyed call for a target: after delay seconds, then `repeat` more times
    // every interval seconds (REPEAT_FOREVER: until ended). Scheduling a key that the
    // target already has replaces that entry. The callback receives the simulated time
    // since its previous firing (since scheduling, for the first). A null callback is
    // refused (0). Negative or not finite times count as 0.
    ScheduleId schedule(Callback callback, const void* target, float interval, unsigned repeat,
                        float delay, bool paused, const std::string& key);
    // The same, firing every interval seconds until ended.
    ScheduleId schedule(Callback callback, const void* target, float interval, bool paused,
                        const std::string& key);
    // An entry bound to no target, firing every interval seconds until ended by its handle.
    ScheduleId schedule(Callback callback, float interval, bool paused);
    // An entry bound to no target that fires once, delay seconds from now (at the next
    // frame when the delay is 0), and then ends. Its handle ends it before it fired.
    ScheduleId scheduleOnce(Callback callback, float delay);

    void unschedule(const std::string& key, const void* target);
    void unschedule(ScheduleId id);
    // Ends every keyed entry and the per-frame update of the target.
    void unscheduleAllForTarget(const void* target);
    // Ends everything except the engine's own system-priority updates.
    void unscheduleAll();
    bool isScheduled(const std::string& key, const void* target) const;
    bool isScheduled(ScheduleId id) const;

    // A per-frame update for the target (one per target; again replaces it). Updates run
    // before keyed entries, in ascending priority, equal priorities in order of creation.
    void scheduleUpdate(Callback callback, const void* target, int priority, bool paused);
    void unscheduleUpdate(const void* target);

    // Pauses (resumes) every entry of the target; paused entries do not count time.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    // True when the target has entries and all of them are paused.
    bool isTargetPaused(const void* target) const;

    // Advances simulated time by dt seconds and fires what is due.
    void update(double dt);

private:
    struct Entry;

    ScheduleId add(std::shared_ptr<Entry> entry);
    // Puts an entry into the update list (by priority) or the timer list.
    void insert(std::shared_ptr<Entry> entry);
    Entry* findTimer(const std::string& key, const void* target) const;
    Entry* findUpdate(const void* target) const;
    void retire(Entry& entry);
    void retireAllOf(const void* target, bool updatesOnly);
    void fireTimer(Entry& entry, double dt);
    void compact();

    std::vector<std::shared_ptr<Entry>> updates_;  // sorted by priority, then creation
    std::vector<std::shared_ptr<Entry>> timers_;   // in order of creation
    std::vector<std::shared_ptr<Entry>> pending_;  // added during an update
    std::unordered_map<ScheduleId, Entry*> byId_;
    std::unordered_map<const void*, std::vector<Entry*>> byTarget_;
    ScheduleId nextId_ = 1;
    int updating_ = 0;
    bool needsCompaction_ = false;
};

}  // namespace engine
