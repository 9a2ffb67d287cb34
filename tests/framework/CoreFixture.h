// A test fixture that starts the framework core the way the entry script does: a fresh
// module registry, director and file utilities, the core's loaders registered, and the
// modules "config", "core.NativeInterFace" and "core.GloableInterface" loaded. The fake
// host is installed first and records everything from then on.
#pragma once

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "core/internal/CoreModules.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"

namespace playdock {

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() {
        resetEngine();
        registerCoreModules();
        requireModule(kConfigModule);
        requireModule(kNativeInterFaceModule);
        requireModule(kCrashHandlerModule);
    }

    ~CoreFixture() override { resetEngine(); }

    // Empties the registry's cache, as the clean step of a launch does.
    static void clearLoadedModules() { engine::ModuleRegistry::getInstance()->clearLoaded(); }

    testsupport::FakeHost host{engine::TargetPlatform::Desktop};

private:
    static void resetEngine() {
        engine::ModuleRegistry::destroyInstance();
        engine::Director::destroyInstance();
        engine::FileUtils::destroyInstance();
    }
};

}  // namespace playdock
