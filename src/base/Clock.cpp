// The framework's calendar clock: the system clock or the one a host installed.
#include "base/Clock.h"

#include <chrono>
#include <utility>

namespace playdock {

namespace {

// The installed clock; empty for the system clock.
EpochClock& installedClock() {
    static EpochClock clock;
    return clock;
}

}  // namespace

void setEpochClock(EpochClock clock) {
    installedClock() = std::move(clock);
}

double epochSeconds() {
    if (installedClock()) {
        return installedClock()();
    }
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace playdock
