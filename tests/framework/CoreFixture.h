// A test fixture that starts the framework core the way the entry script does: a fresh
// module registry, director and file utilities, then startCore() (the framework's modules
// registered; "config", "core.NativeInterFace" and "core.GloableInterface" loaded). The fake
// host is installed first and records everything from then on.
#pragma once

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "core/internal/CoreModules.h"
#include "engine/AudioEngine.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "launch/main.h"

namespace playdock {

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() {
        resetEngine();
        startCore();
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
        engine::AudioEngine::setErrorHandler(nullptr);
    }
};

}  // namespace playdock
