// The target platform setting.
#include "engine/Platform.h"

namespace engine {

namespace {

// The one value that the setter and the queries below share for the whole process. It starts as
// Desktop, so isDesktop() holds until setTargetPlatform() stores something else.
TargetPlatform currentPlatform = TargetPlatform::Desktop;

}  // namespace

TargetPlatform Platform::getTargetPlatform() {
    return currentPlatform;
}

void Platform::setTargetPlatform(TargetPlatform platform) {
    currentPlatform = platform;
}

// Both IPhone and IPad answer true here, while getPlatformName() keeps them apart.
bool Platform::isIOS() {
    return currentPlatform == TargetPlatform::IPhone || currentPlatform == TargetPlatform::IPad;
}

bool Platform::isAndroid() {
    return currentPlatform == TargetPlatform::Android;
}

bool Platform::isDesktop() {
    return currentPlatform == TargetPlatform::Desktop;
}

int Platform::getPlatformNumber(TargetPlatform platform) {
    return static_cast<int>(platform);
}

std::string_view Platform::getPlatformName(TargetPlatform platform) {
    switch (platform) {
        case TargetPlatform::Desktop:
            return "desktop";
        case TargetPlatform::Android:
            return "android";
        case TargetPlatform::IPhone:
            return "iphone";
        case TargetPlatform::IPad:
            return "ipad";
        case TargetPlatform::Other:
            return "other";
    }
    // Reached only by a value outside the listed enumerators, such as one cast from an integer.
    return "other";
}

}  // namespace engine
