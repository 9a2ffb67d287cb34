// playdock: the desktop runner. `playdock run` starts the framework as a host would,
// launches a game package and drives its frames. It plays the host of one platform (the
// scripted host: its route, its answers, a script's timed actions), prints every host call
// and can record them as a transcript; with --window the frames show in a window. The
// game's warnings and errors go to stderr once each, readable; a failure that the crash
// handler caught during the run gives its own exit status; with --watch a change of the
// game's files relaunches it.
//
// It works in the workspace folder (Workspace.h), into which it changes before the launch,
// so it runs the same from any working directory.
#include "Runner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ConfigCheck.h"
#include "Inputs.h"
#include "RunDiagnostics.h"
#include "Screenshot.h"
#include "ScriptedHost.h"
#include "Transcript.h"
#include "Watcher.h"
#include "Window.h"
#include "Workspace.h"
#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game package launched when neither --module nor --config is given.
constexpr const char* kDefaultModule = "DemoIP";
// The frame size of the view when the configuration gives none.
constexpr int kDefaultWidth = 1334;
constexpr int kDefaultHeight = 750;
// The time between frames, in seconds: the 30 frames per second the framework sets up.
constexpr double kFrameInterval = 1.0 / 30;
// How far a frame's time may lie before a moment and still show it.
constexpr double kTimeTolerance = 1e-6;

volatile std::sig_atomic_t interrupted = 0;

// The launcher's arguments, for the restart that a changed plugin needs.
char** launchArguments = nullptr;

// Ends the run at the next frame.
void onInterrupt(int) {
    interrupted = 1;
}

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock: %s\n", message.c_str());
}

// Drops a console line: the clean-up's lines after a quiet run.
void discardLine(void*, const char*) {}

// Seconds since a moment of the steady clock.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What one `run` holds while it runs.
struct Session {
    Session(RunOptions& runOptions, fs::path workspaceFolder, fs::path startedIn)
        : options(runOptions),
          workspace(std::move(workspaceFolder)),
          startFolder(std::move(startedIn)),
          diagnostics(runOptions.logLevel) {}

    RunOptions& options;
    fs::path workspace;
    // The working folder the runner was started in: where window screenshots go.
    fs::path startFolder;
    std::optional<ScriptedHost> host;
    RunDiagnostics diagnostics;
    FrameTimes times;
    // The --screenshot-at pictures not taken yet, latest first.
    std::vector<TimedScreenshot> shots;
    std::optional<Watcher> watcher;
    // The latest relaunch failed: the last good frame stays shown.
    bool broken = false;
    // A relaunch waits for its first frame to be reported.
    std::optional<Clock::time_point> relaunched;
    int windowShots = 0;
};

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

// The game folder a launch configuration names: the last part of its "path"; "" for none.
std::string gameFolderOf(const std::string& text) {
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object() || !record.contains("path") || !record["path"].is_string()) {
        return "";
    }
    const std::string path = record["path"].get<std::string>();
    return path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
}

// "; the workspace W has the packages ..." for a game folder taken from the workspace (a
// relative "path"); "" for one given by absolute path.
std::string workspaceHint(const Session& session, const std::string& text) {
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    const bool relative = record.is_object() && record.contains("path") &&
                          record["path"].is_string() &&
                          !record["path"].get<std::string>().starts_with("/");
    return relative ? "; " + packagesHint(session.workspace, gameFolderOf(text)) : "";
}

// Launches the game; the exit status of the outcome, with what to do about a failure.
int launch(const Session& session, const std::string& text) {
    const playdock_status status = playdock_load(text.c_str());
    switch (status) {
        case PLAYDOCK_OK:
            return kDone;
        case PLAYDOCK_MALFORMED_CONFIGURATION:
            complain(std::string("malformed launch configuration: ") + playdock_last_error());
            return kConfigurationMalformed;
        case PLAYDOCK_GAME_MODULE_MISSING:
            complain(std::string("game module not found: ") + playdock_last_error() +
                     workspaceHint(session, text));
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

// Saves the last drawn frame to a file; false, reported, when it cannot.
bool saveDrawnFrame(const fs::path& file) {
    playdock_frame_info frame;
    if (playdock_frame(&frame) != PLAYDOCK_OK ||
        !playdock::runner::saveFrameToPNG(frame, file.string())) {
        complain("cannot save the screenshot " + file.string());
        return false;
    }
    std::printf("screenshot: %s (%dx%d)\n", file.c_str(), frame.width, frame.height);
    return true;
}

// Whether a --screenshot-at picture is due once the game's time reaches `time`.
bool shotDue(const Session& session, double time) {
    return !session.shots.empty() && session.shots.back().at <= time + kTimeTolerance;
}

// Saves every --screenshot-at picture due at `time` from the frame just drawn; false when
// one could not be saved.
bool saveDueShots(Session& session, double time) {
    bool saved = true;
    while (shotDue(session, time)) {
        saved = saveDrawnFrame(session.shots.back().file) && saved;
        session.shots.pop_back();
    }
    return saved;
}

// Runs one frame of `dt` seconds, timed, after the commands due; an error escaping it has
// gone to the crash handler, as in a host. Reports the first frame after a relaunch.
void runFrame(Session& session, double dt) {
    const Clock::time_point start = Clock::now();
    playdock_run_frame(dt);
    session.times.add(secondsSince(start));
    if (session.relaunched && !session.broken) {
        std::fprintf(stderr, "playdock: relaunched; first frame after %.1f ms\n",
                     1000 * secondsSince(*session.relaunched));
        session.relaunched.reset();
    }
}

// Runs frames of the animation interval for the simulated seconds; only those that are
// saved are drawn. False when a picture could not be saved.
bool runSimulated(Session& session, double seconds) {
    const bool drawLast = session.options.screenshot.has_value();
    const long long frames = std::llround(seconds / kFrameInterval);
    bool saved = true;
    long long frame = 0;
    for (; frame < frames && !session.host->gameExited() && !interrupted; ++frame) {
        session.host->beforeFrame(static_cast<double>(frame) * kFrameInterval);
        const double after = static_cast<double>(frame + 1) * kFrameInterval;
        playdock_set_drawing((drawLast && frame + 1 == frames) || shotDue(session, after) ? 1 : 0);
        runFrame(session, kFrameInterval);
        saved = saveDueShots(session, after) && saved;
    }
    playdock_set_drawing(1);
    if (drawLast && frame < frames) {
        // Ended early: the picture as it stands, without advancing the game's time.
        playdock_run_frame(0);
    }
    return saved;
}

// Re-reads the launch configuration and launches the game again (the launch's clean step
// drops the running one); a failure is reported and leaves the last good frame shown.
void relaunch(Session& session, const std::string& why);

// Restarts the runner with the same arguments in the folder it was started in: a game
// plugin cannot be swapped in a process. Returns only when the restart fails (reported).
void restart(const Session& session) {
    std::fflush(stdout);
    std::fflush(stderr);
    playdock_shutdown();
    std::error_code error;
    fs::current_path(session.startFolder, error);
    execv("/proc/self/exe", launchArguments);
    complain("cannot restart the runner for the changed plugin");
}

// Waits up to `timeout` for the watched files to change and acts on a change; whether
// the game was relaunched.
bool watchFor(Session& session, Clock::duration timeout) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    const std::optional<Change> change =
        session.watcher->wait(std::max(wait, std::chrono::milliseconds(0)));
    if (!change) {
        return false;
    }
    if (change->library) {
        std::fprintf(stderr, "playdock: %s changed: restarting\n", change->file.c_str());
        restart(session);
    }
    relaunch(session, change->file.string());
    return true;
}

// Waits until the next frame is due, watching the files when --watch is on; a relaunch
// ends the wait at once, so that its first frame follows without delay.
void waitUntil(Session& session, Clock::time_point next) {
    if (!session.watcher || !watchFor(session, next - Clock::now())) {
        std::this_thread::sleep_until(next);
    }
}

// Runs frames in real time until interrupted or until the game exits.
void runRealTime(Session& session) {
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameInterval));
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    Clock::time_point next = last;
    while ((session.options.watch || !session.host->gameExited()) && !interrupted) {
        session.host->beforeFrame(secondsSince(start));
        next += interval;
        waitUntil(session, next);
        const Clock::time_point now = Clock::now();
        runFrame(session, std::chrono::duration<double>(now - last).count());
        saveDueShots(session, secondsSince(start));
        last = now;
    }
}

// Saves what the window shows; false, reported, when it cannot.
bool saveWindow(const playdock_runner::Window& window, const fs::path& file) {
    playdock_frame_info shown{};
    const std::vector<unsigned char> pixels = window.readPixels(shown.width, shown.height);
    shown.stride = shown.width * 4;
    shown.pixels = pixels.data();
    if (pixels.empty() || !playdock::runner::saveFrameToPNG(shown, file.string())) {
        complain("cannot save the screenshot " + file.string());
        return false;
    }
    std::printf("screenshot: %s (%dx%d)\n", file.c_str(), shown.width, shown.height);
    return true;
}

// Acts on the window's own keys: F5 relaunches, F12 saves what it shows.
void windowKeys(Session& session, Window& window) {
    if (window.takeRelaunch()) {
        relaunch(session, "the relaunch key");
    }
    if (window.takeScreenshot()) {
        saveWindow(window, session.startFolder /
                               ("playdock-" + std::to_string(++session.windowShots) + ".png"));
    }
}

// Shows a drawn frame in the window, opening it at the first one; false, reported, when
// it cannot be opened.
bool showFrame(Session& session, std::unique_ptr<Window>& window) {
    if (session.options.gles) {
        window->present(true);
        return true;
    }
    playdock_frame_info frame{};
    if (session.broken || playdock_frame(&frame) != PLAYDOCK_OK) {
        return true;
    }
    if (!window) {
        std::string reason;
        window =
            Window::open(frame.width, frame.height, session.options.zoom.value_or(1.0), reason);
        if (!window) {
            complain("cannot open the window: " + reason);
            return false;
        }
    }
    window->show(frame);
    return true;
}

// Opens the window of --gles, its context current, and has the engine draw into it through
// GL ES at the window's size; nullptr, reported, when it cannot open.
std::unique_ptr<Window> openGlesWindow(const RunOptions& options) {
    std::string reason;
    auto window = Window::openGles(startedWidth, startedHeight, options.zoom.value_or(1.0), reason);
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
// over; the exit status. The window opens at the first drawn frame, in its size. With --gles it
// opens first, and the engine draws into its GL context.
int runWindow(Session& session) {
    const RunOptions& options = session.options;
    const long long frames = options.seconds ? std::llround(*options.seconds / kFrameInterval) : -1;
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameInterval));
    Clock::time_point next = Clock::now();
    std::unique_ptr<Window> window;
    std::vector<HostAction> input;
    playdock_set_drawing(1);
    if (options.gles && !(window = openGlesWindow(options))) {
        return kNoWindow;
    }
    for (long long count = 0;
         count != frames && (options.watch || !session.host->gameExited()) && !interrupted;
         ++count) {
        input.clear();
        if (window && !window->takeInput(input)) {
            break;
        }
        if (window) {
            windowKeys(session, *window);
        }
        session.host->beforeFrame(static_cast<double>(count) * kFrameInterval);
        for (const HostAction& action : input) {
            session.host->perform(action);
        }
        runFrame(session, kFrameInterval);
        // Before the frame is shown: a GL window's frame is read back before its swap.
        saveDueShots(session, static_cast<double>(count + 1) * kFrameInterval);
        if (!showFrame(session, window)) {
            return kNoWindow;
        }
        next += step;
        waitUntil(session, next);
    }
    if (!window) {
        complain("no frame was drawn for the window");
        return kNoWindow;
    }
    return options.screenshot && !saveWindow(*window, *options.screenshot) ? kScreenshotFailed
                                                                           : kDone;
}

// The host script of the options with the shorthands added; nullopt, reported, when it
// cannot be read or is malformed.
std::optional<HostScript> hostScriptOf(const RunOptions& options) {
    HostScript script;
    if (options.hostScript) {
        const std::optional<std::string> text = readTextFile(*options.hostScript);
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
    for (const TimedAction& timed : options.shorthands) {
        script.addAction(timed);
    }
    return script;
}

// Makes the scripted host of the options, which tells the session what it hears; the
// exit status of the outcome.
int makeHost(Session& session) {
    const RunOptions& options = session.options;
    std::optional<HostScript> script = hostScriptOf(options);
    if (!script) {
        return kHostScriptMalformed;
    }
    const bool answering = options.host || options.hostScript;
    const bool recording = options.transcript || options.expect;
    const fs::path scriptFolder =
        options.hostScript ? options.hostScript->parent_path() : session.workspace;
    session.host.emplace(options.host.value_or(HostKind::Desktop), std::move(*script),
                         session.workspace, scriptFolder, answering, recording);
    session.host->setQuiet(options.quiet);
    RunDiagnostics& diagnostics = session.diagnostics;
    session.host->observeCommands(
        [&diagnostics](const std::string& key, const std::optional<std::string>& params) {
            diagnostics.heard(key, params);
        });
    return kDone;
}

// Writes the transcript and compares it with the expected one, as the options say; the
// exit status of the outcome.
int finishTranscript(const RunOptions& options, const Transcript& transcript) {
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
    const std::optional<std::string> expected = readTextFile(*options.expect);
    if (!expected) {
        complain("cannot read the expected transcript " + options.expect->string());
        return kTranscriptDiffers;
    }
    if (const std::optional<std::string> difference =
            firstDifference(transcript.records(), *expected)) {
        std::fprintf(stderr, "playdock: %s: %s", options.expect->c_str(), difference->c_str());
        return kTranscriptDiffers;
    }
    return kDone;
}

// The launch configuration file of the options.
fs::path configurationFile(const Session& session) {
    return session.options.configFile.value_or(
        session.workspace / session.options.module.value_or(kDefaultModule) / "config.json");
}

// Reads the launch configuration and warns about keys the framework does not read;
// nullopt, reported with what to do, when there is none.
std::optional<std::string> configurationText(const Session& session) {
    const fs::path file = configurationFile(session);
    std::optional<std::string> text = readTextFile(file);
    if (!text && session.options.configFile) {
        complain("cannot read the launch configuration " + file.string());
    } else if (!text) {
        complain("no launch configuration " + file.string() + "; " +
                 packagesHint(session.workspace, session.options.module.value_or(kDefaultModule)));
    }
    if (text) {
        const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
        for (const std::string& warning : configurationWarnings(record)) {
            complain(warning);
        }
        if (const std::optional<std::string> common =
                commonFolderWarning(record, session.workspace)) {
            complain(*common);
        }
    }
    return text;
}

void relaunch(Session& session, const std::string& why) {
    std::fprintf(stderr, "playdock: %s: relaunching\n", why.c_str());
    session.relaunched = Clock::now();
    const std::optional<std::string> text = configurationText(session);
    session.broken = !text || launch(session, *text) != kDone;
    if (session.broken) {
        complain("the relaunch failed; the last good frame stays until the next change");
    }
}

// The folders whose changes relaunch the game: the configuration's folder, the game
// package's and the common package's src/ and res/.
std::vector<fs::path> watchedFolders(const Session& session, const std::string& text) {
    std::vector<fs::path> folders = {configurationFile(session).parent_path(),
                                     session.workspace / "src", session.workspace / "res"};
    const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    for (const char* key : {"path", "common"}) {
        if (record.is_object() && record.contains(key) && record[key].is_string()) {
            const fs::path folder =
                (session.workspace / record[key].get<std::string>()).lexically_normal();
            folders.push_back(key == std::string("path") ? folder : folder / "src");
            if (key != std::string("path")) {
                folders.push_back(folder / "res");
            }
        }
    }
    return folders;
}

// Starts watching the game's folders; false, reported, when inotify refuses.
bool startWatching(Session& session, const std::string& text) {
    std::string error;
    std::optional<Watcher> watcher = Watcher::watch(watchedFolders(session, text), error);
    if (!watcher) {
        complain("cannot watch the game's files: " + error);
        return false;
    }
    session.watcher.emplace(std::move(*watcher));
    std::fprintf(stderr, "playdock: watching the game's files; a change relaunches it\n");
    return true;
}

// Runs the frames as the options say; the exit status of the pictures saved.
int runFrames(Session& session) {
    const RunOptions& options = session.options;
    if (options.window) {
        return runWindow(session);
    }
    bool saved = true;
    if (options.seconds) {
        playdock_audio_set_output(0);
        saved = runSimulated(session, *options.seconds);
        if (!options.quiet && *options.seconds > 0) {
            std::fprintf(stderr, "playdock: %s\n", session.times.summary().c_str());
        }
    } else {
        runRealTime(session);
    }
    if (options.screenshot) {
        saved = saveDrawnFrame(*options.screenshot) && saved;
    }
    return saved ? kDone : kScreenshotFailed;
}

// The exit status for the failures the crash handler caught, reported.
int failureStatus(const Session& session) {
    const std::size_t failures = session.diagnostics.failures();
    if (failures == 0 || session.options.watch) {
        return kDone;
    }
    complain("the game raised an error " + std::to_string(failures) +
             (failures == 1 ? " time" : " times") +
             " during the run, first: " + session.diagnostics.firstFailure() +
             (session.options.keepGoing ? "" : " (exit status 12; --keep-going ignores it)"));
    return session.options.keepGoing ? kDone : kGameFailed;
}

// The run once the engine has started: launch, frames, pictures, transcript; the exit
// status.
int runStarted(Session& session, const std::string& text) {
    const int launched = launch(session, text);
    session.broken = launched != kDone;
    if (session.broken && !session.options.watch) {
        return launched;
    }
    if (session.options.watch && !startWatching(session, text)) {
        return kLaunchFailed;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const int framed = runFrames(session);
    const int compared = finishTranscript(session.options, session.host->transcript());
    const int failed = failureStatus(session);
    return framed != kDone ? framed : compared != kDone ? compared : failed;
}

}  // namespace

bool enterWorkspace() {
    const std::optional<fs::path> workspace = findWorkspace();
    std::error_code error;
    if (workspace) {
        fs::current_path(*workspace, error);
    }
    if (!workspace || error) {
        complain(
            "cannot find the workspace folder (set PLAYDOCK_WORKSPACE to the folder that "
            "holds src/, res/ and the game packages)");
        return false;
    }
    const char* const searchPaths[] = {"src/", "res/"};
    playdock_set_search_paths(searchPaths, 2);
    return true;
}

void keepLaunchArguments(char** argv) {
    launchArguments = argv;
}

int runCommand(RunOptions& options) {
    const fs::path startFolder = fs::current_path();
    if (!enterWorkspace()) {
        return kNoWorkspace;
    }
    Session session(options, fs::current_path(), startFolder);
    session.shots = options.screenshotsAt;
    std::stable_sort(
        session.shots.begin(), session.shots.end(),
        [](const TimedScreenshot& a, const TimedScreenshot& b) { return a.at > b.at; });
    const std::optional<std::string> text = configurationText(session);
    if (!text) {
        return kConfigurationMissing;
    }
    if (const int made = makeHost(session); made != kDone) {
        return made;
    }
    if (!session.host->install(options.seconds.has_value()) || !startEngine(*text)) {
        return kLaunchFailed;
    }
    const int status = runStarted(session, *text);
    session.host.reset();
    if (options.quiet) {
        playdock_set_console_line(discardLine, nullptr);
    }
    playdock_shutdown();
    std::fflush(stdout);
    return status;
}

}  // namespace playdock_runner
