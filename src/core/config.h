// The settings module `config`: the global switches of the framework and the launch
// globals CC_START_TIME, CC_CONFIG_JSON and CC_SCHEME_VERSION. The settings are global
// values read by name at each use (`config().CC_SHOW_FPS`). Loading the module "config"
// through the engine's module registry writes the defaults; emptying the registry does
// not touch the values, so they keep theirs until the module is loaded again (the entry
// script does that at start-up and, on Android, at every launch).
#pragma once

#include "engine/Export.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/Geometry.h"
#include "util/Value.h"

namespace playdock {

// What the design-resolution callback returns to override the scale policy.
struct PLAYDOCK_API DesignResolutionOverride {
    std::string autoscale;
};

// The design resolution for the display facilities of the engine's script framework.
struct PLAYDOCK_API DesignResolution {
    float width = 960;
    float height = 540;
    std::string autoscale = "FIXED_HEIGHT";
    // For a frame size: FIXED_WIDTH when width / height is at most 1.34, else nothing.
    std::function<std::optional<DesignResolutionOverride>(const engine::Size& frameSize)> callback;
};

// The design-resolution rule: 4:3 and narrower frames (portrait included) switch to the
// fixed-width policy; wider frames keep the policy.
PLAYDOCK_API std::optional<DesignResolutionOverride> designResolutionRule(
    const engine::Size& frameSize);

// The settings of `config`, with their defaults. `DEBUG` keeps its name through a DEBUG
// macro of the build set-up.
#pragma push_macro("DEBUG")
#undef DEBUG
struct PLAYDOCK_API Config {
    int DEBUG = 2;
    bool CC_USE_FRAMEWORK = true;
    bool CC_SHOW_FPS = true;
    bool CC_DISABLE_GLOBAL = false;
    std::string LUMBA_COCOS_MODULE_NAME = "DemoIP";
    bool BREAKPOINT_DEBUG = false;
    std::int64_t CC_START_TIME = 0;
    // The merged launch configuration of the current launch; null when absent. The same
    // object as CocosManager's _configJson.
    SharedValue CC_CONFIG_JSON;
    bool CC_USE_NATIVE_PLAY_AUDIO = true;
    int CC_SCHEME_VERSION = 1;
    bool SET_NATIVE_COCOS_VIEW_COLOR = false;
    DesignResolution CC_DESIGN_RESOLUTION{960, 540, "FIXED_HEIGHT", designResolutionRule};
};
#pragma pop_macro("DEBUG")

// The current values of the `config` settings.
PLAYDOCK_API Config& config();

}  // namespace playdock
