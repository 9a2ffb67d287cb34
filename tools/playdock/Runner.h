// `playdock run`: what its options say and the command itself (Runner.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostScript.h"

namespace playdock_runner {

// A picture to save at a moment of the run (--screenshot-at T:FILE).
struct TimedScreenshot {
    double at = 0;
    std::filesystem::path file;
};

// The options of `playdock run`.
struct RunOptions {
    std::optional<std::string> module;
    std::optional<std::filesystem::path> configFile;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> screenshot;
    std::vector<TimedScreenshot> screenshotsAt;
    std::optional<HostKind> host;
    std::optional<std::filesystem::path> hostScript;
    std::optional<std::filesystem::path> transcript;
    std::optional<std::filesystem::path> expect;
    bool window = false;
    // The window draws through GL ES (--gles).
    bool gles = false;
    std::optional<double> zoom;
    // The timed lines of --tap and --command, in the order given.
    std::vector<TimedAction> shorthands;
    // No host calls on stdout and no frame summary.
    bool quiet = false;
    // The lowest level of the game's log records that is shown on stderr.
    std::string logLevel = "WARN";
    // A failure the crash handler caught does not change the exit status.
    bool keepGoing = false;
    // Relaunch the game whenever a file of its package or of the common package changes.
    bool watch = false;
};

// Exit statuses of the runner's commands (each command uses those that apply to it).
enum ExitStatus {
    kDone = 0,
    kNoWorkspace = 1,
    kUsage = 2,
    kConfigurationMissing = 3,
    kConfigurationMalformed = 4,
    kModuleMissing = 5,
    kModuleFailed = 6,
    kScreenshotFailed = 7,
    kLaunchFailed = 8,
    kTranscriptDiffers = 9,
    kHostScriptMalformed = 10,
    kNoWindow = 11,
    kGameFailed = 12,
};

// Runs `playdock run` with the options; the exit status.
int runCommand(RunOptions& options);

// Keeps the launcher's arguments (argv, ending in a null pointer) for the restart of
// `run --watch` after the game's plugin changed.
void keepLaunchArguments(char** argv);

// Changes into the workspace and puts its src/ and res/ on the search paths; false,
// reported, when there is none.
bool enterWorkspace();

}  // namespace playdock_runner
