// The target platform setting.
#include "engine/Platform.h"

namespace engine {

namespace {

// Keeps one platform value for the whole program, DESKTOP until the setter replaces it; the getter
// and the iOS test read it, while the number and name lookups depend only on their argument.
TargetPlatform currentPlatform = TargetPlatform::DESKTOP;

}  // namespace

TargetPlatform Platform::getTargetPlatform() {
    return currentPlatform;
}

void Platform::setTargetPlatform(TargetPlatform platform) {
    currentPlatform = platform;
}

bool Platform::isIOS() {
    return currentPlatform == TargetPlatform::IPHONE || currentPlatform == TargetPlatform::IPAD;
}

int Platform::getPlatformNumber(TargetPlatform platform) {
    return static_cast<int>(platform);
}

std::string_view Platform::getPlatformName(TargetPlatform platform) {
    switch (platform) {
        case TargetPlatform::DESKTOP:
            return "desktop";
        case TargetPlatform::ANDROID:
            return "android";
        case TargetPlatform::IPHONE:
            return "iphone";
        case TargetPlatform::IPAD:
            return "ipad";
        case TargetPlatform::OTHER:
            return "other";
    }
    // Reached only by a value outside the enumerators above, such as one cast from an integer.
    return "other";
}

}  // namespace engine
