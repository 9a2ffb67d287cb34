// The runner's timed host commands: parsing "T:KEY[:PARAM]" and dispatching them by the
// frame clock through playdock_command().
#include "TimedCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

// Frame times are sums of doubles: a command due within this much of now is due now.
constexpr double kTimeTolerance = 1e-6;

// A number of seconds from the whole text; nullopt unless finite and not negative.
std::optional<double> secondsOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const double seconds = std::stod(text, &used);
        // `stod` stops at the first character it can't use, so comparing `used` with the size
        // rejects "1.5s". It also accepts "inf" and "nan", which `isfinite` turns away.
        if (used == text.size() && std::isfinite(seconds) && seconds >= 0) {
            return seconds;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

// "2.5:open:a:b" gives time 2.5, key "open" and params "a:b".
std::optional<TimedCommand> parseTimedCommand(std::string_view text) {
    const std::size_t timeEnd = text.find(':');
    if (timeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> time = secondsOf(std::string(text.substr(0, timeEnd)));
    const std::string_view rest = text.substr(timeEnd + 1);
    const std::size_t keyEnd = rest.find(':');
    TimedCommand command;
    // Without a second colon `keyEnd` is npos, and `substr` then takes the whole rest as the key.
    command.key = std::string(rest.substr(0, keyEnd));
    if (!time || command.key.empty()) {
        return std::nullopt;
    }
    command.time = *time;
    // "1:open:" yields an empty parameter text, which stays distinct from no parameter.
    if (keyEnd != std::string_view::npos) {
        command.params = std::string(rest.substr(keyEnd + 1));
    }
    return command;
}

void CommandSchedule::add(TimedCommand command) {
    // `upper_bound` lands after entries of equal time and keeps `pending_` sorted, which the scan
    // in `beforeFrame` relies on to stop at the first later command.
    const auto later = std::upper_bound(
        pending_.begin(), pending_.end(), command.time,
        [](double time, const TimedCommand& queued) { return time < queued.time; });
    pending_.insert(later, std::move(command));
}

bool CommandSchedule::add(std::string_view text) {
    std::optional<TimedCommand> command = parseTimedCommand(text);
    if (command) {
        add(std::move(*command));
    }
    return command.has_value();
}

void CommandSchedule::beforeFrame(double frameSeconds) {
    std::size_t due = 0;
    // With frames of 0.1 s, ten additions give 0.9999999999999999; the tolerance still lets a
    // command at 1 go out on the eleventh call.
    while (due < pending_.size() && pending_[due].time <= now_ + kTimeTolerance) {
        ++due;
    }
    // Due commands leave the queue before any is sent, so an `add` during dispatch can't disturb
    // this loop, and a refused command isn't retried.
    const std::vector<TimedCommand> dispatched(pending_.begin(), pending_.begin() + due);
    pending_.erase(pending_.begin(), pending_.begin() + due);
    for (const TimedCommand& command : dispatched) {
        const int status = playdock_command(command.key.c_str(),
                                            command.params ? command.params->c_str() : nullptr);
        if (status != PLAYDOCK_OK) {
            std::fprintf(stderr, "playdock: command %s at %g s refused: %s\n", command.key.c_str(),
                         command.time, playdock_last_error());
        }
    }
    // Advancing last makes the first call dispatch at time 0.
    now_ += frameSeconds;
}

CommandSchedule& commandSchedule() {
    static CommandSchedule schedule;
    return schedule;
}

}  // namespace playdock_runner
