// What a run tells the author besides the host calls: the game's own log records of a
// chosen level and above, each distinct one once, readable on stderr; the failures the
// crash handler caught; and the frame times of a simulated run.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

namespace playdock_runner {

class RunDiagnostics {
public:
    // Shows the log records of `level` ("WARN": WARN, ERROR and FATAL) and above.
    explicit RunDiagnostics(const std::string& level);

    // Hears one command the framework sent to the host: a log record ("cocos_clog") is
    // shown when its level is wanted and its text is new; the crash handler's telemetry
    // event counts a failure, and a new one is shown with the top of its stack.
    void heard(const std::string& key, const std::optional<std::string>& params);
    // The failures the crash handler caught so far, and the first one's message.
    std::size_t failures() const { return failures_; }
    const std::string& firstFailure() const { return firstFailure_; }

private:
    int threshold_;
    std::set<std::string> shown_;
    std::size_t failures_ = 0;
    std::string firstFailure_;
};

// The frame times of a run and its one-line summary.
class FrameTimes {
public:
    // Adds the time one frame took, in seconds.
    void add(double seconds);
    // "N frames, mean M ms, worst W ms (frame K)"; "no frames" before the first.
    std::string summary() const;

private:
    std::size_t count_ = 0;
    double total_ = 0;
    double worst_ = 0;
    std::size_t worstFrame_ = 0;
};

}  // namespace playdock_runner
