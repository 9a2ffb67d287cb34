// The scheduler. Entries are shared so that one stays alive while its own callback runs;
// ending an entry during an update only marks it, and the lists are swept afterwards.
// Swept entries are destroyed after the lists are consistent again, because destroying a
// callback may destroy nodes, which end their own entries.
#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/EngineLog.h"
#include "base/ScopeExit.h"

namespace engine {

// One scheduled callback with its timing state. updates_, timers_ or pending_ own it through a
// shared pointer, while byId_ and byTarget_ hold raw pointers, so retire() must drop it from both
// indexes before a sweep can destroy it.
struct Scheduler::Entry {
    ScheduleId id = 0;
    Callback callback;
    const void* target = nullptr;
    std::string key;
    bool anonymous = false;
    bool isUpdate = false;
    int priority = 0;
    double interval = 0;
    unsigned repeat = 0;  // firings after the first
    bool paused = false;
    // Set by retire() and never cleared. A marked entry can stay in its list until compact() takes
    // it out, so code that walks the lists has to test this.
    bool removed = false;
    // Advances only in fireTimer(), which update() skips for a paused entry, so time spent paused
    // does not count.
    double elapsed = 0;     // simulated time counted so far
    double nextFiring = 0;  // elapsed time at which the next firing is due
    double lastFiring = 0;  // elapsed time of the previous firing
    std::uint64_t firings = 0;
};

namespace {

double sanitizedTime(float seconds) {
    // NaN, infinite and negative times become 0, which as an interval means firing each frame.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

bool isLastFiring(std::uint64_t firings, unsigned repeat) {
    // The caller counts the current firing first. With repeat 2 the counts 1 and 2 give false and
    // 3 gives true, so the timer fires three times.
    return repeat != Scheduler::REPEAT_FOREVER && firings > repeat;
}

}  // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() = default;

ScheduleId Scheduler::schedule(Callback callback, const void* target, float interval,
                               unsigned repeat, float delay, bool paused, const std::string& key) {
    if (!callback) {
        detail::warn("schedule: the callback is empty");
        return 0;
    }
    // Key and target together name a timer, so scheduling the same pair again replaces the old
    // timer, and the new one counts its time from zero.
    if (Entry* existing = findTimer(key, target)) {
        retire(*existing);
    }
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    entry->target = target;
    entry->key = key;
    entry->interval = sanitizedTime(interval);
    entry->repeat = repeat;
    entry->paused = paused;
    const double firstDelay = sanitizedTime(delay);
    // Without a delay the first firing waits one interval. With interval 0.5, a delay of 2 gives
    // firings at 2, 2.5 and 3, and no delay gives 0.5, 1 and 1.5.
    entry->nextFiring = firstDelay > 0 ? firstDelay : entry->interval;
    return add(std::move(entry));
}

ScheduleId Scheduler::schedule(Callback callback, const void* target, float interval, bool paused,
                               const std::string& key) {
    return schedule(std::move(callback), target, interval, REPEAT_FOREVER, 0, paused, key);
}

ScheduleId Scheduler::schedule(Callback callback, float interval, bool paused) {
    if (!callback) {
        detail::warn("schedule: the callback is empty");
        return 0;
    }
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    // Keeps findTimer() from matching this entry by its empty key under the null target, so
    // unkeyed timers do not replace one another.
    entry->anonymous = true;
    entry->interval = sanitizedTime(interval);
    entry->repeat = REPEAT_FOREVER;
    entry->paused = paused;
    entry->nextFiring = entry->interval;
    return add(std::move(entry));
}

void Scheduler::scheduleUpdate(Callback callback, const void* target, int priority, bool paused) {
    if (!callback) {
        detail::warn("scheduleUpdate: the callback is empty");
        return;
    }
    // A target has at most one update callback; a second call replaces the first, along with its
    // priority and paused state.
    if (Entry* existing = findUpdate(target)) {
        retire(*existing);
    }
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    entry->target = target;
    entry->isUpdate = true;
    entry->priority = priority;
    entry->paused = paused;
    add(std::move(entry));
}

void Scheduler::insert(std::shared_ptr<Entry> entry) {
    if (!entry->isUpdate) {
        timers_.push_back(std::move(entry));
        return;
    }
    // Lower priorities come first, and upper_bound places a new entry behind its equals, so equal
    // priorities run in the order they were added.
    auto place = std::upper_bound(updates_.begin(), updates_.end(), entry->priority,
                                  [](int priority, const std::shared_ptr<Entry>& other) {
                                      return priority < other->priority;
                                  });
    updates_.insert(place, std::move(entry));
}

ScheduleId Scheduler::add(std::shared_ptr<Entry> entry) {
    entry->id = nextId_++;
    // Both indexes learn of the entry at once, even when it has to wait in pending_, so a callback
    // can find, pause or end what it has just scheduled.
    byId_[entry->id] = entry.get();
    byTarget_[entry->target].push_back(entry.get());
    const ScheduleId id = entry->id;
    // update() walks the lists by index. An insertion into updates_ during the walk would shift
    // entries and could run one twice, so new entries wait for compact() and first run in a later
    // update.
    if (updating_ > 0) {
        pending_.push_back(std::move(entry));
    } else {
        insert(std::move(entry));
    }
    return id;
}

Scheduler::Entry* Scheduler::findTimer(const std::string& key, const void* target) const {
    auto found = byTarget_.find(target);
    if (found == byTarget_.end()) {
        return nullptr;
    }
    for (Entry* entry : found->second) {
        if (!entry->isUpdate && !entry->anonymous && entry->key == key) {
            return entry;
        }
    }
    return nullptr;
}

Scheduler::Entry* Scheduler::findUpdate(const void* target) const {
    auto found = byTarget_.find(target);
    if (found == byTarget_.end()) {
        return nullptr;
    }
    for (Entry* entry : found->second) {
        if (entry->isUpdate) {
            return entry;
        }
    }
    return nullptr;
}

void Scheduler::retire(Entry& entry) {
    if (entry.removed) {
        return;
    }
    entry.removed = true;
    byId_.erase(entry.id);
    auto found = byTarget_.find(entry.target);
    if (found != byTarget_.end()) {
        std::erase(found->second, &entry);
        // Dropping empty lists means a target found in byTarget_ has at least one entry, which
        // isTargetPaused() relies on.
        if (found->second.empty()) {
            byTarget_.erase(found);
        }
    }
    needsCompaction_ = true;
    // Outside an update the sweep happens here and may destroy the entry, so callers must not use
    // the reference afterwards.
    if (updating_ == 0) {
        compact();
    }
}

void Scheduler::retireAllOf(const void* target, bool updatesOnly) {
    auto found = byTarget_.find(target);
    if (found == byTarget_.end()) {
        return;
    }
    // A copy, because retire() erases from the original list and removes the list itself once it
    // is empty.
    std::vector<Entry*> entries = found->second;
    ++updating_;  // defer the sweep until every entry is marked
    for (Entry* entry : entries) {
        if (!updatesOnly || entry->isUpdate) {
            retire(*entry);
        }
    }
    --updating_;
    if (updating_ == 0 && needsCompaction_) {
        compact();
    }
}

ScheduleId Scheduler::scheduleOnce(Callback callback, float delay) {
    if (!callback) {
        detail::warn("scheduleOnce: the callback is empty");
        return 0;
    }
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    entry->anonymous = true;
    entry->interval = sanitizedTime(delay);
    entry->repeat = 0;
    entry->nextFiring = entry->interval;
    return add(std::move(entry));
}

void Scheduler::unschedule(const std::string& key, const void* target) {
    if (Entry* entry = findTimer(key, target)) {
        retire(*entry);
    }
}

void Scheduler::unschedule(ScheduleId id) {
    auto found = byId_.find(id);
    if (found != byId_.end()) {
        retire(*found->second);
    }
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    retireAllOf(target, false);
}

void Scheduler::unscheduleUpdate(const void* target) {
    retireAllOf(target, true);
}

void Scheduler::unscheduleAll() {
    // Collected first, because retire() erases from byId_ and would invalidate the iterator of a
    // loop over it.
    std::vector<Entry*> entries;
    for (const auto& [id, entry] : byId_) {
        // Updates at the system priority survive; timers are ended whatever their target.
        if (!(entry->isUpdate && entry->priority == PRIORITY_SYSTEM)) {
            entries.push_back(entry);
        }
    }
    // Holds back the sweep so that the collected raw pointers stay valid until the loop ends.
    ++updating_;
    for (Entry* entry : entries) {
        retire(*entry);
    }
    --updating_;
    if (updating_ == 0 && needsCompaction_) {
        compact();
    }
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(key, target) != nullptr;
}

bool Scheduler::isScheduled(ScheduleId id) const {
    return byId_.contains(id);
}

void Scheduler::pauseTarget(const void* target) {
    auto found = byTarget_.find(target);
    if (found != byTarget_.end()) {
        for (Entry* entry : found->second) {
            entry->paused = true;
        }
    }
}

void Scheduler::resumeTarget(const void* target) {
    auto found = byTarget_.find(target);
    if (found != byTarget_.end()) {
        for (Entry* entry : found->second) {
            entry->paused = false;
        }
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    auto found = byTarget_.find(target);
    return found != byTarget_.end() &&
           std::all_of(found->second.begin(), found->second.end(),
                       [](const Entry* entry) { return entry->paused; });
}

void Scheduler::update(double dt) {
    const double frameTime = std::isfinite(dt) && dt > 0 ? dt : 0.0;
    ++updating_;
    // Runs on leaving the function, also by an exception from a callback. In a nested update the
    // count stays above zero, so the outermost one does the sweep.
    const detail::ScopeExit finish([this] {
        if (--updating_ == 0 && (needsCompaction_ || !pending_.empty())) {
            compact();
        }
    });
    for (std::size_t index = 0; index < updates_.size(); ++index) {
        const std::shared_ptr<Entry> entry = updates_[index];
        // Tested when the entry's turn comes, so a callback can stop or pause a later entry within
        // the same frame.
        if (!entry->removed && !entry->paused) {
            entry->callback(static_cast<float>(frameTime));
        }
    }
    for (std::size_t index = 0; index < timers_.size(); ++index) {
        const std::shared_ptr<Entry> entry = timers_[index];
        if (!entry->removed && !entry->paused) {
            fireTimer(*entry, frameTime);
        }
    }
}

void Scheduler::fireTimer(Entry& entry, double dt) {
    entry.elapsed += dt;
    if (entry.interval <= 0) {
        // Every frame once the delay has passed.
        if (entry.elapsed + EPSILON < entry.nextFiring) {
            return;
        }
        // With a delay of 1 and frames of 0.4, the first firing comes at 1.2 and receives 1.2; the
        // following ones receive 0.4.
        const double sinceLast = entry.elapsed - entry.lastFiring;
        entry.lastFiring = entry.elapsed;
        ++entry.firings;
        if (isLastFiring(entry.firings, entry.repeat)) {
            retire(entry);
        }
        entry.callback(static_cast<float>(sinceLast));
        return;
    }
    // Catches up on firings missed in a long frame. With interval 0.5 and a frame of 1.2 it fires
    // for 0.5 and 1.0, passing 0.5 each time, and the next is due at 1.5. EPSILON keeps rounding
    // from pushing a due firing into the next frame.
    for (unsigned firings = 0; entry.elapsed + EPSILON >= entry.nextFiring; ++firings) {
        // The previous callback in this loop may have ended or paused the timer. After a pause the
        // remaining backlog is still due on resuming.
        if (entry.removed || entry.paused) {
            return;
        }
        if (firings == MAX_FIRINGS_PER_FRAME) {
            // Drop the backlog: the next firing is one interval from now.
            entry.lastFiring = entry.elapsed;
            entry.nextFiring = entry.elapsed + entry.interval;
            return;
        }
        const double sinceLast = entry.nextFiring - entry.lastFiring;
        entry.lastFiring = entry.nextFiring;
        entry.nextFiring += entry.interval;
        ++entry.firings;
        // Retired before its callback runs, so the callback sees the timer as ended and can
        // schedule the same key again without the new timer being retired here.
        if (isLastFiring(entry.firings, entry.repeat)) {
            retire(entry);
        }
        entry.callback(static_cast<float>(sinceLast));
    }
}

void Scheduler::compact() {
    needsCompaction_ = false;
    // Declared before the other locals so that it is destroyed last, when the lists are complete
    // and a callback's destruction may safely re-enter retire().
    std::vector<std::shared_ptr<Entry>> swept;
    auto sweep = [&swept](std::vector<std::shared_ptr<Entry>>& entries) {
        // Keeps the priority order of updates_ and the insertion order of timers_, and leaves the
        // removed entries intact at the end so they can be moved out.
        auto kept = std::stable_partition(entries.begin(), entries.end(),
                                          [](const auto& entry) { return !entry->removed; });
        std::move(kept, entries.end(), std::back_inserter(swept));
        entries.erase(kept, entries.end());
    };
    sweep(updates_);
    sweep(timers_);
    std::vector<std::shared_ptr<Entry>> added = std::move(pending_);
    pending_.clear();
    for (auto& entry : added) {
        // An entry can be scheduled and ended within the same update; it then never reaches a
        // list.
        if (entry->removed) {
            swept.push_back(std::move(entry));
        } else {
            insert(std::move(entry));
        }
    }
}

}  // namespace engine
