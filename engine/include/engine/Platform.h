// The target platform the engine runs for: a run-time setting, read at each call by code
// that takes a platform route (desktop console, Android Java calls, iOS class calls), so
// tests can switch it. The desktop build (Linux, macOS, Windows) is one value, Desktop.
#pragma once

#include "engine/Export.h"

#include <string_view>

namespace engine {

// The platforms a host can embed the engine in. The numbers are the engine's platform
// numbers, as text in logs for targets without a name of their own.
enum class TargetPlatform {
    Desktop = 0,
    Android = 1,
    IPhone = 2,
    IPad = 3,
    Other = 4,
};

class PLAYDOCK_API Platform {
public:
    // The current target platform; Desktop until a host or a test sets another.
    static TargetPlatform getTargetPlatform();
    // Switches the target platform; takes effect at the next call that reads it.
    static void setTargetPlatform(TargetPlatform platform);

    // True on the iOS devices (iPhone and iPad).
    static bool isIOS();
    // True on Android.
    static bool isAndroid();
    // True on the desktop build.
    static bool isDesktop();
    // The engine's number for a platform.
    static int getPlatformNumber(TargetPlatform platform);
    // A lower-case name for a platform ("desktop", "android", "iphone", "ipad", "other").
    static std::string_view getPlatformName(TargetPlatform platform);
};

}  // namespace engine
