// The entries that set the framework up, start and stop the engine, launch and tear down
// game modules, and carry host commands and life-cycle notices in. Errors of a launch are
// the caller's to handle (on Android the launch has reported them to the crash handler
// already); every other failure first goes to the crash handler, as an error in a host
// call always has.
#include <string>
#include <vector>

#include "base/Clock.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "capi/internal/EntryState.h"
#include "capi/internal/PostedCalls.h"
#include "core/GlobalConfig.h"
#include "core/config.h"
#include "engine/AudioEngine.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Font.h"
#include "engine/GLView.h"
#include "engine/HostBridge.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "launch/LaunchOutcome.h"
#include "launch/main.h"
#include "util/Value.h"
#include "util/internal/HostText.h"

namespace playdock::capi {

namespace {

// The status of the latest launch's outcome.
playdock_status launchStatus() {
    switch (playdock::lastLaunchOutcome()) {
        case playdock::LaunchOutcome::Launched:
            return PLAYDOCK_OK;
        case playdock::LaunchOutcome::MalformedConfiguration:
            return PLAYDOCK_MALFORMED_CONFIGURATION;
        case playdock::LaunchOutcome::GameModuleMissing:
            return PLAYDOCK_GAME_MODULE_MISSING;
        case playdock::LaunchOutcome::GameModuleFailed:
            return PLAYDOCK_GAME_MODULE_FAILED;
        default:
            return PLAYDOCK_ERROR;
    }
}

// Drops every engine singleton, the running scene first.
void destroyEngine() {
    engine::AudioEngine::end();
    engine::Director::destroyInstance();
    engine::ModuleRegistry::destroyInstance();
    engine::SpriteFrameCache::destroyInstance();
    engine::TextureCache::destroyInstance();
    engine::FontCache::destroyInstance();
    engine::FileUtils::destroyInstance();
}

// Puts the framework's global settings and bindings back to their first values.
void resetFramework() {
    playdock::unbindNativeInterFace();
    playdock::config() = playdock::Config();
    playdock::globalConfig() = playdock::GlobalConfig();
}

// Removes the host's callbacks and settings from the engine and from this interface.
void forgetHost() {
    engine::JavaBridge::setImplementation(engine::JavaBridge::Implementation());
    engine::ObjCBridge::setImplementation(engine::ObjCBridge::Implementation());
    engine::Console::resetSink();
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    playdock::setEpochClock({});
    state().callbacks = HostCallbacks();
    state().frame = FrameCopy();
    state().started = false;
    closePostedCalls();
    forgetEngineThread();
}

}  // namespace

}  // namespace playdock::capi

using namespace playdock::capi;

extern "C" {

playdock_status playdock_set_writable_path(const char* path) {
    const ThreadClaim claim("playdock_set_writable_path");
    if (!claim) {
        return claim.refusal();
    }
    return runEntry(
        [&] { engine::FileUtils::getInstance()->setWritablePath(stringArgument(path)); });
}

playdock_status playdock_set_search_paths(const char* const* paths, size_t count) {
    const ThreadClaim claim("playdock_set_search_paths");
    if (!claim) {
        return claim.refusal();
    }
    if (paths == nullptr && count > 0) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "no search paths given for a count above 0");
    }
    return runEntry([&] {
        std::vector<std::string> folders;
        for (size_t index = 0; index < count; ++index) {
            if (paths[index] != nullptr) {
                folders.emplace_back(paths[index]);
            }
        }
        engine::FileUtils::getInstance()->setSearchPaths(folders);
    });
}

playdock_status playdock_set_target_platform(int platform) {
    const ThreadClaim claim("playdock_set_target_platform");
    if (!claim) {
        return claim.refusal();
    }
    if (platform < PLAYDOCK_PLATFORM_DESKTOP || platform > PLAYDOCK_PLATFORM_OTHER) {
        return fail(PLAYDOCK_INVALID_ARGUMENT,
                    "unknown target platform " + std::to_string(platform));
    }
    return runEntry([&] {
        engine::Platform::setTargetPlatform(static_cast<engine::TargetPlatform>(platform));
    });
}

playdock_status playdock_start(int frame_width, int frame_height) {
    const ThreadClaim claim("playdock_start");
    if (!claim) {
        return claim.refusal();
    }
    if (const playdock_status refused = refuseInsideCallback("playdock_start");
        refused != PLAYDOCK_OK) {
        return refused;
    }
    if (!acceptedFrameSize(frame_width, frame_height)) {
        return fail(PLAYDOCK_INVALID_ARGUMENT, "the frame size must be positive and at most 16384");
    }
    if (state().started) {
        lastError().clear();
        return PLAYDOCK_OK;
    }
    return runEntry([&] {
        engine::Director* director = engine::Director::getInstance();
        director->setOpenGLView(engine::GLView::create(
            playdock::kWindowTitle,
            engine::Size(static_cast<float>(frame_width), static_cast<float>(frame_height))));
        state().started = true;
        announceLibraryOnce();
        becomeEngineThread();
        openPostedCalls();
        playdock::runEntryScript();
    });
}

playdock_status playdock_shutdown(void) {
    const ThreadClaim claim("playdock_shutdown");
    if (!claim) {
        return claim.refusal();
    }
    if (const playdock_status refused = refuseInsideCallback("playdock_shutdown");
        refused != PLAYDOCK_OK) {
        return refused;
    }
    playdock_status status = PLAYDOCK_OK;
    if (state().started) {
        status = runEntry([] { playdock::clean(); });
    }
    const std::string cleanError = lastError();
    const playdock_status teardown = runEntry([] {
        destroyEngine();
        resetFramework();
    });
    forgetHost();
    if (teardown != PLAYDOCK_OK) {
        return teardown;
    }
    lastError() = cleanError;
    return status;
}

playdock_status playdock_load(const char* config_json) {
    const ThreadClaim claim("playdock_load");
    if (!claim) {
        return claim.refusal();
    }
    const std::string text = stringArgument(config_json);
    const bool onAndroid = playdock::bridge::platformTraits().launchRestartsEntryScript;
    const playdock_status status = runOutsideCallback(
        "playdock_load", [&] { playdock::load(text); }, onAndroid);
    if (status != PLAYDOCK_OK && status != PLAYDOCK_ERROR) {
        return status;
    }
    const playdock_status launched = launchStatus();
    if (launched != PLAYDOCK_OK && status == PLAYDOCK_OK) {
        lastError() = playdock::lastLaunchError();
    }
    return launched == PLAYDOCK_OK ? status : launched;
}

playdock_status playdock_clean(void) {
    const ThreadClaim claim("playdock_clean");
    if (!claim) {
        return claim.refusal();
    }
    return runOutsideCallback("playdock_clean", [] { playdock::clean(); });
}

playdock_status playdock_reload(void) {
    const ThreadClaim claim("playdock_reload");
    if (!claim) {
        return claim.refusal();
    }
    return runOutsideCallback("playdock_reload", [] { playdock::reload(); });
}

playdock_status playdock_command(const char* key, const char* params) {
    const ThreadClaim claim("playdock_command");
    if (!claim) {
        return claim.refusal();
    }
    const std::string keyText = stringArgument(key);
    const std::optional<playdock::Value> parameter =
        params != nullptr ? std::optional<playdock::Value>(std::string(params)) : std::nullopt;
    return runStartedEntry(
        [&] { playdock::handleCommand(keyText, parameter ? &*parameter : nullptr); });
}

playdock_status playdock_command_json(const char* json) {
    const ThreadClaim claim("playdock_command_json");
    if (!claim) {
        return claim.refusal();
    }
    const std::string text = stringArgument(json);
    return runStartedEntry([&] { playdock::NCLMessage(text); });
}

playdock_status playdock_send_message(const char* key, const char* text, const char** value) {
    const ThreadClaim claim("playdock_send_message");
    if (!claim) {
        return claim.refusal();
    }
    static std::string lastValue;
    if (value != nullptr) {
        *value = nullptr;
    }
    const std::string keyText = stringArgument(key);
    const std::optional<std::string> message =
        text != nullptr ? std::optional<std::string>(text) : std::nullopt;
    return runStartedEntry([&] {
        const std::optional<playdock::Value> result =
            playdock::MessageCenter::sendMessage(keyText, message);
        if (result && value != nullptr) {
            lastValue = playdock::validUtf8(playdock::textOf(*result));
            *value = lastValue.c_str();
        }
    });
}

playdock_status playdock_enter_background(void) {
    const ThreadClaim claim("playdock_enter_background");
    if (!claim) {
        return claim.refusal();
    }
    return runStartedEntry([] { playdock::NCLEnterBackground(); });
}

playdock_status playdock_enter_foreground(void) {
    const ThreadClaim claim("playdock_enter_foreground");
    if (!claim) {
        return claim.refusal();
    }
    return runStartedEntry([] { playdock::NCLEnterForeground(); });
}

playdock_status playdock_exit(void) {
    const ThreadClaim claim("playdock_exit");
    if (!claim) {
        return claim.refusal();
    }
    return runStartedEntry([] { playdock::NCLExitCocos(); });
}

playdock_status playdock_handleCommand(const char* key, const char* params) {
    return playdock_command(key, params);
}

playdock_status playdock_NCLMessage(const char* json) {
    return playdock_command_json(json);
}

playdock_status playdock_NCLEnterBackground(void) {
    return playdock_enter_background();
}

playdock_status playdock_NCLEnterForeground(void) {
    return playdock_enter_foreground();
}

playdock_status playdock_NCLExitCocos(void) {
    return playdock_exit();
}

}  // extern "C"
