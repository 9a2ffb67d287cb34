// libFuzzer target for the script sandbox: every input is a Lua chunk run in a fresh script
// state with small budgets, then two frames run, so the callbacks it scheduled fire too.
// Whatever the chunk does, nothing may crash, and no file outside the search folder and the
// writable folder may appear or change: a sentinel folder beside them is checked after
// every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Console.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "launch/main.h"
#include "script/internal/ScriptState.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSentinelText = "untouched";

// The folders of the run: the search folder, the writable folder and the sentinel folder.
struct Folders {
    fs::path root;
    fs::path search;
    fs::path writable;
    fs::path outside;
};

// Makes the folders once, with a file to read in the search folder and the sentinel.
const Folders& folders() {
    static const Folders made = [] {
        // In the working folder, which the fuzzing run's own clean-up removes.
        char pattern[] = "playdock-fuzz-script-XXXXXX";
        const char* root = mkdtemp(pattern);
        if (root == nullptr) {
            std::abort();
        }
        const fs::path base = fs::absolute(root);
        Folders result{base, base / "search", base / "writable", base / "outside"};
        fs::create_directories(result.search / "Game" / "src");
        fs::create_directories(result.writable);
        fs::create_directories(result.outside);
        std::ofstream(result.search / "Game" / "src" / "Words.lua") << "return {'cat', 'dog'}";
        std::ofstream(result.outside / "sentinel.txt") << kSentinelText;
        return result;
    }();
    return made;
}

// Starts the framework once: console lines dropped, the entry script, a small view, no
// drawing.
void startOnce() {
    static const bool started = [] {
        engine::Console::setSink([](std::string_view) {});
        playdock::scriptLimits().memoryBudget = std::size_t{32} << 20;
        playdock::scriptLimits().instructionBudget = 200'000;
        engine::Director::getInstance()->setOpenGLView(
            engine::GLView::create("fuzz", engine::Size(320, 240)));
        engine::Director::getInstance()->setRenderingEnabled(false);
        playdock::runEntryScript();
        return true;
    }();
    (void)started;
}

// Aborts when anything beside the three folders, or inside the sentinel folder, changed.
void checkNothingOutsideChanged() {
    const Folders& paths = folders();
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(paths.root)) {
        (void)entry;
        ++entries;
    }
    std::size_t outsideEntries = 0;
    for (const auto& entry : fs::directory_iterator(paths.outside)) {
        (void)entry;
        ++outsideEntries;
    }
    std::ifstream sentinel(paths.outside / "sentinel.txt");
    std::string text;
    std::getline(sentinel, text);
    if (entries != 3 || outsideEntries != 1 || text != kSentinelText) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    startOnce();
    const Folders& paths = folders();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setSearchPaths({paths.search.string() + "/"});
    files->setWritablePath(paths.writable.string() + "/");
    const std::string chunk(reinterpret_cast<const char*>(data), size);
    try {
        playdock::ScriptState::current()->run([&chunk](lua_State* lua) {
            playdock::ScriptState::loadText(lua, chunk, "=fuzz");
            lua_call(lua, 0, 0);
        });
    } catch (const playdock::ScriptError&) {
    }
    engine::Director::getInstance()->mainLoop(1.0 / 30);
    engine::Director::getInstance()->mainLoop(1.0 / 30);
    engine::ModuleRegistry::getInstance()->clearLoaded();
    playdock::loadCoreModules();
    checkNothingOutsideChanged();
    return 0;
}
