// playdock: the desktop runner. `playdock run` starts the framework as a host would,
// launches a game package and drives its frames. It plays the host of one platform (the
// scripted host: its route, its answers, a script's timed actions), prints every host call
// and can record them as a transcript; with --window the frames show in a window.
//
// It works in the workspace folder: the folder that holds the common package (src/ and
// res/) and the game package folders, and from which the relative folders of a launch
// configuration are taken. The runner changes into it before the launch, so it runs the
// same from any working directory. See the usage text for where the workspace is looked for.
//
// This is the runner module, which the launcher (main.cpp) opens for every command but --help.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostScript.h"
#include "Inputs.h"
#include "MessageCommand.h"
#include "RunnerEntry.h"
#include "SceneCommand.h"
#include "Screenshot.h"
#include "ScriptedHost.h"
#include "Transcript.h"
#include "Usage.h"
#include "Window.h"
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
    kTranscriptDiffers = 9,
    kHostScriptMalformed = 10,
    kNoWindow = 11,
};

// The game package launched when neither --module nor --config is given.
constexpr const char* kDefaultModule = "DemoIP";

// The frame size of the view when the configuration gives none.
constexpr int kDefaultWidth = 1334;
constexpr int kDefaultHeight = 750;
// The time between frames, in seconds: the 30 frames per second the framework sets up.
constexpr double kFrameInterval = 1.0 / 30;

struct Options {
    std::optional<std::string> module;
    std::optional<fs::path> configFile;
    std::optional<double> seconds;
    std::optional<fs::path> screenshot;
    std::optional<playdock_runner::HostKind> host;
    std::optional<fs::path> hostScript;
    std::optional<fs::path> transcript;
    std::optional<fs::path> expect;
    bool window = false;
    // The window draws through GL ES (--gles).
    bool gles = false;
    std::optional<double> zoom;
    // The timed lines of --tap and --command, in the order given.
    std::vector<playdock_runner::TimedAction> shorthands;
};

volatile std::sig_atomic_t interrupted = 0;

// Ends the real-time loop at the next frame.
void onInterrupt(int) {
    interrupted = 1;
}

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock: %s\n", message.c_str());
}

// The window's zoom of an option value; nullopt unless it is a number from 0.1 to 8.
std::optional<double> zoomFrom(const std::string& text) {
    const std::optional<double> zoom = playdock_runner::numberFrom(text);
    return zoom && *zoom >= 0.1 && *zoom <= 8 ? zoom : std::nullopt;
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
        if (option == "--window" || option == "--gles") {
            (option == "--window" ? options.window : options.gles) = true;
            continue;
        }
        if (index + 1 >= args.size()) {
            error = "unknown option or missing value: '" + option + "'";
            return std::nullopt;
        }
        const std::string& value = args[++index];
        if (option == "--module" && !value.empty()) {
            options.module = value;
        } else if (option == "--config") {
            options.configFile = fs::absolute(value);
        } else if (option == "--seconds" && playdock_runner::secondsFrom(value)) {
            options.seconds = playdock_runner::secondsFrom(value);
        } else if (option == "--screenshot" && !value.empty()) {
            options.screenshot = fs::absolute(value);
        } else if (option == "--tap" && playdock_runner::tapShorthand(value)) {
            options.shorthands.push_back(*playdock_runner::tapShorthand(value));
        } else if (option == "--command" && playdock_runner::commandShorthand(value)) {
            options.shorthands.push_back(*playdock_runner::commandShorthand(value));
        } else if (option == "--host" && playdock_runner::hostKindNamed(value)) {
            options.host = playdock_runner::hostKindNamed(value);
        } else if (option == "--host-script" && !value.empty()) {
            options.hostScript = fs::absolute(value);
        } else if (option == "--transcript" && !value.empty()) {
            options.transcript = fs::absolute(value);
        } else if (option == "--expect" && !value.empty()) {
            options.expect = fs::absolute(value);
        } else if (option == "--zoom" && zoomFrom(value)) {
            options.zoom = zoomFrom(value);
        } else {
            error = "bad option '" + option + " " + value + "'";
            return std::nullopt;
        }
    }
    if ((options.zoom || options.gles) && !options.window) {
        error = options.gles ? "--gles needs --window" : "--zoom needs --window";
        return std::nullopt;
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

// A positive number member of the configuration record, or the fallback.
int sizeMember(const nlohmann::json& record, const char* key, int fallback) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_number()) {
        return fallback;
    }
    const double size = record[key].get<double>();
    return size > 0 && size < 16384 ? static_cast<int>(std::ceil(size)) : fallback;
}

// The frame size the engine was started with.
int startedWidth = kDefaultWidth;
int startedHeight = kDefaultHeight;

// Starts the engine with the configuration's frame size, the defaults where it gives none
// or is no JSON object (the launch then reports it); the host's route and callbacks are
// installed before. False, reported, when it does not start.
bool startEngine(const std::string& text) {
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    startedWidth = sizeMember(record, "width", kDefaultWidth);
    startedHeight = sizeMember(record, "height", kDefaultHeight);
    const playdock_status status = playdock_start(startedWidth, startedHeight);
    if (status != PLAYDOCK_OK) {
        complain(std::string("the engine did not start: ") + playdock_last_error());
        return false;
    }
    return true;
}

// Runs one frame of `dt` seconds after the commands due; an error escaping it has gone to
// the crash handler, as in a host.
void runFrame(double dt) {
    playdock_run_frame(dt);
}

// Runs frames of the animation interval for the simulated seconds without drawing them;
// the last one is drawn when it is to be saved.
void runSimulated(double seconds, bool drawLast, playdock_runner::ScriptedHost& host) {
    const long long frames = std::llround(seconds / kFrameInterval);
    long long frame = 0;
    for (; frame < frames && !host.gameExited() && !interrupted; ++frame) {
        host.beforeFrame(static_cast<double>(frame) * kFrameInterval);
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
void runRealTime(playdock_runner::ScriptedHost& host) {
    using Clock = std::chrono::steady_clock;
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameInterval));
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    Clock::time_point next = last;
    while (!host.gameExited() && !interrupted) {
        host.beforeFrame(std::chrono::duration<double>(Clock::now() - start).count());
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

// Opens the window of --gles, its context current, and has the engine draw into it through
// GL ES at the window's size; nullptr, reported, when it cannot open.
std::unique_ptr<playdock_runner::Window> openGlesWindow(const Options& options) {
    std::string reason;
    auto window = playdock_runner::Window::openGles(startedWidth, startedHeight,
                                                    options.zoom.value_or(1.0), reason);
    if (!window) {
        complain("cannot open the window: " + reason);
        return nullptr;
    }
    int width = 0;
    int height = 0;
    window->drawableSize(width, height);
    playdock_resize(width, height);
    playdock_set_drawing_backend(PLAYDOCK_DRAWING_GLES);
    return window;
}

// Runs frames of the animation interval in real time, each shown in the window, until the
// window closes, the game exits, the run is interrupted or the seconds (when given) are
// over; the exit status. The window opens at the first drawn frame, in its size.
int runWindow(const Options& options, playdock_runner::ScriptedHost& host) {
    using Clock = std::chrono::steady_clock;
    const long long frames = options.seconds ? std::llround(*options.seconds / kFrameInterval) : -1;
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameInterval));
    Clock::time_point next = Clock::now();
    std::unique_ptr<playdock_runner::Window> window;
    std::vector<playdock_runner::HostAction> input;
    playdock_frame_info frame{};
    playdock_set_drawing(1);
    if (options.gles && !(window = openGlesWindow(options))) {
        return kNoWindow;
    }
    for (long long count = 0; count != frames && !host.gameExited() && !interrupted; ++count) {
        input.clear();
        if (window && !window->takeInput(input)) {
            break;
        }
        host.beforeFrame(static_cast<double>(count) * kFrameInterval);
        for (const playdock_runner::HostAction& action : input) {
            host.perform(action);
        }
        runFrame(kFrameInterval);
        if (options.gles) {
            window->present(options.screenshot && count + 1 == frames);
        } else if (playdock_frame(&frame) != PLAYDOCK_OK) {
            continue;
        } else if (!window) {
            std::string reason;
            window = playdock_runner::Window::open(frame.width, frame.height,
                                                   options.zoom.value_or(1.0), reason);
            if (!window) {
                complain("cannot open the window: " + reason);
                return kNoWindow;
            }
        }
        if (!options.gles) {
            window->show(frame);
        }
        next += step;
        std::this_thread::sleep_until(next);
    }
    if (!window) {
        complain("no frame was drawn for the window");
        return kNoWindow;
    }
    if (!options.screenshot) {
        return kDone;
    }
    playdock_frame_info shown{};
    const std::vector<unsigned char> pixels = window->readPixels(shown.width, shown.height);
    shown.stride = shown.width * 4;
    shown.pixels = pixels.data();
    if (pixels.empty() || !playdock::runner::saveFrameToPNG(shown, options.screenshot->string())) {
        complain("cannot save the screenshot " + options.screenshot->string());
        return kScreenshotFailed;
    }
    std::printf("screenshot: %s (%dx%d)\n", options.screenshot->c_str(), shown.width, shown.height);
    return kDone;
}

// The host script of the options with the shorthands added; nullopt, reported, when it
// cannot be read or is malformed.
std::optional<playdock_runner::HostScript> hostScriptOf(const Options& options) {
    playdock_runner::HostScript script;
    if (options.hostScript) {
        const std::optional<std::string> text = playdock_runner::readTextFile(*options.hostScript);
        std::string error;
        if (!text) {
            complain("cannot read the host script " + options.hostScript->string());
            return std::nullopt;
        }
        if (!script.addText(*text, error)) {
            complain("host script " + options.hostScript->string() + ", " + error);
            return std::nullopt;
        }
    }
    for (const playdock_runner::TimedAction& timed : options.shorthands) {
        script.addAction(timed);
    }
    return script;
}

// Makes the scripted host of the options; the exit status of the outcome.
int makeHost(const Options& options, const fs::path& workspace,
             std::optional<playdock_runner::ScriptedHost>& host) {
    std::optional<playdock_runner::HostScript> script = hostScriptOf(options);
    if (!script) {
        return kHostScriptMalformed;
    }
    const bool answering = options.host || options.hostScript;
    const bool recording = options.transcript || options.expect;
    const fs::path scriptFolder =
        options.hostScript ? options.hostScript->parent_path() : workspace;
    host.emplace(options.host.value_or(playdock_runner::HostKind::Desktop), std::move(*script),
                 workspace, scriptFolder, answering, recording);
    return kDone;
}

// Writes the transcript and compares it with the expected one, as the options say; the
// exit status of the outcome.
int finishTranscript(const Options& options, const playdock_runner::Transcript& transcript) {
    if (options.transcript) {
        std::ofstream out(*options.transcript, std::ios::binary);
        out << transcript.text();
        if (!out) {
            complain("cannot write the transcript " + options.transcript->string());
            return kScreenshotFailed;
        }
    }
    if (!options.expect) {
        return kDone;
    }
    const std::optional<std::string> expected = playdock_runner::readTextFile(*options.expect);
    if (!expected) {
        complain("cannot read the expected transcript " + options.expect->string());
        return kTranscriptDiffers;
    }
    if (const std::optional<std::string> difference =
            playdock_runner::firstDifference(transcript.records(), *expected)) {
        std::fprintf(stderr, "playdock: %s: %s", options.expect->c_str(), difference->c_str());
        return kTranscriptDiffers;
    }
    return kDone;
}

// Changes into the workspace and puts its src/ and res/ on the search paths; false,
// reported, when there is none.
bool enterWorkspace() {
    const std::optional<fs::path> workspace = findWorkspace();
    std::error_code error;
    if (workspace) {
        fs::current_path(*workspace, error);
    }
    if (!workspace || error) {
        complain("cannot find the workspace folder (set PLAYDOCK_WORKSPACE)");
        return false;
    }
    const char* const searchPaths[] = {"src/", "res/"};
    playdock_set_search_paths(searchPaths, 2);
    return true;
}

// Reads the launch configuration of the options; nullopt, reported, when there is none.
std::optional<std::string> configurationText(const Options& options, const fs::path& workspace) {
    const fs::path file = options.configFile.value_or(
        workspace / options.module.value_or(kDefaultModule) / "config.json");
    std::optional<std::string> text = playdock_runner::readTextFile(file);
    if (!text) {
        complain((options.configFile ? "cannot read the launch configuration "
                                     : "no launch configuration ") +
                 file.string());
    }
    return text;
}

// The run command: workspace, configuration, start-up, launch, frames, screenshot.
int run(Options& options) {
    if (!enterWorkspace()) {
        return kNoWorkspace;
    }
    const fs::path workspace = fs::current_path();
    const std::optional<std::string> text = configurationText(options, workspace);
    if (!text) {
        return kConfigurationMissing;
    }
    std::optional<playdock_runner::ScriptedHost> host;
    if (const int made = makeHost(options, workspace, host); made != kDone) {
        return made;
    }
    if (!host->install(options.seconds.has_value()) || !startEngine(*text)) {
        return kLaunchFailed;
    }
    const int launched = launch(*text);
    if (launched != kDone) {
        return launched;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    int saved = kDone;
    if (options.window) {
        saved = runWindow(options, *host);
    } else if (options.seconds) {
        playdock_audio_set_output(0);
        runSimulated(*options.seconds, options.screenshot.has_value(), *host);
    } else {
        runRealTime(*host);
    }
    if (!options.window && options.screenshot) {
        saved = saveScreenshot(*options.screenshot);
    }
    const int compared = finishTranscript(options, host->transcript());
    return saved != kDone ? saved : compared;
}

}  // namespace

// The runner module's entry: `playdock run ...`, `playdock scene ...`, `playdock decode ...`
// or `playdock encode ...` as the launcher received them; the exit status tells how the run
// ended.
extern "C" int playdock_runner_main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "decode" || args[0] == "encode")) {
        const int status = playdock_runner::runMessageCommand(args, enterWorkspace);
        playdock_shutdown();
        return status;
    }
    if (!args.empty() && args[0] == "scene") {
        return playdock_runner::runSceneCommand(args);
    }
    std::string error;
    std::optional<Options> options = parseOptions(args, error);
    if (!options) {
        complain(error);
        std::fputs(playdock_runner::kRunUsageText, stderr);
        return kUsage;
    }
    const int status = run(*options);
    playdock_shutdown();
    std::fflush(stdout);
    return status;
}
