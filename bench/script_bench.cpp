// The script runtime's costs, each against its floor in the same program:
//   - a host command delivered to a Lua listener, against the C++ listener path plus one
//     lua_pcall of an empty Lua function in a plain state;
//   - a bound method call from Lua (node:setPosition(x, y)), against a call from Lua to an
//     empty C function taking the same arguments;
//   - a whole frame of a scene moving 200 sprites, drawing included, with the moves written
//     in Lua, against the same scene moved from C++;
//   - the memory of an idle script state with every binding loaded (a counter, in bytes);
//   - launch -> clean cycles of the learning game (Lua), with the heap's growth over the
//     cycles after the first hundred (a counter, in bytes; flat is 0 give or take the
//     allocator's rounding).
// Console lines go to a sink that drops them.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <string>

#include "FrameBench.h"
#include "core/CocosManager.h"
#include "core/EventManager.h"
#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "launch/main.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptState.h"

namespace {

constexpr int kCallsPerChunk = 1000;

// Starts the framework once with a 750 x 1334 view that draws.
void startFramework() {
    static const bool started = [] {
        engine::Console::setSink([](std::string_view) {});
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("bench", engine::Size(framebench::kWidth, framebench::kHeight)));
        engine::Director::getInstance()->setRenderingEnabled(true);
        playdock::runEntryScript();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

// A fresh script state for the current launch: the old one is closed first.
std::shared_ptr<playdock::ScriptState> freshState() {
    engine::ModuleRegistry::getInstance()->clearLoaded();
    playdock::loadCoreModules();
    return playdock::ScriptState::current();
}

// Runs a chunk in the state; the benchmark fails when it does not run.
bool runChunk(playdock::ScriptState& state, const std::string& chunk) {
    try {
        state.run([&chunk](lua_State* lua) {
            playdock::ScriptState::loadText(lua, chunk, "=bench");
            lua_call(lua, 0, 0);
        });
        return true;
    } catch (const playdock::ScriptError&) {
        return false;
    }
}

// ---- A host command to a listener ----

void BM_CommandToCppListenerAndEmptyPcallFloor(benchmark::State& state) {
    startFramework();
    freshState();
    lua_State* lua = luaL_newstate();
    luaL_loadstring(lua, "return function() end");
    lua_call(lua, 0, 1);
    const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    int calls = 0;
    const auto listener = events->registerEvent("bench_command", [&](const playdock::Value*) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
        calls += lua_pcall(lua, 0, 0, 0) == LUA_OK;
    });
    const playdock::Value parameter = "payload";
    for (auto _ : state) {
        events->sendEvent("bench_command", &parameter);
    }
    events->removeListener(listener);
    lua_close(lua);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_CommandToCppListenerAndEmptyPcallFloor);

void BM_CommandToLuaListener(benchmark::State& state) {
    startFramework();
    const auto script = freshState();
    if (!runChunk(*script, "EventManager.registerEvent('bench_command', function(data) end)")) {
        state.SkipWithError("the listener did not register");
        return;
    }
    const auto events = playdock::CocosManager::getInstance()->getEventManager();
    const playdock::Value parameter = "payload";
    for (auto _ : state) {
        events->sendEvent("bench_command", &parameter);
    }
}
BENCHMARK(BM_CommandToLuaListener);

// ---- A bound method call ----

// An empty C function of (node, x, y).
int emptyCall(lua_State*) {
    return 0;
}

// Runs a chunk that makes kCallsPerChunk calls, once per iteration; the time is per call.
void runCallChunk(benchmark::State& state, const std::string& body) {
    startFramework();
    const auto script = freshState();
    script->run([](lua_State* lua) {
        lua_pushcfunction(lua, emptyCall);
        lua_setglobal(lua, "emptyCall");
    });
    const std::string chunk =
        "local node = engine.Node.new()\nbenchCalls = function()\n"
        "  for i = 1, " +
        std::to_string(kCallsPerChunk) + " do " + body + " end\nend";
    if (!runChunk(*script, chunk)) {
        state.SkipWithError("the chunk did not run");
        return;
    }
    for (auto _ : state) {
        script->run([](lua_State* lua) {
            lua_getglobal(lua, "benchCalls");
            lua_call(lua, 0, 0);
        });
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerChunk);
}

void BM_LuaCallOfEmptyCFunctionFloor(benchmark::State& state) {
    runCallChunk(state, "emptyCall(node, i, i)");
}
BENCHMARK(BM_LuaCallOfEmptyCFunctionFloor);

void BM_LuaBoundMethodCall(benchmark::State& state) {
    runCallChunk(state, "node:setPosition(i, i)");
}
BENCHMARK(BM_LuaBoundMethodCall);

// ---- A frame of 200 moving sprites ----

// The scene of the frame benchmarks: 200 disc sprites; its sprites in order.
std::shared_ptr<engine::Scene> spriteScene() {
    auto scene = engine::Scene::create();
    const auto texture = framebench::discTexture(engine::Color3B{80, 160, 240});
    for (int index = 0; index < framebench::kSprites; ++index) {
        auto sprite = engine::Sprite::createWithTexture(texture);
        sprite->setName("s" + std::to_string(index));
        scene->addChild(sprite);
    }
    return scene;
}

// Shows the scene and times its frames at 30 per second; leaves an empty scene behind.
void runFrames(benchmark::State& state, const std::shared_ptr<engine::Scene>& scene) {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(scene);
    for (auto _ : state) {
        director->mainLoop(1.0 / 30);
    }
    director->replaceScene(engine::Scene::create());
    director->mainLoop(1.0 / 30);
}

void BM_FrameOf200SpritesMovedFromCpp(benchmark::State& state) {
    startFramework();
    freshState();
    auto scene = spriteScene();
    double time = 0;
    scene->schedule(
        [&scene, &time](float dt) {
            time += dt;
            int index = 0;
            for (const auto& child : scene->getChildren()) {
                const double phase = time + index * 0.1;
                child->setPosition(static_cast<float>(375 + 300 * std::sin(phase)),
                                   static_cast<float>(667 + 600 * std::cos(phase * 0.7)));
                ++index;
            }
        },
        "move");
    runFrames(state, scene);
}
BENCHMARK(BM_FrameOf200SpritesMovedFromCpp)->Unit(benchmark::kMicrosecond);

void BM_FrameOf200SpritesMovedFromLua(benchmark::State& state) {
    startFramework();
    const auto script = freshState();
    auto scene = spriteScene();
    script->run([&scene](lua_State* lua) {
        playdock::pushNode(lua, scene);
        lua_setglobal(lua, "benchScene");
    });
    const char* chunk = R"lua(
local sin, cos = math.sin, math.cos
local sprites = benchScene:getChildren()
local time = 0
benchScene:schedule(function(dt)
    time = time + dt
    for index = 1, #sprites do
        local phase = time + (index - 1) * 0.1
        sprites[index]:setPosition(375 + 300 * sin(phase), 667 + 600 * cos(phase * 0.7))
    end
end, 0, "move")
)lua";
    if (!runChunk(*script, chunk)) {
        state.SkipWithError("the chunk did not run");
        return;
    }
    runFrames(state, scene);
}
BENCHMARK(BM_FrameOf200SpritesMovedFromLua)->Unit(benchmark::kMicrosecond);

// ---- An idle state ----

void BM_OpenIdleScriptState(benchmark::State& state) {
    startFramework();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto script = freshState();
        script->run([](lua_State* lua) { lua_gc(lua, LUA_GCCOLLECT); });
        bytes = script->memoryInUse();
    }
    state.counters["idle_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OpenIdleScriptState)->Unit(benchmark::kMicrosecond);

// ---- Launch and clean cycles ----

// The launch configuration of CountingGame in the build tree's workspace.
const std::string kCountingConfig =
    std::string(R"({"mainScript":"CountingManager","path":")") + PLAYDOCK_WORKSPACE_DIR +
    R"(/CountingGame","common":")" + PLAYDOCK_WORKSPACE_DIR +
    R"(/","width":1334,"height":750,"cocosid":"c","app_version":"2.6.0"})";

void BM_LaunchAndCleanCountingGame(benchmark::State& state) {
    startFramework();
    constexpr std::int64_t kWarmCycles = 100;
    std::size_t warmHeap = 0;
    std::int64_t cycles = 0;
    for (auto _ : state) {
        playdock::load(kCountingConfig);
        playdock::clean();
        if (++cycles == kWarmCycles) {
            warmHeap = mallinfo2().uordblks;
        }
    }
    const std::size_t heap = mallinfo2().uordblks;
    state.counters["heap_growth_bytes"] =
        cycles > kWarmCycles ? static_cast<double>(heap) - static_cast<double>(warmHeap) : 0;
}
BENCHMARK(BM_LaunchAndCleanCountingGame)->Unit(benchmark::kMillisecond);

}  // namespace
