// Host commands that the runner dispatches at chosen simulated times
// (`--command T:KEY[:PARAM]`), as a host would send them, through the C interface's command
// entry. The schedule keeps its own clock: the runner reports each frame's time before it
// runs the frame, and every command due by then goes out first, in the order given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playdock_runner {

// One host command and the simulated time, in seconds since the launch, it is due at.
struct TimedCommand {
    double time = 0;
    std::string key;
    // The parameter text; none for "T:KEY" (the command then carries no parameter).
    std::optional<std::string> params;
};

// Reads "T:KEY[:PARAM]": T a finite number of seconds, not negative; KEY not empty; PARAM
// everything after the second colon, colons included. nullopt when the text is malformed.
std::optional<TimedCommand> parseTimedCommand(std::string_view text);

class CommandSchedule {
public:
    // Adds a command; commands due at the same time keep the order they were added in.
    void add(TimedCommand command);
    // Adds the command of a "T:KEY[:PARAM]" text; false (nothing added) when it is malformed.
    bool add(std::string_view text);
    // Dispatches every command due by the current time, then advances the clock by the
    // coming frame's time. A command the C interface refuses is reported on stderr.
    void beforeFrame(double frameSeconds);

private:
    std::vector<TimedCommand> pending_;
    double now_ = 0;
};

// The runner's schedule.
CommandSchedule& commandSchedule();

}  // namespace playdock_runner
