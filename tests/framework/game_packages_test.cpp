// The game package searchers: linked packages, and plugins found through the search paths
// only when their file really lies inside the search path folder.
#include "game/GamePackages.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <filesystem>

#include "LaunchFixture.h"
#include "TempDir.h"

namespace playdock {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Where the build puts the test plugins.
const fs::path kPluginDir = fs::path(PLAYDOCK_BINARY_DIR) / "tests" / "plugins";

// Each test builds its plugin folders under its own temporary directory and launches through the
// inherited load(). Since isOpened tells libraries apart by path, a test checks the copy it
// installed itself.
class GamePackagesTest : public LaunchFixture {
protected:
    // Copies a built test plugin to "<relative folder>/lib<last folder>.so" under the
    // temporary folder; the full path of the copy.
    std::string installPlugin(const std::string& builtName, const std::string& folder) const {
        // The copy is renamed to what the game folder calls for, whatever the built file was
        // called: "games/PluginGame" gives games/PluginGame/libPluginGame.so.
        const fs::path target = temp.path() / pluginFileName(folder);
        fs::create_directories(target.parent_path());
        // Without an overwrite option copy_file throws when the target exists, so a test can
        // install each folder only once.
        fs::copy_file(kPluginDir / (builtName + ".so"), target);
        return target.string();
    }

    // The launch configuration of the plugin game with its path and mainScript.
    static std::string pluginConfig(const std::string& path, const std::string& mainScript,
                                    std::optional<std::string> templateDir = std::nullopt) {
        Value record = {{"mainScript", mainScript}, {"path", path}};
        // Without a template folder the key is left out altogether instead of being written as
        // null.
        if (templateDir) {
            record["template"] = *templateDir;
        }
        return record.dump();
    }

    // The message of the error a launch ends with; "" when it succeeds.
    static std::string launchError(const std::string& text) {
        // Only exceptions derived from std::exception are turned into text; anything else escapes
        // and fails the test.
        try {
            load(text);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    // Whether the library at the path has been opened by this process.
    static bool isOpened(const std::string& path) {
        // RTLD_NOLOAD yields a handle only for a library that is already resident, so asking never
        // loads it. A successful call still adds a reference, which dlclose gives back; otherwise
        // the check itself would keep the library open.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    }

    testsupport::TempDir temp;
};

TEST_F(GamePackagesTest, PluginFileLiesInTheGameFolderUnderTheSearchPath) {
    EXPECT_EQ(pluginFileName("DemoIP"), "DemoIP/libDemoIP.so");
    EXPECT_EQ(pluginFileName("a/b"), "a/b/libb.so");
}

TEST_F(GamePackagesTest, PluginGameLaunchesAndIsFoundAgainAfterEachCleanUp) {
    const std::string plugin = installPlugin("plugin_game", "games/PluginGame");
    const std::string config = pluginConfig(temp.folder() + "games/PluginGame", "PluginManager");

    // The later rounds are the point: the first launch opens the library, while the second and
    // third must get the modules again after the clean-up dropped them.
    for (int launch = 0; launch < 3; ++launch) {
        SCOPED_TRACE(launch);
        load(config);
        ASSERT_NE(cocosManager()->getGameManager(), nullptr);
        EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
        EXPECT_EQ(cocosManager()->getGameManager()->getCleanPath(), "PluginGame");
        cocosManager()->getGameManager()->exitGame();
        // The module check waits until one frame has run after exitGame.
        engine::Director::getInstance()->mainLoop(0.1f);
        EXPECT_FALSE(engine::ModuleRegistry::getInstance()->isLoaded("PluginGame.src.MainScene"));
    }
    // Leaving the game unloads its modules but not the library, which is still open after three
    // rounds.
    EXPECT_TRUE(isOpened(plugin));
}

TEST_F(GamePackagesTest, NamesThatWouldLeaveTheSearchPathsFindNothing) {
    const std::string outside = installPlugin("plugin_game", "outside/PluginGame");
    const std::string inside = temp.makeDirectory("inside");
    fs::create_directory_symlink(temp.path() / "outside" / "PluginGame",
                                 fs::path(inside) / "PluginGame");
    // Linked is a real folder inside the search path and only the file in it is a link, so
    // checking where the folder lies would not be enough to refuse it.
    fs::create_directories(fs::path(inside) / "Linked");
    fs::create_symlink(outside, fs::path(inside) / "Linked" / "libLinked.so");
    const std::string templateDir = temp.folder() + "inside";

    struct Case {
        std::string path;
        std::string mainScript;
        std::string reason;
    };
    // The first three rows leave the search path by name: a climbing path, an absolute path and a
    // climbing mainScript. The last two have harmless names that do lead to a file, but its real
    // location is under outside, hence the different reason.
    const Case cases[] = {
        {"../outside/PluginGame", "PluginManager", "no game package holds"},
        {temp.folder() + "outside/PluginGame", "PluginManager", "no game package holds"},
        {"PluginGame", "../../outside/PluginGame/src/PluginManager", "no game package holds"},
        {"PluginGame", "PluginManager", "lies outside its search path"},
        {"Linked", "PluginManager", "lies outside its search path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.mainScript);
        const std::string error = launchError(pluginConfig(c.path, c.mainScript, templateDir));
        EXPECT_THAT(error, HasSubstr("not found:"));
        EXPECT_THAT(error, HasSubstr(c.reason));
        EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
    }
    // The refusal has to come before the library is opened, because opening it already runs its
    // static initializers. The error text alone would not show that.
    EXPECT_FALSE(isOpened(outside));
}

TEST_F(GamePackagesTest, BrokenPluginsAreReportedAndPassedBy) {
    installPlugin("plugin_without_entry", "games/NoEntry");
    installPlugin("plugin_throwing_entry", "games/Throwing");
    temp.write("games/Garbage/libGarbage.so", "not a shared library");
    struct Case {
        std::string game;
        std::string reason;
    };
    const Case cases[] = {
        {"NoEntry", "exports no playdock_register_game_package"},
        {"Throwing", "failed to register its modules: registration exploded"},
        {"Garbage", "cannot open game package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.game);
        // The second attempt must report the same reason as the first, so a failed plugin may not
        // leave anything behind that changes the next answer.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::string error =
                launchError(pluginConfig(temp.folder() + "games/" + c.game, "Main"));
            // The module name is the last folder of the path, then src, then mainScript:
            // games/NoEntry with Main gives NoEntry.src.Main. A broken plugin thus ends as an
            // ordinary miss that also carries its own reason.
            EXPECT_THAT(error, HasSubstr("'" + c.game + ".src.Main' not found:"));
            EXPECT_THAT(error, HasSubstr(c.reason));
        }
    }
}

TEST_F(GamePackagesTest, PluginIsAskedOnlyForTheModulesUnderItsFolder) {
    installPlugin("plugin_game", "games/PluginGame");
    // The search path is the parent of the game folder, so the first part of a module name picks
    // the folder: PluginGame.src.MainScene leads to games/PluginGame/libPluginGame.so.
    engine::FileUtils::getInstance()->setSearchPaths({temp.folder() + "games/"});
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();

    EXPECT_NO_THROW(registry->require("PluginGame.src.MainScene"));
    // Three kinds of miss end in the same exception: a module the plugin does not have, a bare
    // folder name with no module after it, and a folder that does not exist.
    EXPECT_THROW(registry->require("PluginGame.src.Missing"), engine::ModuleNotFound);
    EXPECT_THROW(registry->require("PluginGame"), engine::ModuleNotFound);
    EXPECT_THROW(registry->require("Other.src.MainScene"), engine::ModuleNotFound);
}

TEST_F(GamePackagesTest, LinkedPackagesAreFoundAfterTheirLoadersWereDropped) {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    ASSERT_TRUE(registry->hasPreload("TestGame.src.TestManager"));
    // With the preload entry gone, require can succeed only by searching the linked packages
    // again.
    registry->removePreload("TestGame.src.TestManager");

    const engine::ModuleValue module = registry->require("TestGame.src.TestManager");
    // The pointer form of any_cast gives null for a wrong type instead of throwing, so this checks
    // both that the module was found and that it holds a game manager class.
    EXPECT_NE(std::any_cast<GameManagerClass>(&module), nullptr);
}

}  // namespace
}  // namespace playdock
