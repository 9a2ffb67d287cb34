// The fixture of the engine tests: a fresh director with a 750 × 1334 view before each
// test and none after it, and helpers to step simulated time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Node.h"
#include "engine/Scene.h"

namespace engine::testing {

// Records named happenings in order.
struct Journal {
    std::vector<std::string> entries;
    void add(const std::string& entry) { entries.push_back(entry); }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::destroyInstance();
        director = Director::getInstance();
        director->setOpenGLView(GLView::create("test", Size(750, 1334)));
    }

    void TearDown() override { Director::destroyInstance(); }

    // A new scene, made the running scene.
    std::shared_ptr<Scene> runScene() {
        auto scene = Scene::create();
        director->runWithScene(scene);
        return scene;
    }

    // Runs frames of `step` seconds until `seconds` have passed.
    void advance(double seconds, float step) {
        const long frames = std::lround(seconds / step);
        for (long frame = 0; frame < frames; ++frame) {
            director->mainLoop(step);
        }
    }

    Director* director = nullptr;
    // Outlives TearDown, so handlers that write to it may run while the director goes.
    Journal journal;
};

}  // namespace engine::testing
