// How the latest launch ended, for the host interface's status codes. The launch marks the
// stage it has reached; when an error escapes it, the stage and the error tell the host
// what went wrong: its configuration, a missing game module, or the game module itself.
#pragma once

#include <functional>
#include <string>

namespace playdock {

// The end of a launch.
enum class LaunchOutcome {
    Launched,                // the game manager is up
    MalformedConfiguration,  // the text is no JSON object, or names no mainScript
    GameModuleMissing,       // nothing finds the game manager's module
    GameModuleFailed,        // the module was found but failed while it was created
    Failed,                  // anything else (the clean-up, the message channel, ...)
};

// The stages of a launch that a failure is told apart by.
enum class LaunchStage {
    Preparing,      // the clean-up and the module manager's set-up
    Configuration,  // decoding the launch configuration and reading its mainScript
    Setup,          // search paths, director, message channel
    GameModule,     // finding and loading the game manager's module
    GameManager,    // creating the game manager (its onCreate, its first scene)
};

// Marks the stage the running launch has reached; `moduleName` is the game manager's
// module at LaunchStage::GameModule.
void enterLaunchStage(LaunchStage stage, const std::string& moduleName = {});

// Begins a launch: until it ends, its outcome is Failed at LaunchStage::Preparing.
void beginLaunch();

// Runs the launch's main part, then notes its outcome; an error is noted and passed on.
void recordLaunch(const std::function<void()>& launch);

// The outcome of the latest launch; Launched before the first.
LaunchOutcome lastLaunchOutcome();
// The message of the error that ended the latest launch; "" when it did not fail.
const std::string& lastLaunchError();

}  // namespace playdock
