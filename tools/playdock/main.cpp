// playdock: the desktop runner. `playdock run` starts the framework as a host would on the
// desktop build, launches a game package and drives its frames, printing every host
// command on the desktop route (console lines "executeCommand\t{...}").
//
// It works in the workspace folder: the folder that holds the common package (src/ and
// res/) and the game package folders, and from which the relative folders of a launch
// configuration are taken. The runner changes into it before the launch, so it runs the
// same from any working directory. See usage() for where the workspace is looked for.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "SceneCommand.h"
#include "Screenshot.h"
#include "Taps.h"
#include "TimedCommands.h"
#include "playdock/playdock.h"

namespace {

namespace fs = std::filesystem;

// Exit statuses.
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
};

// The game package launched when neither --module nor --config is given.
constexpr const char* kDefaultModule = "DemoIP";

// The frame size of the view when the configuration gives none.
constexpr int kDefaultWidth = 1334;
constexpr int kDefaultHeight = 750;
// The time between frames, in seconds: the 30 frames per second the framework sets up.
constexpr double kFrameInterval = 1.0 / 30;

constexpr const char* kUsageText =
    R"(usage: playdock run [--module NAME | --config FILE] [--seconds S] [--screenshot FILE.png]
                    [--tap T:X,Y]...
                    [--command T:KEY[:PARAM]]...

Launches a game package on the desktop build, as a host would, and runs its frames.
  (no option)          the desktop debug launch: <module>/config.json of the workspace,
                       module DemoIP, with the workspace's src/ and res/ as search paths
  --module NAME        the same for another game package folder of the workspace
  --config FILE        a launch configuration file
  --seconds S          run S simulated seconds at 30 frames per second, as fast as
                       possible; without it, run in real time until interrupted or
                       until the game exits
  --screenshot FILE    save the last frame as a PNG file
  --tap T:X,Y          a touch, down and up, at simulated time T seconds at the view's
                       point X,Y (pixels from its top left); may be given more than once
  --command T:KEY[:PARAM]
                       send the host command KEY (with the parameter text PARAM, or
                       none) T seconds after the launch; may be given more than once

The workspace holds the common package (src/, res/) and the game packages; relative
folders in a launch configuration are taken from it. It is $PLAYDOCK_WORKSPACE, else
the build tree's examples folder next to the runner (<build>/examples), else the
installed <prefix>/share/playdock.

Exit status: 0 done, 1 no workspace, 2 usage, 3 configuration missing, 4 configuration
malformed, 5 game module missing, 6 game module failed while it was created, 7 screenshot
not saved, 8 the engine did not start or the launch failed otherwise.
)";

struct Options {
    std::optional<std::string> module;
    std::optional<fs::path> configFile;
    std::optional<double> seconds;
    std::optional<fs::path> screenshot;
    playdock::runner::TapSchedule taps;
};

volatile std::sig_atomic_t interrupted = 0;
bool gameExited = false;

// Ends the real-time loop at the next frame.
void onInterrupt(int) {
    interrupted = 1;
}

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock: %s\n", message.c_str());
}

// A number of seconds from an option value; nullopt unless it is finite and not negative.
std::optional<double> secondsFrom(const std::string& text) {
    try {
        std::size_t used = 0;
        const double seconds = std::stod(text, &used);
        if (used == text.size() && std::isfinite(seconds) && seconds >= 0) {
            return seconds;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The options of `playdock run`; nullopt, with the reason, when they make no sense.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    if (args.empty() || args[0] != "run") {
        error = args.empty() ? "no command given" : "unknown command '" + args[0] + "'";
        return std::nullopt;
    }
    Options options;
    for (std::size_t index = 1; index < args.size(); ++index) {
        const std::string& option = args[index];
        if (index + 1 >= args.size()) {
            error = "unknown option or missing value: '" + option + "'";
            return std::nullopt;
        }
        const std::string& value = args[++index];
        if (option == "--module" && !value.empty()) {
            options.module = value;
        } else if (option == "--config") {
            options.configFile = fs::absolute(value);
        } else if (option == "--seconds" && secondsFrom(value)) {
            options.seconds = secondsFrom(value);
        } else if (option == "--screenshot" && !value.empty()) {
            options.screenshot = fs::absolute(value);
        } else if (option == "--tap" && options.taps.add(value)) {
        } else if (option == "--command" && playdock_runner::commandSchedule().add(value)) {
            // Scheduled for its time.
        } else {
            error = "bad option '" + option + " " + value + "'";
            return std::nullopt;
        }
    }
    if (options.module && options.configFile) {
        error = "--module and --config exclude each other";
        return std::nullopt;
    }
    return options;
}

// The workspace folder: $PLAYDOCK_WORKSPACE, the build tree's examples folder or the
// installed share/playdock, whichever comes first.
std::optional<fs::path> findWorkspace() {
    if (const char* chosen = std::getenv("PLAYDOCK_WORKSPACE"); chosen != nullptr && *chosen) {
        return fs::is_directory(chosen) ? std::optional<fs::path>(fs::absolute(chosen))
                                        : std::nullopt;
    }
    std::error_code error;
    const fs::path program = fs::canonical("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    for (const fs::path& candidate : {program.parent_path() / ".." / ".." / "examples",
                                      program.parent_path() / ".." / "share" / "playdock"}) {
        if (fs::is_directory(candidate / "src", error)) {
            return fs::canonical(candidate, error);
        }
    }
    return std::nullopt;
}

// The text of a file; nullopt when it cannot be read.
std::optional<std::string> readFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A positive number member of the configuration, or the fallback; the fallback too when
// the text is no JSON object (the launch then reports it).
int sizeMember(const std::string& text, const char* key, int fallback) {
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains(key) || !record[key].is_number()) {
        return fallback;
    }
    const double size = record[key].get<double>();
    return size > 0 && size < 16384 ? static_cast<int>(std::ceil(size)) : fallback;
}

// Prints each console line and notes the game's exit command.
void printLine(void*, const char* text) {
    const std::string_view line(text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    constexpr std::string_view kCommandTag = "executeCommand\t";
    if (line.starts_with(kCommandTag)) {
        const nlohmann::json command =
            nlohmann::json::parse(line.substr(kCommandTag.size()), nullptr, false);
        gameExited = gameExited || (command.is_object() && command.value("cmd", "") == "exit_game");
    }
}

// Starts the engine on the desktop route, with the configuration's frame size; false,
// reported, when it does not start.
bool startEngine(const std::string& text) {
    const char* const searchPaths[] = {"src/", "res/"};
    playdock_set_console_line(printLine, nullptr);
    playdock_set_target_platform(PLAYDOCK_PLATFORM_DESKTOP);
    playdock_set_search_paths(searchPaths, 2);
    const playdock_status status = playdock_start(sizeMember(text, "width", kDefaultWidth),
                                                  sizeMember(text, "height", kDefaultHeight));
    if (status != PLAYDOCK_OK) {
        complain(std::string("the engine did not start: ") + playdock_last_error());
        return false;
    }
    return true;
}

// Runs one frame of `dt` seconds after the commands due; an error escaping it has gone to
// the crash handler, as in a host.
void runFrame(double dt) {
    playdock_runner::commandSchedule().beforeFrame(dt);
    playdock_run_frame(dt);
}

// Runs frames of the animation interval for the simulated seconds without drawing them;
// the last one is drawn when it is to be saved.
void runSimulated(double seconds, bool drawLast, playdock::runner::TapSchedule& taps) {
    const long long frames = std::llround(seconds / kFrameInterval);
    long long frame = 0;
    for (; frame < frames && !gameExited && !interrupted; ++frame) {
        taps.sendDue(static_cast<double>(frame) * kFrameInterval);
        playdock_set_drawing(drawLast && frame + 1 == frames ? 1 : 0);
        runFrame(kFrameInterval);
    }
    playdock_set_drawing(1);
    if (drawLast && frame < frames) {
        // Ended early: the picture as it stands, without advancing the game's time.
        playdock_run_frame(0);
    }
}

// Runs frames in real time until interrupted or until the game exits.
void runRealTime(playdock::runner::TapSchedule& taps) {
    using Clock = std::chrono::steady_clock;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameInterval));
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    Clock::time_point next = last;
    while (!gameExited && !interrupted) {
        taps.sendDue(std::chrono::duration<double>(Clock::now() - start).count());
        next += interval;
        std::this_thread::sleep_until(next);
        const Clock::time_point now = Clock::now();
        runFrame(std::chrono::duration<double>(now - last).count());
        last = now;
    }
}

// Launches the game; the exit status of the outcome.
int launch(const std::string& text) {
    const playdock_status status = playdock_load(text.c_str());
    switch (status) {
        case PLAYDOCK_OK:
            return kDone;
        case PLAYDOCK_MALFORMED_CONFIGURATION:
            complain(std::string("malformed launch configuration: ") + playdock_last_error());
            return kConfigurationMalformed;
        case PLAYDOCK_GAME_MODULE_MISSING:
            complain(std::string("game module not found: ") + playdock_last_error());
            return kModuleMissing;
        case PLAYDOCK_GAME_MODULE_FAILED:
            complain(std::string("the game module failed while it was created: ") +
                     playdock_last_error());
            return kModuleFailed;
        default:
            complain(std::string("the launch failed: ") + playdock_last_error());
            return kLaunchFailed;
    }
}

// Saves the last drawn frame; the exit status of the outcome.
int saveScreenshot(const fs::path& file) {
    playdock_frame_info frame;
    if (playdock_frame(&frame) != PLAYDOCK_OK ||
        !playdock::runner::saveFrameToPNG(frame, file.string())) {
        complain("cannot save the screenshot " + file.string());
        return kScreenshotFailed;
    }
    std::printf("screenshot: %s (%dx%d)\n", file.c_str(), frame.width, frame.height);
    return kDone;
}

// Reads the launch configuration of the options; nullopt, reported, when there is none.
std::optional<std::string> configurationText(const Options& options, const fs::path& workspace) {
    const fs::path file = options.configFile.value_or(
        workspace / options.module.value_or(kDefaultModule) / "config.json");
    std::optional<std::string> text = readFile(file);
    if (!text) {
        complain((options.configFile ? "cannot read the launch configuration "
                                     : "no launch configuration ") +
                 file.string());
    }
    return text;
}

// The run command: workspace, configuration, start-up, launch, frames, screenshot.
int run(Options& options) {
    const std::optional<fs::path> workspace = findWorkspace();
    std::error_code error;
    if (workspace) {
        fs::current_path(*workspace, error);
    }
    if (!workspace || error) {
        complain("cannot find the workspace folder (set PLAYDOCK_WORKSPACE)");
        return kNoWorkspace;
    }
    const std::optional<std::string> text = configurationText(options, *workspace);
    if (!text) {
        return kConfigurationMissing;
    }
    if (!startEngine(*text)) {
        return kLaunchFailed;
    }
    const int launched = launch(*text);
    if (launched != kDone) {
        return launched;
    }
    if (options.seconds) {
        runSimulated(*options.seconds, options.screenshot.has_value(), options.taps);
    } else {
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        runRealTime(options.taps);
    }
    return options.screenshot ? saveScreenshot(*options.screenshot) : kDone;
}

}  // namespace

// `playdock run ...`, `playdock scene ...` or `playdock --help`; the exit status tells how the run
// ended.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(kUsageText, stdout);
        std::fputs(playdock_runner::kSceneUsageText, stdout);
        return kDone;
    }
    if (!args.empty() && args[0] == "scene") {
        return playdock_runner::runSceneCommand(args);
    }
    std::string error;
    std::optional<Options> options = parseOptions(args, error);
    if (!options) {
        complain(error);
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    const int status = run(*options);
    playdock_shutdown();
    std::fflush(stdout);
    return status;
}
