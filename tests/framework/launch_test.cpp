// The launch sequence: the entry script, the global load/clean/reload/startGame, and the
// module manager's load with its folders, summary, search paths, order and failures.
#include <gmock/gmock.h>

#include <chrono>

#include "LaunchFixture.h"
#include "TempDir.h"
#include "bridge/MessageCenter.h"
#include "core/config.h"
#include "engine/Platform.h"
#include "engine/ScriptRuntime.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The whole label with its six decimals, because the steps of a launch are compared as exact
// texts.
constexpr const char* kWindowSizeLine =
    "print The window size = (750.000000,1334.000000), scale = 1.000000";

// A launch configuration text from a record.
std::string configText(const Value& record) {
    return record.dump();
}

// The test game's record with extra fields.
Value testGameRecord(Value extra = Value::object()) {
    // Fields in extra replace those of the same name, so a test can also override the script or
    // the path. The default is an empty object because update() needs an object to merge.
    Value record = {{"mainScript", "TestManager"}, {"path", "sdcard/TestGame"}};
    record.update(extra);
    return record;
}

// The message of the error that a launch ends with; "" when it succeeds.
std::string launchError(std::string_view text) {
    // Catches std::exception, so framework errors and those thrown by a game both come back as
    // text. On Android a launch may report its error and return normally, so an empty result there
    // does not prove success and the story has to be checked as well.
    try {
        load(text);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

class LaunchTest : public LaunchFixture {};

class AndroidLaunchTest : public LaunchFixture {
protected:
    // Hands the platform to the fixture's constructor, so it is chosen before a test body runs.
    // Android launches differ in that they repeat the start-up and report errors instead of
    // throwing them.
    AndroidLaunchTest() : LaunchFixture(TargetPlatform::Android) {}
};

TEST_F(LaunchTest, EntryScriptPreparesTheViewAndTurnsMultiTouchOff) {
    // Drops the director, the loaded modules and the collector tuning, so that the values checked
    // below can come only from the entry script run here.
    engine::Director::destroyInstance();
    engine::ModuleRegistry::getInstance()->clearLoaded();
    engine::ScriptRuntime::resetCollectorTuning();

    runEntryScript();

    engine::Director* director = engine::Director::getInstance();
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getViewName(), kWindowTitle);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_EQ(engine::ScriptRuntime::getCollectorPause(), 100);
    EXPECT_EQ(engine::ScriptRuntime::getCollectorStepMultiplier(), 5000);
    EXPECT_THAT(host.payloadsOf("set_multiple_touch_enabled"),
                ElementsAre(Value{{"enabled", false}}));
    EXPECT_THAT(storyOf({kWindowSizeLine}), ElementsAre(kWindowSizeLine));
}

// No game is loaded in this test, so the failure handler must already be in place after start-up
// alone. The missing file arrives as one warning record.
TEST_F(LaunchTest, StartUpSendsAudioEngineFailuresToTheRemoteLog) {
    engine::AudioEngine::play2d("sounds/absent.ogg");
    const auto records = host.payloadsOf("cocos_clog");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["level"], "WARN");
    EXPECT_EQ(records[0]["log.param.message"], "AudioEngine: cannot find 'sounds/absent.ogg'");
}

TEST_F(LaunchTest, LaunchCreatesTheGameManagerWithTheOneSharedRecord) {
    // Taken before the launch, as the lower bound for the start time checked at the end.
    const auto before = std::chrono::system_clock::now();
    load(testGameConfig());

    const std::shared_ptr<CocosManager> manager = cocosManager();
    EXPECT_EQ(manager->getCocosState(), CocosState::GMLOADED);
    const auto game =
        std::dynamic_pointer_cast<testgames::TestGameManager>(manager->getGameManager());
    ASSERT_NE(game, nullptr);
    // These checks compare addresses, not contents. The module manager, the game manager, the
    // global configuration and the scene must hold the same record, so that a change made through
    // one is seen by the others.
    EXPECT_EQ(game->getConfigJson().get(), manager->getConfigJson().get());
    EXPECT_EQ(config().CC_CONFIG_JSON.get(), manager->getConfigJson().get());
    EXPECT_EQ(manager->getMainScript(), "TestManager");
    EXPECT_EQ(manager->getPath(), "sdcard/TestGame");

    const auto scene =
        std::dynamic_pointer_cast<BaseScene>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getApp(), game);
    EXPECT_EQ(scene->getConfigJson().get(), game->getConfigJson().get());
    EXPECT_EQ(game->getGMState(), GMState::SCENELOADED);

    const auto startSeconds =
        std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    // The start time is in whole seconds. Five seconds of slack allow for a slow machine without
    // accepting a value in another unit.
    EXPECT_GE(config().CC_START_TIME, startSeconds);
    EXPECT_LE(config().CC_START_TIME, startSeconds + 5);
}

TEST_F(LaunchTest, DesktopLaunchSendsItsStepsInOrder) {
    const std::string text = testGameConfig();
    load(text);

    // The same list picks the labels out of the story and gives their expected order, so a
    // missing, repeated or moved step fails. The configuration text must be printed exactly as it
    // was passed in.
    const std::vector<std::string> steps = {
        "monitor_cocos_lua_load_start", "monitor_cocos_lua_load",
        "print configJson:  " + text,   "summary",
        "print rootPath    sdcard",     "print gamePath    TestGame",
        "log cocos_load_mainScript",    "memory_info",
        "log BaseScene_ctor_start",     "load_success",
        "monitor_cocos_load_end",
    };
    EXPECT_THAT(storyOf(steps), ElementsAreArray(steps));
    // This line belongs to the Android launch, whose list of steps in the next test includes it.
    EXPECT_THAT(story(), Not(testing::Contains("print intCocosV2Data")));
}

TEST_F(AndroidLaunchTest, EveryLaunchRepeatsTheStartUpBeforeItsSteps) {
    // Neither half is complete: the script stands in "config" and the path in "nativeData". The
    // launch works only if the two are merged, yet the printed configuration must still be the
    // text as received.
    const std::string text = configText({{"config", {{"mainScript", "TestManager"}}},
                                         {"nativeData", {{"path", "sdcard/TestGame"}}}});
    load(text);
    load(text);

    const std::vector<std::string> launch = {
        "set_multiple_touch_enabled",
        kWindowSizeLine,
        "monitor_cocos_lua_load_start",
        "print intCocosV2Data",
        "monitor_cocos_lua_load",
        "print configJson:  " + text,
        "summary",
        "print rootPath    sdcard",
        "print gamePath    TestGame",
        "log cocos_load_mainScript",
        "memory_info",
        "monitor_cocos_load_end",
    };
    // The second launch must give the whole sequence again, beginning with the multi-touch call
    // and the window size, and not only the steps after the start-up.
    std::vector<std::string> twice = launch;
    twice.insert(twice.end(), launch.begin(), launch.end());
    EXPECT_THAT(storyOf(twice), ElementsAreArray(twice));
    EXPECT_THAT(host.payloadsOf("set_multiple_touch_enabled"),
                ElementsAre(Value{{"enabled", false}}, Value{{"enabled", false}}));
    EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
}

// A game manager that shows the test game's scene, then takes the record's "cleanPath" as
// its clean-up pattern.
class SweepingGameManager : public GameManager {
public:
    using GameManager::GameManager;

    // The order of the two assignments matters. "TestGame" is in force while the scene is created,
    // and the pattern from the record is set last because the next launch's clean-up uses the
    // value that remains.
    void onCreate() override {
        _cleanPath = "TestGame";
        createAndShowScene("MainScene");
        _cleanPath = getConfigJson()->value("cleanPath", "");
    }
};

// Each round loads the sweeping game, then the test game. The second launch cleans up with the
// pattern under test, so it can succeed only if the framework's own modules stay available however
// broadly the pattern matches.
TEST_F(AndroidLaunchTest, FrameworkModulesSurviveAnyCleanUpPatternOfTheGame) {
    registerStaticGamePackage([](GamePackage& package) {
        package.addGameManager<SweepingGameManager>("Sweep.src.SweepManager");
    });
    // Patterns that match the entry script "main", the core, the typed channel, the
    // settings, Base64, or every name.
    for (const char* pattern : {"ai", ".", "main", "core", "proto", "config", "base", "%a"}) {
        SCOPED_TRACE(pattern);
        const std::string sweep = configText(
            {{"mainScript", "SweepManager"}, {"path", "sdcard/Sweep"}, {"cleanPath", pattern}});
        ASSERT_EQ(launchError(sweep), "");
        // Forgets the calls of the sweeping launch, so the story below covers only the clean-up
        // and the launch that follows it.
        host.clear();

        EXPECT_EQ(launchError(testGameConfig()), "");

        // "print lua_trackback" is asked for but not expected. Android reports a failed launch
        // instead of throwing, so the empty error text above would not reveal one.
        EXPECT_THAT(storyOf({"print GameManager:clean--", "set_multiple_touch_enabled",
                             "print lua_trackback", "monitor_cocos_load_end"}),
                    ElementsAre("print GameManager:clean--", "set_multiple_touch_enabled",
                                "monitor_cocos_load_end"));
        EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
    }
}

TEST_F(AndroidLaunchTest, MalformedConfigurationEndsInTheCrashReport) {
    // On Android the error stays inside load(). The launch stops at decoding, so neither the later
    // load step nor the end step appears after the crash report.
    EXPECT_NO_THROW(load("{not json"));

    EXPECT_THAT(storyOf({"monitor_cocos_lua_load_start", "print lua_trackback", "crash",
                         "monitor_cocos_lua_load", "monitor_cocos_load_end"}),
                ElementsAre("monitor_cocos_lua_load_start", "print lua_trackback", "crash"));
    // The module manager already exists at this point, but it has no game manager and no scene was
    // shown.
    EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), nullptr);
}

TEST_F(LaunchTest, MalformedConfigurationReachesTheCallerElsewhere) {
    for (const TargetPlatform platform : {TargetPlatform::Desktop, TargetPlatform::IPhone}) {
        host.setPlatform(platform);
        host.clear();
        // This text is valid JSON but no object. On the desktop and the iPhone the error goes to
        // the caller, and no crash report is sent.
        EXPECT_THROW(load("[1, 2]"), Error);
        EXPECT_THAT(story(), Not(testing::Contains("crash")));
        EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
    }
}

TEST_F(LaunchTest, RootAndGameFoldersComeFromThePathOrTheTemplate) {
    struct Case {
        Value fields;
        std::string root;
        std::string game;
        bool templateLine;
    };
    // The path is split at its last slash: "a/b/c" gives the root "a/b" and the game "c". Without
    // a slash the name serves as both, unless a non-empty template supplies the root. A trailing
    // slash gives an empty game name, and a missing path leaves both empty.
    const Case cases[] = {
        {{{"path", "sdcard/HelloWorld"}}, "sdcard", "HelloWorld", false},
        {{{"path", "a/b/c"}}, "a/b", "c", false},
        {{{"path", "HelloWorld"}}, "HelloWorld", "HelloWorld", false},
        {{{"path", "HelloWorld"}, {"template", "T"}}, "T", "HelloWorld", true},
        {{{"path", "sdcard/HelloWorld"}, {"template", ""}}, "sdcard", "HelloWorld", false},
        {{{"path", "a/"}}, "a", "", false},
        {Value::object(), "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        host.clear();
        Value record = c.fields;
        // "Main" exists in none of these folders, so each launch fails at the module look-up. The
        // folders have been worked out and reported by then, and the error text shows which game
        // name was used.
        record["mainScript"] = "Main";

        EXPECT_THAT(launchError(configText(record)),
                    HasSubstr(engine::ModuleNotFound::notFoundText(c.game + ".src.Main")));

        EXPECT_EQ(summary()["rootPath"], c.root);
        EXPECT_EQ(summary()["gamePath"], c.game);
        EXPECT_THAT(storyOf({"print rootPath    " + c.root, "print gamePath    " + c.game}),
                    ElementsAre("print rootPath    " + c.root, "print gamePath    " + c.game));
        EXPECT_EQ(storyOf({"print intCocosV2TemplateDir"}).size(), c.templateLine ? 1u : 0u);
        ASSERT_FALSE(searchPaths().empty());
        // An empty root must stay an empty search path. Adding the slash regardless would turn it
        // into the root of the file system.
        EXPECT_EQ(searchPaths().front(), c.root.empty() ? "" : c.root + "/");
    }
}

TEST_F(LaunchTest, SearchPathsPutTheModuleFoldersBeforeTheResourceFolders) {
    struct Case {
        Value fields;
        std::vector<std::string> expected;
    };
    // With "common", its "src/" and "res/" folders take the place of the earlier paths, so "old/"
    // disappears. Without it the earlier paths stay at the end. "public" comes before "resource",
    // and a "resource" that is present but empty still adds an empty entry.
    const Case cases[] = {
        {{{"common", "C/"}, {"resource", "R"}}, {"sdcard/", "R/", "C/src/", "C/res/"}},
        {{{"common", "C/"}, {"resource", "R"}, {"public", "P"}},
         {"sdcard/", "P/", "R/", "C/src/", "C/res/"}},
        {{{"resource", ""}}, {"sdcard/", "", "old/"}},
        {{{"public", "P"}}, {"sdcard/", "P/", "old/"}},
        {Value::object(), {"sdcard/", "old/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        // Each case starts again from one known path, because a launch without "common" keeps the
        // paths it finds.
        engine::FileUtils::getInstance()->setSearchPaths({"old/"});
        load(configText(testGameRecord(c.fields)));
        EXPECT_EQ(searchPaths(), c.expected);
    }
}

TEST_F(LaunchTest, LaunchWithoutTheFrameworkResourcesSaysOnceWhichCommonItHad) {
    // The slash is needed because the folder names are appended directly, as "C/" becomes
    // "C/src/". With this folder as "common" the framework's resources are found and no warning is
    // due.
    const std::string binaryDir = std::string(PLAYDOCK_BINARY_DIR) + "/";
    struct Case {
        Value fields;
        std::string named;  // "" when the resources are found
    };
    const Case cases[] = {
        {{{"common", "C/"}}, "\"common\" is \"C/\""},
        {Value::object(), "\"common\" is absent"},
        {{{"common", binaryDir}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        engine::FileUtils::getInstance()->setSearchPaths({});
        host.clear();
        load(configText(testGameRecord(c.fields)));
        std::vector<std::string> warnings = story();
        // Leaves only the resource warnings, so that the matchers below also prove that there is
        // exactly one, or none.
        std::erase_if(warnings, [](const std::string& label) {
            return !label.starts_with("print playdock: the framework's resources are not found");
        });
        if (c.named.empty()) {
            EXPECT_THAT(warnings, IsEmpty());
        } else {
            EXPECT_THAT(warnings, ElementsAre(HasSubstr(c.named)));
        }
    }
}

// The second launch puts "second/" in front and leaves "first/" in place, so roots pile up over
// launches with the latest searched first.
TEST_F(LaunchTest, EachLaunchWithoutCommonPutsItsRootBeforeTheEarlierOnes) {
    engine::FileUtils::getInstance()->setSearchPaths({});
    load(testGameConfig("first"));
    load(testGameConfig("second"));
    EXPECT_THAT(searchPaths(), ElementsAre("second/", "first/"));
}

TEST_F(LaunchTest, SummaryCarriesTheRecordsValuesOrTheEmptyText) {
    struct Case {
        Value fields;
        Value expected;
    };
    // Absent fields become the empty text, and so does a false, except for "isPadDevice", which is
    // sent as the text "true" or "false". Numbers stay numbers, and the text "1080" stays text. An
    // empty "cocosid" gives way to the one in "log_params", so "" with 7 sends 7, while "abc" with
    // 7 sends "abc".
    const Case cases[] = {
        {Value::object(),
         {{"schemeVersion", 1},
          {"cocosId", ""},
          {"platform", "mac"},
          {"appVersion", ""},
          {"mainScript", "TestManager"},
          {"path", "sdcard/TestGame"},
          {"rootPath", "sdcard"},
          {"gamePath", "TestGame"},
          {"width", ""},
          {"height", ""},
          {"isPadDevice", "false"},
          {"screenScale", ""},
          {"deviceWidth", ""},
          {"deviceHeight", ""},
          {"pixes", ""},
          {"commonDir", ""},
          {"templateDir", ""},
          {"resourceDir", ""},
          {"publicDir", ""}}},
        {{{"isPadDevice", true}}, {{"isPadDevice", "true"}}},
        {{{"isPadDevice", false}}, {{"isPadDevice", "false"}}},
        {{{"width", 1334}, {"height", 750}, {"screenScale", 2.5}, {"deviceWidth", "1080"}},
         {{"width", 1334}, {"height", 750}, {"screenScale", 2.5}, {"deviceWidth", "1080"}}},
        {{{"cocosid", ""}, {"log_params", {{"cocosid", 7}}}}, {{"cocosId", 7}}},
        {{{"cocosid", "abc"}, {"log_params", {{"cocosid", 7}}}}, {{"cocosId", "abc"}}},
        {{{"log_params", {{"cocosid", "x"}}}}, {{"cocosId", "x"}}},
        {{{"app_version", "2.4.1"}, {"pixes", 3}, {"deviceHeight", false}},
         {{"appVersion", "2.4.1"}, {"pixes", 3}, {"deviceHeight", ""}}},
        {{{"common", "C/"}, {"template", ""}, {"resource", "R"}, {"public", "P"}},
         {{"commonDir", "C/"}, {"templateDir", ""}, {"resourceDir", "R"}, {"publicDir", "P"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        host.clear();
        load(configText(testGameRecord(c.fields)));
        const Value sent = summary();
        for (const auto& [key, value] : c.expected.items()) {
            // A case checks only the keys it lists. The marker keeps a key that was left out apart
            // from one that was sent with the empty text.
            EXPECT_EQ(sent.value(key, Value("<missing>")), value) << key;
        }
        // The first case lists all 19 keys. A new summary field needs both that list and this
        // number changed.
        EXPECT_EQ(sent.size(), 19u);
    }
}

TEST_F(LaunchTest, SummaryNamesThePlatformAndTheScheme) {
    struct Case {
        TargetPlatform platform;
        std::string name;
    };
    // Both Apple device types share one name, and a platform without a name of its own is sent as
    // its number in text form.
    const Case cases[] = {{TargetPlatform::Desktop, "mac"},
                          {TargetPlatform::Android, "android"},
                          {TargetPlatform::IPhone, "ios"},
                          {TargetPlatform::IPad, "ios"},
                          {TargetPlatform::Other, "4"}};
    for (const Case& c : cases) {
        host.setPlatform(c.platform);
        host.clear();
        // An empty "nativeData" object is enough for scheme 2, since what counts is that both
        // halves are objects.
        load(configText({{"config", testGameRecord()}, {"nativeData", Value::object()}}));
        EXPECT_EQ(summary()["platform"], c.name);
        EXPECT_EQ(summary()["schemeVersion"], 2);
    }
    // An old record after the scheme-2 launches must bring the version back to 1, in the summary
    // and in the global configuration alike.
    load(testGameConfig());
    EXPECT_EQ(summary()["schemeVersion"], 1);
    EXPECT_EQ(config().CC_SCHEME_VERSION, 1);
}

// This concerns the value kept by the module manager. The summary carries "pixes" on the desktop
// too.
TEST_F(LaunchTest, PixesIsKeptOnAndroidOnly) {
    load(configText(testGameRecord({{"pixes", 2}})));
    EXPECT_FALSE(cocosManager()->getPixes().has_value());
    host.setPlatform(TargetPlatform::Android);
    load(configText(testGameRecord({{"pixes", 2}})));
    EXPECT_EQ(cocosManager()->getPixes(), 2);
}

TEST_F(LaunchTest, FailuresEndTheLaunchWhereTheyHappen) {
    struct Case {
        Value record;
        std::string message;
        CocosState state;
    };
    // The state shows how far each launch came. A missing or throwing game module is met while the
    // game manager is loading, but a record without "mainScript" fails before that and leaves the
    // state at READY.
    const Case cases[] = {
        {{{"mainScript", "Nope"}, {"path", "sdcard/TestGame"}},
         engine::ModuleNotFound::notFoundText("TestGame.src.Nope"),
         CocosState::GMLOADING},
        {{{"mainScript", "FailingManager"}, {"path", "sdcard/FailingGame"}},
         "game refused to start",
         CocosState::GMLOADING},
        {{{"path", "sdcard/TestGame"}}, "names no mainScript", CocosState::READY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.dump());
        host.clear();
        // Pauses the director first, to show that a launch resumes it even when it fails later.
        // The search path check below likewise proves that the root was set before the failure.
        engine::Director::getInstance()->pause();

        EXPECT_THAT(launchError(configText(c.record)), HasSubstr(c.message));

        EXPECT_EQ(cocosManager()->getCocosState(), c.state);
        EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
        EXPECT_EQ(searchPaths().front(), "sdcard/");
        EXPECT_FALSE(engine::Director::getInstance()->isPaused());
        EXPECT_THAT(story(), Not(testing::Contains("monitor_cocos_load_end")));
    }
}

TEST_F(LaunchTest, ModuleHoldingNoGameManagerClassEndsTheLaunch) {
    // The module is found and loads without an error, but its value is a plain number. This must
    // be told apart from a missing module, so the error has a text of its own.
    engine::ModuleRegistry::getInstance()->setPreload(
        "Odd.src.Main", [](const std::string&) { return engine::ModuleValue(42); });
    EXPECT_THAT(launchError(configText({{"mainScript", "Main"}, {"path", "x/Odd"}})),
                HasSubstr("holds no game manager class"));
}

TEST_F(LaunchTest, NextLaunchCleansThePreviousGameAndBuildsANewModuleManager) {
    load(testGameConfig());
    // Held weakly, so the test itself does not keep the first game or its module manager alive
    // past the second launch.
    const std::weak_ptr<CocosManager> firstManager = cocosManager();
    const std::weak_ptr<GameManager> firstGame = cocosManager()->getGameManager();
    const std::size_t listeners = firstGame.lock()->getListenerCount();
    EXPECT_EQ(listeners, 8u);
    host.clear();

    load(testGameConfig());

    // The old game must be cleaned completely before the next launch reports its start, otherwise
    // the clean-up could drop what the new launch has just loaded.
    EXPECT_THAT(storyOf({"monitor_cocos_clean_last_scene", "print GameManager:clean--",
                         "monitor_cocos_clean", "monitor_cocos_lua_load_start"}),
                ElementsAre("monitor_cocos_clean_last_scene", "print GameManager:clean--",
                            "monitor_cocos_clean", "monitor_cocos_lua_load_start"));
    // Both expire only if nothing owns them any longer, so a scene, a listener or a setting that
    // still held the old game would show up here.
    EXPECT_TRUE(firstGame.expired());
    EXPECT_TRUE(firstManager.expired());
    EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
}

TEST_F(LaunchTest, LaunchRightAfterAnotherCleansTheGameWhoseSceneIsStillPending) {
    load(testGameConfig());
    // One frame lets the first game's scene settle before the second load, whose scene then waits
    // as the next scene instead of running at once.
    engine::Director::getInstance()->mainLoop(0.1f);
    load(testGameConfig());
    const std::weak_ptr<GameManager> pendingGame = cocosManager()->getGameManager();
    ASSERT_NE(engine::Director::getInstance()->getNextScene(), nullptr);
    host.clear();

    load(testGameConfig());

    EXPECT_THAT(storyOf({"monitor_cocos_clean_last_scene"}),
                ElementsAre("monitor_cocos_clean_last_scene"));
    // The second game is cleaned although its scene never became the running one, so the clean-up
    // may not rely on the running scene alone.
    EXPECT_TRUE(pendingGame.expired());
    // 90 frames of 1/30 second give three seconds for the scene change to finish, after which the
    // last game must count its scene as loaded.
    for (int frame = 0; frame < 90; ++frame) {
        engine::Director::getInstance()->mainLoop(1.0f / 30);
    }
    EXPECT_EQ(cocosManager()->getGameManager()->getGMState(), GMState::SCENELOADED);
}

TEST_F(LaunchTest, CleanWithoutAGameManagerOnlyEmptiesTheRegistry) {
    // Without a game manager there is nothing to report to the host, yet the loaded modules are
    // still dropped.
    clean();
    EXPECT_THAT(host.commands(), IsEmpty());
    EXPECT_THAT(engine::ModuleRegistry::getInstance()->getLoadedNames(), IsEmpty());

    load(testGameConfig());
    // A game that has already exited must not be cleaned a second time by the global clean().
    cocosManager()->getGameManager()->exitGame();
    host.clear();
    clean();
    EXPECT_THAT(story(), Not(testing::Contains("monitor_cocos_clean_last_scene")));
}

TEST_F(LaunchTest, ReloadDoesNothing) {
    load(testGameConfig());
    host.clear();
    reload();
    EXPECT_THAT(host.calls(), IsEmpty());
    EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
}

TEST_F(LaunchTest, DesktopDebugLaunchReadsTheModulesConfigurationFile) {
    const testsupport::TempDir folder;
    folder.write("Demo/config.json", testGameConfig());
    folder.write("broken/config.json", "");
    folder.makeDirectory("src");
    // The module folders lie beside "src", which is the only search path, so the launch has to
    // find the configuration files from there.
    engine::FileUtils::getInstance()->setSearchPaths({folder.folder() + "src/"});
    config().BREAKPOINT_DEBUG = true;

    // A module without a configuration file is passed over quietly: no launch starts and nothing
    // is thrown.
    config().LUMBA_COCOS_MODULE_NAME = "Missing";
    main();
    EXPECT_THAT(story(), Not(testing::Contains("monitor_cocos_lua_load_start")));

    // An empty file is found, but its text is no JSON object, so the decoding error reaches the
    // caller.
    config().LUMBA_COCOS_MODULE_NAME = "broken";
    EXPECT_THROW(desktopDebugLaunch(), Error);

    config().LUMBA_COCOS_MODULE_NAME = "Demo";
    main();
    EXPECT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
    EXPECT_TRUE(engine::Director::getInstance()->isDisplayStats());
}

TEST_F(LaunchTest, StartUpOnTheDesktopLaunchesOnlyWithBreakpointDebugging) {
    const testsupport::TempDir folder;
    folder.write("DemoIP/config.json", testGameConfig());
    folder.makeDirectory("src");
    engine::FileUtils::getInstance()->setSearchPaths({folder.folder() + "src/"});

    // Debugging is off here, so the configuration file that lies ready must not be launched.
    main();
    EXPECT_EQ(cocosManager()->getGameManager(), nullptr);

    // The reverse case: with debugging on but on Android, start-up still launches nothing. Both
    // the desktop and the debug setting are needed.
    host.setPlatform(TargetPlatform::Android);
    config().BREAKPOINT_DEBUG = true;
    main();
    EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
}

TEST_F(LaunchTest, MessageCenterLoadMessageLaunchesAtTheEndOfTheFrame) {
    const Value message = {{"mainScript", "TestManager"}, {"path", "sdcard/TestGame"}};
    // Sending the message only queues the launch, as the check right after it shows. It runs
    // within the next mainLoop() call, so the sender's own code finishes before a clean-up can
    // remove its game.
    MessageCenter::sendMessage("load", message.dump());
    EXPECT_EQ(cocosManager()->getGameManager(), nullptr);

    engine::Director::getInstance()->mainLoop(1.0f / 30);

    ASSERT_EQ(cocosManager()->getCocosState(), CocosState::GMLOADED);
    // The clean path is set by the game manager itself, so this value shows that the test game was
    // really created from the message.
    EXPECT_EQ(cocosManager()->getGameManager()->getCleanPath(), "TestGame");
}

}  // namespace
}  // namespace playdock
