// The cost of one launch: the global load of a small linked game package, from the clean
// step of the previous launch to the game manager in GMLOADED with its scene on the
// stage, on the desktop route. The decoding and merging of the record alone is the floor.
// Console lines go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/CocosManager.h"
#include "core/internal/LaunchConfig.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/Platform.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "main.h"

namespace {

class BenchScene : public playdock::BaseScene {
public:
    using BaseScene::BaseScene;
};

class BenchManager : public playdock::GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override {
        _cleanPath = "BenchGame";
        createAndShowScene("BenchScene");
    }
};

void registerBenchGame(playdock::GamePackage& package) {
    package.addGameManager<BenchManager>("BenchGame.src.BenchManager");
    package.addScene<BenchScene>("BenchGame.src.BenchScene");
}

const std::string kConfig =
    R"({"mainScript":"BenchManager","path":"sdcard/BenchGame","width":750,"height":1334,)"
    R"("cocosid":"bench","app_version":"2.6.0","log_params":{"cocosid":"bench","video_id":"v"}})";

// Starts the framework once, as the engine does, with a view and a silent console.
void startFramework() {
    static const bool started = [] {
        engine::Console::setSink([](std::string_view) {});
        engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("bench", engine::Size(750, 1334)));
        engine::Director::getInstance()->setRenderingEnabled(false);
        playdock::registerStaticGamePackage(registerBenchGame);
        playdock::runEntryScript();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_DecodeAndMergeConfiguration(benchmark::State& state) {
    for (auto _ : state) {
        const playdock::SharedValue record = playdock::decodeLaunchConfig(kConfig);
        benchmark::DoNotOptimize(playdock::mergeLaunchConfig(*record));
    }
}
BENCHMARK(BM_DecodeAndMergeConfiguration)->Unit(benchmark::kMicrosecond);

void BM_LoadLinkedGameToLoaded(benchmark::State& state) {
    startFramework();
    for (auto _ : state) {
        playdock::load(kConfig);
        if (playdock::CocosManager::getInstance()->getCocosState() !=
            playdock::CocosState::GMLOADED) {
            state.SkipWithError("the launch did not reach GMLOADED");
            break;
        }
        state.PauseTiming();
        engine::Director::getInstance()->mainLoop(1.0f / 30);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadLinkedGameToLoaded)->Unit(benchmark::kMicrosecond);

}  // namespace
