// playdock: the desktop runner. `playdock run` starts the framework as a host would on the
// desktop build, launches a game package and drives its frames, printing every host
// command on the desktop route (console lines "executeCommand\t{...}").
//
// It works in the workspace folder: the folder that holds the common package (src/ and
// res/) and the game package folders, and from which the relative folders of a launch
// configuration are taken. The runner changes into it before the launch, so it runs the
// same from any working directory. See usage() for where the workspace is looked for.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "HostScript.h"
#include "MessageCommand.h"
#include "PngFile.h"
#include "SceneCommand.h"
#include "ScriptedHost.h"
#include "Transcript.h"
#include "Window.h"
#include "config.h"
#include "core/CrashHandler.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "main.h"
#include "playdock/playdock.h"
#include "util/Value.h"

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
    kNotSaved = 7,
    kTranscriptDiffers = 8,
    kHostScriptMalformed = 9,
    kNoWindow = 10,
};

// The frame size of the view when the configuration gives none.
constexpr float kDefaultWidth = 1334;
constexpr float kDefaultHeight = 750;

constexpr const char* kUsageText =
    R"(usage: playdock run [--module NAME | --config FILE] [--seconds S] [--screenshot FILE.png]
                    [--host android|ios|desktop] [--host-script FILE]
                    [--transcript FILE] [--expect FILE] [--window [--zoom F]]
                    [--tap T:X,Y]... [--command T:KEY[:PARAM]]...

Launches a game package on the desktop build, as a host would, and runs its frames.
  (no option)          the desktop debug launch: "../<module>/config.json" through the
                       search paths src/ and res/ of the workspace, module DemoIP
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
  --host KIND          play the host of that platform: its route (Java static calls,
                       Objective-C class calls, or the desktop console) and its answers
                       (sounds played and completed, memory figures, report answers,
                       network and image answers, query values); without --host and
                       --host-script the desktop console runs and nothing answers
  --host-script FILE   the host's script, JSON lines: timed actions ({"at": 1.0,
                       "command": "cocos_pause"}, "tap", "touch", "lifecycle",
                       "message_center", "key") and answer rules ({"on": "memory_info",
                       "figures": {...}}, "returns", "reply", "when", "ignore");
                       {"omit": [KEYS]} leaves commands out of the transcript and the
                       printed calls; implies --host desktop when --host is not given.
                       --tap and --command are shorthands of its timed lines
  --window             show the frames in a window of the frame size, in real time at
                       the frame rate: the mouse gives touches, Esc and Backspace the
                       back key, sound plays; closing the window ends the run. With
                       --seconds, it ends after that many seconds; --screenshot then
                       saves what the window shows
  --zoom F             the window's size as a multiple of the frame size (default 1)
  --transcript FILE    write every host call as one JSON line (simulated time, route,
                       class, method, signature or selector, arguments, answer)
  --expect FILE        compare the host calls with a stored transcript; the first
                       difference is shown and the exit status is 8

The workspace holds the common package (src/, res/) and the game packages; relative
folders in a launch configuration are taken from it. It is $PLAYDOCK_WORKSPACE, else
the build tree's examples folder next to the runner (<build>/examples), else the
installed <prefix>/share/playdock.

Exit status: 0 done, 1 no workspace, 2 usage, 3 configuration missing, 4 configuration
malformed, 5 game module missing, 6 game module failed while it was created, 7 screenshot
or transcript not saved, 8 the host calls differ from the expected transcript, 9 host script unreadable
or malformed, 10 no window (no display, or no SDL2).
)";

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
        if (option == "--window") {
            options.window = true;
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
        } else if (option == "--seconds" && secondsFrom(value)) {
            options.seconds = secondsFrom(value);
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
        } else if (option == "--zoom" && secondsFrom(value) && *secondsFrom(value) >= 0.1 &&
                   *secondsFrom(value) <= 8) {
            options.zoom = secondsFrom(value);
        } else if (option == "--expect" && !value.empty()) {
            options.expect = fs::absolute(value);
        } else {
            error = "bad option '" + option + " " + value + "'";
            return std::nullopt;
        }
    }
    if (options.zoom && !options.window) {
        error = "--zoom needs --window";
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

// The launch configuration as a record; nullopt, with the reason, when it is no JSON
// object.
std::optional<playdock::Value> parseConfiguration(const std::string& text, std::string& error) {
    try {
        playdock::Value record = playdock::readJson(text);
        if (record.is_object()) {
            return record;
        }
        error = "the text is JSON but no object";
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    return std::nullopt;
}

// A positive number member of the record, or the fallback.
float sizeMember(const playdock::Value& record, const char* key, float fallback) {
    const playdock::Value* value = playdock::member(record, key);
    return value != nullptr && value->is_number() && value->get<double>() > 0 &&
                   value->get<double>() < 100000
               ? value->get<float>()
               : fallback;
}

// Starts the engine and runs the entry script through the C interface, with the
// configuration's frame size; false, reported, when it does not start.
bool startEngine(const playdock::Value& record) {
    const auto width = static_cast<int>(std::ceil(sizeMember(record, "width", kDefaultWidth)));
    const auto height = static_cast<int>(std::ceil(sizeMember(record, "height", kDefaultHeight)));
    if (playdock_start(width, height) != PLAYDOCK_OK) {
        complain(std::string("the engine did not start: ") + playdock_last_error());
        return false;
    }
    return true;
}

// Runs one frame; an error escaping it goes to the crash handler, as in a host.
void runFrame(double dt) {
    try {
        engine::Director::getInstance()->mainLoop(dt);
    } catch (...) {
        playdock::handleCrash(std::current_exception());
    }
}

// Runs frames of the animation interval for the simulated seconds without drawing them;
// the last one is drawn when it is to be saved.
void runSimulated(double seconds, bool drawLast, playdock_runner::ScriptedHost& host) {
    engine::Director* director = engine::Director::getInstance();
    const double interval = director->getAnimationInterval();
    const long long frames = std::llround(seconds / interval);
    director->setRenderingEnabled(false);
    for (long long frame = 0; frame < frames && !host.gameExited() && !interrupted; ++frame) {
        host.beforeFrame(static_cast<double>(frame) * interval);
        runFrame(interval);
    }
    director->setRenderingEnabled(true);
    if (drawLast) {
        director->drawScene();
    }
}

// Runs frames in real time until interrupted or until the game exits.
void runRealTime(playdock_runner::ScriptedHost& host) {
    using Clock = std::chrono::steady_clock;
    engine::Director* director = engine::Director::getInstance();
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(director->getAnimationInterval()));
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
int launch(const Options& options, const std::string& text) {
    try {
        if (options.configFile) {
            playdock::load(text);
        } else {
            if (options.module) {
                playdock::config().LUMBA_COCOS_MODULE_NAME = *options.module;
            }
            playdock::desktopDebugLaunch();
        }
        return kDone;
    } catch (const engine::ModuleNotFound& failure) {
        complain(std::string("game module not found: ") + failure.what());
        return kModuleMissing;
    } catch (const std::exception& failure) {
        complain(std::string("the game module failed while it was created: ") + failure.what());
        return kModuleFailed;
    }
}

// Saves pixels as the screenshot; the exit status of the outcome.
int savePixels(const fs::path& file, int width, int height, int stride,
               const unsigned char* pixels) {
    if (!playdock_runner::writePng(file, width, height, stride, pixels)) {
        complain("cannot save the screenshot " + file.string());
        return kNotSaved;
    }
    std::printf("screenshot: %s (%dx%d)\n", file.c_str(), width, height);
    return kDone;
}

// Saves the last drawn frame; the exit status of the outcome.
int saveScreenshot(const fs::path& file) {
    playdock_frame_info frame{};
    if (playdock_frame(&frame) != PLAYDOCK_OK) {
        complain(std::string("no frame to save: ") + playdock_last_error());
        return kNotSaved;
    }
    return savePixels(file, frame.width, frame.height, frame.stride, frame.pixels);
}

// Runs frames of the animation interval in real time, each shown in the window, until the
// window closes, the game exits, the run is interrupted or the seconds (when given) are
// over; the exit status.
int runWindow(const Options& options, playdock_runner::ScriptedHost& host) {
    using Clock = std::chrono::steady_clock;
    const double interval = engine::Director::getInstance()->getAnimationInterval();
    const long long frames = options.seconds ? std::llround(*options.seconds / interval) : -1;
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    Clock::time_point next = Clock::now();
    std::unique_ptr<playdock_runner::Window> window;
    std::vector<playdock_runner::HostAction> input;
    playdock_frame_info frame{};
    for (long long count = 0; count != frames && !host.gameExited() && !interrupted; ++count) {
        input.clear();
        if (window && !window->takeInput(input)) {
            break;
        }
        host.beforeFrame(static_cast<double>(count) * interval);
        for (const playdock_runner::HostAction& action : input) {
            host.perform(action);
        }
        runFrame(interval);
        if (playdock_frame(&frame) != PLAYDOCK_OK) {
            continue;
        }
        if (!window) {
            std::string reason;
            window = playdock_runner::Window::open(frame.width, frame.height,
                                                   options.zoom.value_or(1.0), reason);
            if (!window) {
                complain("cannot open the window: " + reason);
                return kNoWindow;
            }
        }
        window->show(frame);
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
    int width = 0;
    int height = 0;
    const std::vector<unsigned char> shown = window->readPixels(width, height);
    return savePixels(*options.screenshot, width, height, width * 4, shown.data());
}

// Reads the launch configuration of the options; nullopt, reported, when there is none.
std::optional<std::string> configurationText(const Options& options, const fs::path& workspace) {
    if (options.configFile) {
        std::optional<std::string> text = readFile(*options.configFile);
        if (!text) {
            complain("cannot read the launch configuration " + options.configFile->string());
        }
        return text;
    }
    const std::string module = options.module.value_or(playdock::Config{}.LUMBA_COCOS_MODULE_NAME);
    std::optional<std::string> text =
        engine::FileUtils::getInstance()->getStringFromFile("../" + module + "/config.json");
    if (!text) {
        complain("no launch configuration " + (workspace / module / "config.json").string());
    }
    return text;
}

// The host script of the options with the shorthands added; nullopt, reported, when it
// cannot be read or is malformed.
std::optional<playdock_runner::HostScript> hostScriptOf(const Options& options) {
    playdock_runner::HostScript script;
    if (options.hostScript) {
        const std::optional<std::string> text = readFile(*options.hostScript);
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
    const fs::path scriptFolder =
        options.hostScript ? options.hostScript->parent_path() : workspace;
    host.emplace(options.host.value_or(playdock_runner::HostKind::Desktop), std::move(*script),
                 workspace, scriptFolder, answering);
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
            return kNotSaved;
        }
    }
    if (!options.expect) {
        return kDone;
    }
    const std::optional<std::string> expected = readFile(*options.expect);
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
    engine::FileUtils::getInstance()->setSearchPaths({"src/", "res/"});
    return true;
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
    std::string reason;
    const std::optional<playdock::Value> record = parseConfiguration(*text, reason);
    if (!record) {
        complain("malformed launch configuration: " + reason);
        return kConfigurationMalformed;
    }

    std::optional<playdock_runner::ScriptedHost> host;
    if (const int made = makeHost(options, workspace, host); made != kDone) {
        return made;
    }
    if (!host->install(options.seconds.has_value()) || !startEngine(*record)) {
        return kModuleFailed;
    }
    const int launched = launch(options, *text);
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

// `playdock run ...`, `playdock scene ...` or `playdock --help`; the exit status tells how the run
// ended.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::fputs(kUsageText, stdout);
        std::fputs(playdock_runner::kSceneUsageText, stdout);
        std::fputs(playdock_runner::kMessageUsageText, stdout);
        return kDone;
    }
    if (!args.empty() && (args[0] == "decode" || args[0] == "encode")) {
        return playdock_runner::runMessageCommand(args, enterWorkspace);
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
    std::fflush(stdout);
    return status;
}
