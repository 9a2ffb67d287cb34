// The registry loaders of the framework core's modules.
#include "core/internal/CoreModules.h"

#include "config.h"
#include "core/GlobalConfig.h"

namespace playdock {

void registerCoreModules() {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    registry->setPreload(kConfigModule, [](const std::string&) {
        config() = Config{};
        return engine::ModuleValue(true);
    });
    registry->setPreload(kGlobalConfigModule, [](const std::string&) {
        globalConfig() = GlobalConfig{};
        return engine::ModuleValue(true);
    });
    registry->setPreload(kCocosManagerModule, loadCocosManagerModule);
    registry->setPreload(kMessageCenterModule,
                         [](const std::string&) { return engine::ModuleValue(true); });
    registry->setPreload(kNativeInterFaceModule, loadNativeInterFaceModule);
    registry->setPreload(kCrashHandlerModule,
                         [](const std::string&) { return engine::ModuleValue(true); });
}

void requireModule(const char* name) {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    if (!registry->isLoaded(name) && !registry->hasPreload(name)) {
        registerCoreModules();
    }
    registry->require(name);
}

}  // namespace playdock
