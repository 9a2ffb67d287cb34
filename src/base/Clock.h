// The framework's calendar clock: the current date as seconds since the Unix epoch. It is
// the system clock unless a host installs its own, as the desktop runner does to replay a
// script in simulated time, so that dates written into commands repeat from run to run.
#pragma once

#include "engine/Export.h"

#include <functional>

namespace playdock {

// A source of the current date, in seconds since the Unix epoch (fractions allowed).
using EpochClock = std::function<double()>;

// Installs the clock the framework reads dates from; an empty function restores the
// system clock.
PLAYDOCK_API void setEpochClock(EpochClock clock);

// The current date in seconds since the Unix epoch, from the installed clock.
PLAYDOCK_API double epochSeconds();

}  // namespace playdock
