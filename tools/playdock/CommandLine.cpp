// The runner's commands on CLI11: run, scene tree|render, skeleton info|render, decode,
// encode, new. Every value is checked where it is parsed, so a bad one names its option;
// unknown options and commands are collected as extras and answered with the nearest
// known name.
#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Inputs.h"
#include "MessageCommand.h"
#include "NewPackage.h"
#include "Runner.h"
#include "SceneCommand.h"
#include "SkeletonCommand.h"
#include "Suggest.h"
#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;

// The command chosen on the command line, ready to run.
using Action = std::function<int()>;

// A value error of an option, as CLI11 reports it.
[[noreturn]] void refuse(const std::string& option, const std::string& why) {
    // CLI11 joins the two texts as "option: why". ValidationError derives from ParseError, so the
    // throw leaves app.parse and ends in runCommandLine as a usage error, before any command has
    // run.
    throw CLI::ValidationError(option, why);
}

// The placeholder of an option's value in the help: the expected shape when it is short,
// else VALUE.
std::string metavar(const std::string& expected) {
    // This is the exact text addFile passes as the expected shape, so the two must change
    // together.
    if (expected == "a file name") {
        return "FILE";
    }
    // "T:X,Y" has no space and is shown as it is, whereas "WxH, each from 1 to 16384" goes on to
    // the last line and becomes VALUE.
    if (expected.find(' ') == std::string::npos) {
        return expected;
    }
    // "a number from 0.1 to 8" gives NUMBER, "a package name" gives VALUE. The wording that
    // callers choose for `expected` therefore also decides the help's placeholder.
    return expected.starts_with("a number") ? "NUMBER" : "VALUE";
}

// An option whose text, checked by `parse`, is stored by `store`; `parse` returns false
// for a value that makes no sense, reported as `expected`.
template <class Parse>
CLI::Option* addChecked(CLI::App& command, const std::string& name, const std::string& help,
                        const std::string& expected, Parse parse) {
    // CLI11 takes several spellings in one text, separated by commas; an error names the first.
    // Without a comma find returns npos and substr keeps the whole name.
    const std::string option = name.substr(0, name.find(','));
    // CLI11 calls the lambda during app.parse, after this function has returned, so it holds
    // copies of `option`, `expected` and `parse`. Whatever `parse` itself refers to must also live
    // until then.
    return command
        .add_option_function<std::string>(
            name,
            [option, expected, parse](const std::string& value) {
                // `parse` stores and judges in one step, so a refused value may already stand in
                // the options. That has no effect, since refuse ends the parse and the command is
                // not run.
                if (!parse(value)) {
                    refuse(option, "expected " + expected + ", got '" + value + "'");
                }
            },
            help)
        ->type_name(metavar(expected));
}

// An option naming a file, stored as an absolute path.
CLI::Option* addFile(CLI::App& command, const std::string& name, std::optional<fs::path>& file,
                     const std::string& help) {
    // The lambda writes through a reference to the caller's optional, which has to outlive the
    // parse. The add functions ensure this by keeping the options struct in a shared_ptr held by
    // the command's callback.
    return addChecked(command, name, help, "a file name", [&file](const std::string& value) {
        if (value.empty()) {
            return false;
        }
        // A relative name is resolved against the current folder now, so a later change of folder
        // does not move the file.
        file = fs::absolute(value);
        return true;
    });
}

// "T:FILE" of --screenshot-at; false when malformed.
bool addTimedScreenshot(const std::string& value, std::vector<TimedScreenshot>& out) {
    // The first colon ends the time, so the file name may hold colons itself: "1.5:shots:a.png"
    // gives the time 1.5 and the file "shots:a.png". "1.5:" has no file name and is refused.
    const std::size_t colon = value.find(':');
    if (colon == std::string::npos || colon + 1 == value.size()) {
        return false;
    }
    const std::optional<double> at = secondsFrom(value.substr(0, colon));
    if (!at) {
        return false;
    }
    // The entry is added only after both parts have passed, so a malformed value leaves the list
    // as it was.
    out.push_back({*at, fs::absolute(value.substr(colon + 1))});
    return true;
}

// The log levels, most severe first.
const std::vector<std::string>& logLevels() {
    static const std::vector<std::string> levels = {"FATAL", "ERROR", "WARN",
                                                    "INFO",  "DEBUG", "TRACE"};
    return levels;
}

// The options of `playdock run` that choose the launch and the run's length.
void addLaunchOptions(CLI::App& run, RunOptions& options) {
    addChecked(run, "--module", "a game package folder of the workspace (default DemoIP)",
               "a package name", [&options](const std::string& value) {
                   options.module = value;
                   return !value.empty();
               });
    addFile(run, "--config", options.configFile, "a launch configuration file");
    // The option is kept in a variable because --watch below must name it in excludes.
    CLI::Option* seconds =
        addChecked(run, "--seconds",
                   "run S simulated seconds at 30 frames per second, as fast as possible; without "
                   "it, run in real time until interrupted or until the game exits",
                   "a number of seconds, 0 or more", [&options](const std::string& value) {
                       options.seconds = secondsFrom(value);
                       return options.seconds.has_value();
                   });
    // excludes works in both directions: --watch runs until interrupted and --seconds sets a fixed
    // length, so CLI11 refuses the two together whichever comes first.
    run.add_flag("--watch", options.watch,
                 "relaunch the game (clean step, load) whenever a file of its package or of "
                 "the common package changes; a changed plugin restarts the runner; runs in "
                 "real time until interrupted")
        ->excludes(seconds);
}

// The options of `playdock run` that play the host.
void addHostOptions(CLI::App& run, RunOptions& options) {
    addChecked(run, "--host", "play the host of that platform: its route and its answers",
               "android, ios or desktop", [&options](const std::string& value) {
                   // hostKindNamed gives nullopt for a name it does not know, and the same
                   // optional serves as the stored value and as the verdict.
                   options.host = hostKindNamed(value);
                   return options.host.has_value();
               });
    addFile(run, "--host-script", options.hostScript,
            "the host's script, JSON lines (see playdock --help); implies --host desktop");
    // trigger_on_parse runs the lambda at each occurrence with that occurrence's value, and
    // TakeAll permits the repetition. Two --tap options thus add two entries. Without these
    // settings the option would not collect its values one by one.
    addChecked(run, "--tap", "a touch down and up at simulated time T at the view's point X,Y",
               "T:X,Y",
               [&options](const std::string& value) {
                   const std::optional<TimedAction> tap = tapShorthand(value);
                   if (tap) {
                       options.shorthands.push_back(*tap);
                   }
                   return tap.has_value();
               })
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    addChecked(run, "--command", "send the host command KEY (with PARAM) T seconds in",
               "T:KEY[:PARAM]",
               [&options](const std::string& value) {
                   // Commands go into the same list as taps, in the order they are typed.
                   // "2:open:a:b" is split at the first two colons only, so the parameter is
                   // "a:b".
                   const std::optional<TimedAction> command = commandShorthand(value);
                   if (command) {
                       options.shorthands.push_back(*command);
                   }
                   return command.has_value();
               })
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    addFile(run, "--transcript", options.transcript, "write every host call as one JSON line");
    addFile(run, "--expect", options.expect,
            "compare the host calls with a stored transcript (exit status 9 on a difference)");
}

// The options of `playdock run` for pictures, the window and the output.
void addOutputOptions(CLI::App& run, RunOptions& options) {
    addFile(run, "--screenshot", options.screenshot, "save the last frame as a PNG file");
    addChecked(run, "--screenshot-at", "save the frame at simulated time T as FILE (repeatable)",
               "T:FILE.png",
               [&options](const std::string& value) {
                   return addTimedScreenshot(value, options.screenshotsAt);
               })
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // --zoom and --gles below take this pointer for their needs(window), so the flag has to be
    // added before them. CLI11 then refuses either of them when --window is not given.
    CLI::Option* window = run.add_flag(
        "--window", options.window,
        "show the frames in a window, in real time (mouse: touches; Esc, Backspace: back; "
        "F5: relaunch; F12: screenshot)");
    addChecked(run, "--zoom", "the window's size as a multiple of the frame size (0.1 to 8)",
               "a number from 0.1 to 8",
               [&options](const std::string& value) {
                   const std::optional<double> zoom = numberFrom(value);
                   options.zoom = zoom;
                   // Both bounds are included. A value that is not a number at all fails the first
                   // test, and a NaN would fail the comparisons.
                   return zoom && *zoom >= 0.1 && *zoom <= 8;
               })
        ->needs(window);
    run.add_flag("--gles", options.gles,
                 "draw the window through OpenGL ES 2.0, as on a device (the view takes the "
                 "window's size)")
        ->needs(window);
    run.add_flag("--quiet,-q", options.quiet, "print no host calls on stdout and no frame summary");
    addChecked(run, "--log-level",
               "the least severe of the game's log records shown on stderr (default WARN)",
               "FATAL, ERROR, WARN, INFO, DEBUG or TRACE", [&options](const std::string& value) {
                   options.logLevel = value;
                   // The comparison is exact, so "warn" in small letters is refused. A level added
                   // to logLevels must also be added to the expected text above, which is written
                   // out by hand.
                   return std::find(logLevels().begin(), logLevels().end(), value) !=
                          logLevels().end();
               });
    run.add_flag("--keep-going", options.keepGoing,
                 "exit with 0 even when the game raised an error during the run");
}

// `playdock run`.
void addRun(CLI::App& app, Action& action) {
    // The options are shared because they outlive this function: the lambdas added below refer to
    // *options, and the callback at the end holds the pointer for as long as the command exists.
    auto options = std::make_shared<RunOptions>();
    CLI::App* run = app.add_subcommand("run", "launch a game package as a host would and run it");
    addLaunchOptions(*run, *options);
    addHostOptions(*run, *options);
    addOutputOptions(*run, *options);
    // get_option throws for a name that has not been added, so this must come after
    // addLaunchOptions. A package and a configuration file are two ways to choose the launch,
    // hence only one may be given.
    run->get_option("--module")->excludes(run->get_option("--config"));
    run->footer(
        "Exit status: 0 done, 1 no workspace, 2 usage, 3 configuration missing, 4 configuration\n"
        "malformed, 5 game module missing, 6 game module failed while it was created, 7\n"
        "screenshot or transcript not saved, 8 the engine did not start or the launch failed\n"
        "otherwise, 9 the host calls differ from the expected transcript, 10 host script\n"
        "unreadable or malformed, 11 no window, 12 the game raised an error during the run.");
    // The callback runs inside app.parse and only stores the action. Running the command here
    // would start it before runCommandLine has looked for unknown words. `action` is
    // runCommandLine's variable, taken by reference; the stored lambda keeps its own share of the
    // options.
    run->callback([&action, options] { action = [options] { return runCommand(*options); }; });
}

// One `playdock scene` subcommand (tree or render).
void addSceneMode(CLI::App& scene, Action& action, bool render) {
    auto options = std::make_shared<SceneOptions>();
    // Both modes end in runSceneCommand, which receives the mode through this member. Each mode
    // has its own options object, so setting one does not touch the other.
    options->render = render;
    CLI::App* mode =
        scene.add_subcommand(render ? "render" : "tree",
                             render ? "draw the built description into a PNG of the visible size"
                                    : "print the built description's engine tree as JSON");
    // A name without dashes makes a positional argument in CLI11. The path is made absolute here
    // but not looked up, so a missing file is not a usage error.
    mode->add_option_function<std::string>(
            "FILE", [options](const std::string& file) { options->file = fs::absolute(file); },
            "the scene description (.json); its folder is the resource folder")
        ->required();
    addChecked(*mode, "--visible", "the visible size (default: the canvas's design resolution)",
               "WxH, each from 1 to 16384", [options](const std::string& value) {
                   options->visible = visibleSizeFrom(value);
                   return options->visible.has_value();
               });
    // `scene tree` has no --out at all; giving it there is answered as an unknown option.
    if (render) {
        addFile(*mode, "--out", options->out, "the PNG file to write")->required();
    }
    mode->callback(
        [&action, options] { action = [options] { return runSceneCommand(*options); }; });
}

// `playdock scene tree|render`.
void addScene(CLI::App& app, Action& action) {
    CLI::App* scene = app.add_subcommand("scene", "build one scene description, as a scene would");
    // Exactly one subcommand must follow. `playdock scene` alone is therefore refused by CLI11
    // during the parse and does not reach the "no command given" answer.
    scene->require_subcommand(1);
    addSceneMode(*scene, action, false);
    addSceneMode(*scene, action, true);
    scene->footer(
        "Exit status: 0 done, 2 usage, 3 file missing, 7 picture not saved, 8 the description\n"
        "fails its checks (the reason on stderr).");
}

// One `playdock skeleton` subcommand (info or render).
void addSkeletonMode(CLI::App& skeleton, Action& action, bool render) {
    auto options = std::make_shared<SkeletonOptions>();
    options->render = render;
    CLI::App* mode = skeleton.add_subcommand(
        render ? "render" : "info",
        render ? "draw the posed skeleton into a PNG"
               : "print the posed skeleton's bones, slots, events, animations and skins as JSON");
    mode->add_option("FILE", options->file, "the skeleton data: .json, or .skel for binary data")
        ->required();
    mode->add_option("ATLAS", options->atlas, "the atlas; its page images lie beside it")
        ->required();
    // The options below differ only in their texts, and applySkeletonOption tells them apart by
    // `name`. A new option needs its name handled there too. `mode` and the shared pointer are
    // copied into the lambdas.
    const auto option = [mode, options](const std::string& name, const std::string& help,
                                        const std::string& expected) {
        addChecked(*mode, name, help, expected, [options, name](const std::string& value) {
            // The reason written here is dropped, because addChecked reports a refused value with
            // its own "expected ..." text.
            std::string error;
            return applySkeletonOption(*options, name, value, error);
        });
    };
    option("--skin", "the skin to show", "a skin name");
    option("--animation", "the animations played on track 0, one after another", "A[,B...]");
    option("--time", "the pose's time in seconds (default: the setup pose)",
           "seconds from 0 to 3600");
    // Size, origin and scale concern only the picture, so `skeleton info` does not know them and
    // treats them as unknown options.
    if (render) {
        option("--size", "the picture's size (default 800x600)",
               "WxH, whole numbers from 1 to 8192");
        option("--at", "the skeleton's origin in pixels from the bottom left (default: the centre)",
               "X,Y");
        option("--scale", "the skeleton's scale (default 1)", "a number above 0");
        addFile(*mode, "--out", options->out, "the PNG file to write")->required();
    }
    mode->callback(
        [&action, options] { action = [options] { return runSkeletonCommand(*options); }; });
}

// `playdock skeleton info|render`.
void addSkeleton(CLI::App& app, Action& action) {
    CLI::App* skeleton =
        app.add_subcommand("skeleton", "pose skeleton data and print or draw the pose");
    skeleton->require_subcommand(1);
    addSkeletonMode(*skeleton, action, false);
    addSkeletonMode(*skeleton, action, true);
    skeleton->footer(
        "The skin, then the animations played on track 0 one after another up to --time,\n"
        "stepped at a fixed 60 Hz from 0 with physics simulated every step.\n"
        "Exit status: 0 done, 2 usage, 3 file missing, 7 picture not saved, 8 the data does not\n"
        "load or names no such skin or animation (the reason on stderr).");
}

// The party options of decode and encode.
void addParty(CLI::App& command, MessageOptions& options, const std::string& direction) {
    // `direction` is both the option's name and the value stored in the options. "server" is
    // accepted for --target only, and the help text, the expected text and the check below each
    // repeat that difference.
    const bool target = direction == "target";
    addChecked(command, "--" + direction,
               target ? "the envelope is sent to that party" : "the envelope comes from that party",
               target ? "native, h5, creator or server" : "native, h5 or creator",
               [&options, direction, target](const std::string& value) {
                   // Both party options write the same two members, so the later one would
                   // overwrite the earlier. addDecode prevents this by making them exclude each
                   // other.
                   options.direction = direction;
                   options.party = value;
                   return value == "native" || value == "h5" || value == "creator" ||
                          (target && value == "server");
               });
}

// `playdock decode`.
void addDecode(CLI::App& app, Action& action) {
    auto options = std::make_shared<MessageOptions>();
    CLI::App* decode = app.add_subcommand(
        "decode", "print a typed message (a Base64 envelope or a whole command text) as JSON");
    addParty(*decode, *options, "source");
    addParty(*decode, *options, "target");
    // Both options must exist before get_option can find them. The parser accepts a line with
    // neither.
    decode->get_option("--source")->excludes(decode->get_option("--target"));
    decode->add_option("--inner", options->inner,
                       "the inner message's name within the target's package");
    decode
        ->add_option("TEXT", options->text,
                     "a Base64 envelope, or a \"receive_message\" / \"send_message\" text")
        ->required();
    decode->footer(
        "Exit status: 0 done, 1 no workspace, 2 usage, 8 the text does not fit (the\n"
        "field and byte offset on stderr).");
    decode->callback(
        [&action, options] { action = [options] { return runDecodeCommand(*options); }; });
}

// `playdock encode`.
void addEncode(CLI::App& app, Action& action) {
    auto options = std::make_shared<MessageOptions>();
    CLI::App* encode =
        app.add_subcommand("encode", "print the Base64 envelope a host sends for a typed message");
    // Only --source is offered here, so the stored direction is "source" or left unset, and
    // "server" is not accepted as a party.
    addParty(*encode, *options, "source");
    encode->add_flag("--parameter", options->parameter,
                     "print the whole \"receive_message\" parameter {\"type\", \"payload\"}");
    encode->add_option("TYPE", options->typeName, "the inner message's full type name")->required();
    encode->add_option("JSON", options->text, "the inner message's value")->required();
    encode->footer("Exit status: 0 done, 1 no workspace, 2 usage, 8 the value does not fit.");
    encode->callback(
        [&action, options] { action = [options] { return runEncodeCommand(*options); }; });
}

// `playdock new`.
void addNew(CLI::App& app, Action& action) {
    auto options = std::make_shared<NewOptions>();
    CLI::App* create = app.add_subcommand("new", "write a runnable game package to start from");
    create->add_option("NAME", options->name, "the package's name, a word such as MyGame")
        ->required();
    create->add_flag("--native", options->native,
                     "a C++ game package with its CMakeLists.txt (the default)");
    // --native is added first because excludes needs its option. Each flag is stored separately,
    // and a line with neither leaves both at their defaults.
    create
        ->add_flag("--script", options->script,
                   "a package of Lua scripts, run as they are, with no build")
        ->excludes(create->get_option("--native"));
    addFile(*create, "--dir", options->folder, "the folder to write NAME/ into (default: here)");
    create->footer("Exit status: 0 written, 2 usage, 7 the files cannot be written.");
    create->callback(
        [&action, options] { action = [options] { return runNewCommand(*options); }; });
}

// Every option name of a command ("--seconds", "-q") and its subcommands' names.
std::vector<std::string> namesOf(const CLI::App& command) {
    std::vector<std::string> names;
    // CLI11 keeps names without their dashes, so these are put back to match what the user types.
    // Positional arguments have neither long nor short names and add nothing to the list.
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
        for (const std::string& name : option->get_snames()) {
            names.push_back("-" + name);
        }
    }
    // With a filter get_subcommands returns the defined subcommands, here all of them; without one
    // it returns only those given on the command line. Suggestions need the first kind,
    // chosenCommand the second.
    for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(sub->get_name());
    }
    return names;
}

// The deepest command that was given on the command line.
const CLI::App* chosenCommand(const CLI::App& app) {
    // For `playdock scene render` the walk goes from the app to scene and then to render, where no
    // further subcommand was given. With no command at all the result is the app itself, which
    // callers test by comparing addresses.
    const CLI::App* command = &app;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const CLI::App* sub : command->get_subcommands()) {
            command = sub;
            deeper = true;
            break;
        }
    }
    return command;
}

// The usage error of a word that no command takes; what to type instead when it is near.
std::string unexpected(const CLI::App& app, const std::string& word) {
    const CLI::App* command = chosenCommand(app);
    const std::string where = command == &app ? "playdock" : "'" + command->get_name() + "'";
    const bool option = word.starts_with("-");
    // The value after '=' is cut off so that it does not spoil the search for a near name:
    // "--secnds=5" is looked up and reported as "--secnds".
    std::string name = word.substr(0, word.find('='));
    // At the top level a word without a dash can only have been meant as a command, so it is
    // compared with the app's own names. After a command has been chosen, the same word is an
    // unexpected argument of that command.
    if (!option && command == &app) {
        return "unknown command '" + word + "'" + didYouMean(word, namesOf(app));
    }
    return (option ? "unknown option '" + name + "' for "
                   : "unexpected argument '" + word + "' for ") +
           where + didYouMean(name, namesOf(*command));
}

// Prints a usage error and the way to the command's help; the usage status.
int usageError(const CLI::App& app, const std::string& reason) {
    const CLI::App* command = chosenCommand(app);
    std::string help = "playdock";
    // The walk goes upwards and inserts each name right after the 8 letters of "playdock", so
    // parents end up in front of their children. For scene render the text becomes "playdock
    // render", then "playdock scene render".
    for (const CLI::App* at = command; at != &app; at = at->get_parent()) {
        help.insert(8, " " + at->get_name());
    }
    std::fprintf(stderr, "playdock: %s\n(%s --help shows the options)\n", reason.c_str(),
                 help.c_str());
    return kUsage;
}

// The text of --version: the runner's and the library's versions and the library's build.
std::string versionText() {
    const std::string build = playdock_build_id();
    // The library's version and build come from calls into it, so they describe the library in use
    // and can differ from the runner's version. The leading std::string makes the + operators join
    // texts.
    return std::string("playdock ") + PLAYDOCK_VERSION + " (libplaydock " + playdock_version() +
           ", build " + (build.empty() ? "without an id" : build) + ")";
}

// The whole command line.
void describe(CLI::App& app, Action& action) {
    // CLI11 subcommands copy this setting from their parent when they are created, so it must be
    // set before the add functions below. Without it an unknown word would end the parse with
    // CLI11's own error and firstExtra would find nothing.
    app.allow_extras();
    // versionText is passed as a function and is called only when --version is met.
    app.set_version_flag("--version", versionText, "print the versions and the build and exit");
    app.footer(
        "playdock COMMAND --help shows a command's options; playdock --help the host "
        "script's lines,\nthe transcript's records and every exit status.");
    addRun(app, action);
    addScene(app, action);
    addSkeleton(app, action);
    addDecode(app, action);
    addEncode(app, action);
    addNew(app, action);
}

// The first word that no command took: a subcommand's extras, else the top level's.
std::optional<std::string> firstExtra(const CLI::App& app) {
    // The walk starts at the deepest command and ends after the app, whose parent is null.
    // remaining() lists only the command's own extras, so each level has to be asked.
    for (const CLI::App* command = chosenCommand(app); command != nullptr;
         command = command->get_parent()) {
        const std::vector<std::string> extras = command->remaining();
        if (!extras.empty()) {
            return extras.front();
        }
    }
    return std::nullopt;
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    CLI::App app("playdock: the desktop runner of game packages", "playdock");
    // The callbacks hold a reference to this variable, so it must stay in place until the parse is
    // over. It stays empty when no command is given.
    Action action;
    describe(app, action);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // Help and version requests arrive as exceptions too. Success derives from ParseError, so
        // it must be caught first; otherwise --help would be reported as a usage error. exit
        // prints the text and returns 0.
        return app.exit(done);
    } catch (const CLI::ParseError& failure) {
        return usageError(app, failure.what());
    }
    // Extras are looked at before the missing action: for "playdock rnu" no command is chosen
    // either, but naming the mistyped word helps more than "no command given".
    if (const std::optional<std::string> extra = firstExtra(app)) {
        return usageError(app, unexpected(app, *extra));
    }
    if (!action) {
        return usageError(app, "no command given: run, scene, skeleton, decode, encode or new");
    }
    // The command runs outside the try block, so an exception it throws is not taken for a usage
    // error.
    return action();
}

}  // namespace playdock_runner
