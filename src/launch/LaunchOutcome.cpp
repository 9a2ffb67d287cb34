// The latest launch's stage and outcome, and how an escaping error is classified.
#include "launch/LaunchOutcome.h"

#include <exception>

#include "base/Error.h"
#include "engine/ModuleRegistry.h"

namespace playdock {

namespace {

// Where the running or latest launch stands.
struct LaunchProgress {
    LaunchStage stage = LaunchStage::Preparing;
    std::string moduleName;
    LaunchOutcome outcome = LaunchOutcome::Launched;
    std::string error;
};

// The one launch progress.
LaunchProgress& progress() {
    static LaunchProgress current;
    return current;
}

// Whether the failure is the game manager's own module not being found (not a module it
// needs while it loads).
bool gameModuleNotFound(const std::exception_ptr& failure, const std::string& moduleName) {
    try {
        std::rethrow_exception(failure);
    } catch (const engine::ModuleNotFound& notFound) {
        const std::string message = notFound.what();
        return message.find(engine::ModuleNotFound::notFoundText(moduleName)) != std::string::npos;
    } catch (...) {
        return false;
    }
}

// The outcome of a launch that the failure ended at the stage.
LaunchOutcome outcomeOfFailure(const std::exception_ptr& failure) {
    switch (progress().stage) {
        case LaunchStage::Configuration:
            return LaunchOutcome::MalformedConfiguration;
        case LaunchStage::GameModule:
            return gameModuleNotFound(failure, progress().moduleName)
                       ? LaunchOutcome::GameModuleMissing
                       : LaunchOutcome::GameModuleFailed;
        case LaunchStage::GameManager:
            return LaunchOutcome::GameModuleFailed;
        default:
            return LaunchOutcome::Failed;
    }
}

}  // namespace

void enterLaunchStage(LaunchStage stage, const std::string& moduleName) {
    progress().stage = stage;
    progress().moduleName = moduleName;
}

void beginLaunch() {
    enterLaunchStage(LaunchStage::Preparing);
    progress().outcome = LaunchOutcome::Failed;
    progress().error = "the launch did not reach the game module";
}

void recordLaunch(const std::function<void()>& launch) {
    try {
        launch();
        progress().outcome = LaunchOutcome::Launched;
        progress().error.clear();
    } catch (...) {
        progress().outcome = outcomeOfFailure(std::current_exception());
        progress().error = currentExceptionMessage();
        throw;
    }
}

LaunchOutcome lastLaunchOutcome() {
    return progress().outcome;
}

const std::string& lastLaunchError() {
    return progress().error;
}

}  // namespace playdock
