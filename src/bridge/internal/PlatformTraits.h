// What differs between the target platforms besides the route of outbound calls. Each
// platform is one row of the route table (bridge/HostRoute.cpp): its route and its traits.
// The framework asks these traits and never tests the platform itself, so a new platform
// is one route file and one row.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "bridge/internal/PlatformTraits.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <string>

namespace playdock::bridge {

struct PlatformTraits {
    // The platform's name in the launch summary; nullptr names it by its platform number.
    const char* summaryName = nullptr;
    // Typed messages travel as encoded envelopes through the codec.
    bool typedMessageCodec = true;
    // A launch runs the entry script again first and hands its failure to the crash handler.
    bool launchRestartsEntryScript = false;
    // The launch reads the pixel density ("pixes") of its configuration.
    bool readsPixelDensity = false;
    // A scene shows the back picture when the configuration asks for it.
    bool backPicture = false;
    // The game manager gives the view the launch's frame size.
    bool setsViewFrameSize = true;
    // Closing the mute asks the host for the playback audio session category.
    bool audioSessionCategory = true;
    // An image download hands the native side the bare address.
    bool bareImageDownload = false;
    // BREAKPOINT_DEBUG attaches the debugger and launches from the workspace's config.json.
    bool debugLaunch = false;
};

// The traits of the current target platform.
const PlatformTraits& platformTraits();
// The current platform's name in the launch summary.
std::string summaryPlatformName();

}  // namespace playdock::bridge
