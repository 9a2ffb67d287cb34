// The core's modules in the framework's table of loaders.
#include "core/internal/CoreModules.h"

#include "core/GlobalConfig.h"
#include "core/config.h"

namespace playdock {

// Registers loaders that reset the shared settings: loading either settings module assigns
// defaults over the live object, so references to it stay valid but run-time changes are lost. The
// crash handler's loader only returns true.
void registerCoreModules() {
    addFrameworkModule(kConfigModule, [](const std::string&) {
        config() = Config{};
        return engine::ModuleValue(true);
    });
    addFrameworkModule(kGlobalConfigModule, [](const std::string&) {
        globalConfig() = GlobalConfig{};
        return engine::ModuleValue(true);
    });
    addFrameworkModule(kCrashHandlerModule,
                       [](const std::string&) { return engine::ModuleValue(true); });
    installFrameworkSearcher();
}

}  // namespace playdock
