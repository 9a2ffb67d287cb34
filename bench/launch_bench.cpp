// The cost of one launch: the global load of a small linked game package, from the clean
// step of the previous launch to the game manager in GMLOADED with its scene on the
// stage, on the desktop route. The decoding and merging of the record alone (the module
// manager's decodeConfigJson) is the floor.
//
// Then DemoIP from its plugin, as a host launches it: from load() to its first drawn frame
// (the main scene built from its description, overlays added, one frame rendered), on the
// desktop and the Android routes, with every picture of the search paths already in the
// texture cache (decoded while the timer is paused; the counter "decoded" shows that the
// launch decoded none) and, for comparison, with an empty cache, as after a game's clean.
// Drawing one more frame of the running scene is its floor; drawing the first frame alone,
// again and again, is the drawing share of the runner's start floor. Console
// lines go to a sink that drops them; the Android host accepts every call.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/CocosManager.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"
#include "engine/TextureCache.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "launch/main.h"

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
        playdock::CocosManager& manager = *playdock::CocosManager::getInstance();
        manager.decodeConfigJson(kConfig);
        benchmark::DoNotOptimize(manager.getConfigJson());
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

// The launch configuration of DemoIP, with the build tree's absolute folders.
const std::string kDemoConfig = std::string(R"({"mainScript":"DemoIPManager","path":")") +
                                PLAYDOCK_WORKSPACE_DIR + R"(/DemoIP","common":")" +
                                PLAYDOCK_WORKSPACE_DIR +
                                R"(/","width":1334,"height":750,"cocosid":"demo-ip",)"
                                R"("app_version":"2.6.0","log_params":{"cocosid":"demo-ip"}})";

// Starts the framework once with a 1334 x 750 view that draws, and a host that accepts
// every Java call.
void startDrawingFramework() {
    static const bool started = [] {
        engine::Console::setSink([](std::string_view) {});
        engine::JavaBridge::setImplementation([](const engine::JavaCall&) {
            return engine::JavaCallResult{true, {}, {}};
        });
        engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("bench", engine::Size(1334, 750)));
        engine::Director::getInstance()->setRenderingEnabled(true);
        playdock::runEntryScript();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// Decodes every PNG picture under the search paths into the texture cache, under the
// relative names that a launch looks them up by.
void cacheEveryPicture() {
    namespace fs = std::filesystem;
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    for (const std::string& root : engine::FileUtils::getInstance()->getSearchPaths()) {
        std::error_code error;
        for (fs::recursive_directory_iterator
                 it(root, fs::directory_options::follow_directory_symlink, error),
             end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file() && it->path().extension() == ".png") {
                textures->addImage(it->path().lexically_relative(root).generic_string());
            }
        }
    }
}

// Launches DemoIP once; false when it did not reach GMLOADED.
bool launchDemo() {
    playdock::load(kDemoConfig);
    return playdock::CocosManager::getInstance()->getCocosState() == playdock::CocosState::GMLOADED;
}

// The target platform of the first benchmark argument: 0 desktop, 1 Android.
engine::TargetPlatform platformOf(const benchmark::State& state) {
    return state.range(0) == 0 ? engine::TargetPlatform::Desktop : engine::TargetPlatform::Android;
}

void BM_DrawFrameOfDemoIP(benchmark::State& state) {
    startDrawingFramework();
    engine::Platform::setTargetPlatform(platformOf(state));
    if (!launchDemo()) {
        state.SkipWithError("DemoIP did not launch");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    for (auto _ : state) {
        director->mainLoop(1.0f / 30);
    }
}
BENCHMARK(BM_DrawFrameOfDemoIP)->Arg(0)->Arg(1)->ArgName("android")->Unit(benchmark::kMillisecond);

// DemoIP's first frame drawn again and again, warm, with nothing else: the drawing share of
// the runner's start floor (bench/process_start.sh adds it to the CPU time of --help).
void BM_DrawFirstFrameOfDemoIP(benchmark::State& state) {
    startDrawingFramework();
    engine::Platform::setTargetPlatform(engine::TargetPlatform::Desktop);
    if (!launchDemo()) {
        state.SkipWithError("DemoIP did not launch");
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    director->mainLoop(1.0f / 30);
    for (auto _ : state) {
        if (!director->drawScene()) {
            state.SkipWithError("no frame was drawn");
            break;
        }
    }
}
BENCHMARK(BM_DrawFirstFrameOfDemoIP)->Unit(benchmark::kMillisecond);

void BM_LaunchDemoIPToFirstFrame(benchmark::State& state) {
    startDrawingFramework();
    engine::Platform::setTargetPlatform(platformOf(state));
    engine::Director* director = engine::Director::getInstance();
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    if (!launchDemo()) {
        state.SkipWithError("DemoIP did not launch");
        return;
    }
    std::size_t decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        playdock::clean();
        if (state.range(1) != 0) {
            cacheEveryPicture();
        }
        const std::size_t cached = textures->getTextureCount();
        const std::uint64_t frames = director->getTotalFrames();
        state.ResumeTiming();
        if (!launchDemo()) {
            state.SkipWithError("DemoIP did not launch");
            break;
        }
        director->mainLoop(1.0f / 30);
        state.PauseTiming();
        decoded += textures->getTextureCount() - cached;
        if (director->getTotalFrames() == frames) {
            state.SkipWithError("no frame was drawn");
        }
        state.ResumeTiming();
    }
    state.counters["decoded"] =
        benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchDemoIPToFirstFrame)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"android", "cached"})
    ->Unit(benchmark::kMillisecond);

// The launch configuration of the learning game CountingGame (Lua scripts).
const std::string kCountingConfig = std::string(R"({"mainScript":"CountingManager","path":")") +
                                    PLAYDOCK_WORKSPACE_DIR + R"(/CountingGame","common":")" +
                                    PLAYDOCK_WORKSPACE_DIR +
                                    R"(/","width":1334,"height":750,"cocosid":"counting-game",)"
                                    R"("app_version":"2.6.0","log_params":{"cocosid":"c"}})";

// The script game's launch to its first drawn frame, to set against DemoIP's above: the
// script state opens, the scripts load and the description builds at every launch.
void BM_LaunchCountingGameToFirstFrame(benchmark::State& state) {
    startDrawingFramework();
    engine::Director* director = engine::Director::getInstance();
    const auto launch = [] {
        playdock::load(kCountingConfig);
        return playdock::CocosManager::getInstance()->getCocosState() ==
               playdock::CocosState::GMLOADED;
    };
    if (!launch()) {
        state.SkipWithError("CountingGame did not launch");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        playdock::clean();
        const std::uint64_t frames = director->getTotalFrames();
        state.ResumeTiming();
        if (!launch()) {
            state.SkipWithError("CountingGame did not launch");
            break;
        }
        director->mainLoop(1.0f / 30);
        state.PauseTiming();
        if (director->getTotalFrames() == frames) {
            state.SkipWithError("no frame was drawn");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchCountingGameToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace
