// The game manager base: creation order, host events, memory report, AI entry visibility,
// scene creation and switching, screen set-up, exit and clean-up, and module unloading.
#include "game/GameManager.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "LaunchFixture.h"
#include "bridge/NativeInterFace.h"
#include "engine/EventDispatcher.h"
#include "engine/Platform.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Records what the hooks saw, shared by the probe classes below.
struct Journal {
    std::vector<std::string> entries;
};

// The journal is static, so it outlives a single test; the fixture's constructor empties it to
// keep entries of an earlier test out of the comparisons.
Journal& journal() {
    static Journal current;
    return current;
}

// A scene that counts its exits and carries an AI entry control.
class ProbeScene : public BaseScene {
public:
    using BaseScene::BaseScene;

    // The control has to exist before a scene transition is handled: the visibility test reads
    // this button through getAIEntryButton and requires it to be non-null.
    void initUI() override {
        _aiEntryBtn = engine::ui::Button::create();
        addChild(_aiEntryBtn);
    }
    // The base runs first, so the entry means that its exit work is done. Anything the base sets
    // off in the journal therefore stands before this entry.
    void onExit() override {
        BaseScene::onExit();
        journal().entries.push_back("scene onExit");
    }
    void cleanup() override {
        BaseScene::cleanup();
        journal().entries.push_back("scene cleanup");
    }
};

// A manager that records its hooks and the states its scenes forward.
class ProbeManager : public GameManager {
public:
    using GameManager::GameManager;

    // The entry is written before the base registers its listeners, which places it ahead of
    // whatever that registration might record.
    void onRegisterEvent() override {
        journal().entries.push_back("onRegisterEvent");
        GameManager::onRegisterEvent();
    }
    // The clean path must be set before the scene is asked for, because the scene's module name is
    // built from it: "Probe" and "ProbeScene" give "Probe.src.ProbeScene". With an empty path the
    // creation throws.
    void onCreate() override {
        journal().entries.push_back("onCreate");
        _cleanPath = "Probe";
        createAndShowScene("ProbeScene");
    }
    void appEnterBack(const Value*) override { journal().entries.push_back("appEnterBack"); }
    // States are recorded as numbers, after the base has taken them over. In the expected lists, 1
    // appears when a scene is being created, 2 once it is shown, 3 while an old scene is replaced
    // and 0 after a clean.
    void updateGameManagerState(GMState state) override {
        GameManager::updateGameManagerState(state);
        journal().entries.push_back("state " + std::to_string(static_cast<int>(state)));
    }
    void setExit(int exitType, bool showCompleted) {
        _exitType = exitType;
        _isShowCompleted = showCompleted;
    }
    void forgetCleanPath() { _cleanPath.clear(); }
};

// Two scene names share one class, so a switch between them is a real change of scene with the
// same probes. The last two modules fail in different ways: the loader of Broken throws, while
// NoClass loads well but yields the number 7 where a scene class is needed.
void registerProbe(GamePackage& package) {
    package.addGameManager<ProbeManager>("Probe.src.ProbeManager");
    package.addScene<ProbeScene>("Probe.src.ProbeScene");
    package.addScene<ProbeScene>("Probe.src.OtherScene");
    package.addModule("Probe.src.Broken", [](const std::string&) -> engine::ModuleValue {
        throw std::runtime_error("syntax error near 'end'");
    });
    package.addModule("Probe.src.NoClass",
                      [](const std::string&) { return engine::ModuleValue(7); });
}

class GameManagerTest : public LaunchFixture {
protected:
    // The package has to be registered before a test launches the game or creates a manager, since
    // both look up the probe modules by name.
    GameManagerTest() {
        journal().entries.clear();
        registerStaticGamePackage(registerProbe);
    }

    // Launches the probe game and forgets what the launch sent.
    std::shared_ptr<ProbeManager> launchProbe(Value extra = Value::object()) {
        // The main script and the last part of the path together lead to the module
        // "Probe.src.ProbeManager", which registerProbe supplies.
        Value record = {{"mainScript", "ProbeManager"}, {"path", "sdcard/Probe"}};
        record.update(extra);
        load(record.dump());
        host.clear();
        journal().entries.clear();
        // The cast gives null if the launch produced no manager or one of another class.
        return std::dynamic_pointer_cast<ProbeManager>(cocosManager()->getGameManager());
    }

    static void frames(int count) {
        for (int frame = 0; frame < count; ++frame) {
            engine::Director::getInstance()->mainLoop(1.0f / 30);
        }
    }
};

// The manager is created directly here, without a launch, so the journal and the host still hold
// the whole creation sequence. The hooks come first, and the states follow from the scene that
// onCreate shows.
TEST_F(GameManagerTest, CreationRunsTheSubclassHooksAfterTheFieldsAreSet) {
    const auto record = std::make_shared<Value>(Value{{"width", 1334}, {"height", 750}});
    const auto manager = GameManager::create<ProbeManager>(record);

    EXPECT_THAT(journal().entries,
                ElementsAre("onRegisterEvent", "onCreate", "state 1", "state 2"));
    EXPECT_THAT(storyOf({"memory_info", "log createView_start", "log BaseScene_ctor_start"}),
                ElementsAre("memory_info", "log createView_start", "log BaseScene_ctor_start"));
    // The request names the command under which the host is to send its answer; the memory tests
    // below deliver that answer themselves.
    EXPECT_THAT(host.payloadsOf("memory_info"),
                ElementsAre(Value{{"callbackKey", "memory_info_callback"}}));
    EXPECT_EQ(manager->getWidth(), 1334);
    EXPECT_EQ(manager->getHeight(), 750);
    // The pointers are compared, not the contents: the manager must keep the caller's record and
    // not a copy of it.
    EXPECT_EQ(manager->getConfigJson().get(), record.get());
    EXPECT_EQ(manager->getListenerCount(), 8u);
}

TEST_F(GameManagerTest, HostEventsReachTheirHandlers) {
    const auto manager = launchProbe();
    engine::Director* director = engine::Director::getInstance();

    handleCommand("frame_rate");
    // The frame runs with a step of 0.05 seconds, and this is the figure that the frame_dt answer
    // must repeat.
    director->mainLoop(0.05);
    handleCommand("frame_dt");
    NCLEnterBackground();
    // The director is paused by hand so that the resume command has something to undo; otherwise
    // the check on isPaused would pass without it.
    director->pause();
    handleCommand("cocos_resume");

    EXPECT_THAT(host.printed(), Contains("native -> lua command: frame_rate, params: nil"));
    EXPECT_THAT(host.payloadsOf("frame_rate"), ElementsAre(30));
    EXPECT_THAT(host.payloadsOf("frame_dt"), ElementsAre(0.05));
    EXPECT_THAT(journal().entries, Contains("appEnterBack"));
    EXPECT_FALSE(director->isPaused());

    manager->cocosPause();
    EXPECT_TRUE(director->isPaused());
}

// Each figure is sent as text, whatever its type in the answer: 1024 becomes "1024" and true
// becomes "true". A figure that is absent becomes "nil".
TEST_F(GameManagerTest, MemoryAnswerBecomesTelemetryWithTextFigures) {
    const auto manager = launchProbe();
    const Value allNil = {{"cc_memory_size", "nil"},     {"cc_used_memory", "nil"},
                          {"cc_free_memory", "nil"},     {"cc_app_max_memory", "nil"},
                          {"cc_app_used_memory", "nil"}, {"cc_app_free_memory", "nil"},
                          {"cc_cocos_times", "nil"},     {"cc_low_memory", "nil"}};
    struct Case {
        Value answer;
        Value expected;
    };
    Value someFigures = allNil;
    someFigures.update({{"cc_memory_size", "1024"},
                        {"cc_used_memory", "12.5"},
                        {"cc_low_memory", "true"},
                        {"cc_cocos_times", "3"}});
    // The answer may come as JSON text or as an object already parsed, and both forms must give
    // the same telemetry. A lowMemory of false counts as absent, so it is sent as "nil" and not as
    // "false".
    const Case cases[] = {
        {"{}", allNil},
        {R"({"lowMemory": false})", allNil},
        {R"({"memorySize": 1024, "usedMemory": "12.5", "lowMemory": true, "cocosTimes": 3})",
         someFigures},
        {Value{
             {"memorySize", 1024}, {"usedMemory", "12.5"}, {"lowMemory", true}, {"cocosTimes", 3}},
         someFigures},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        host.clear();
        handleCommand("memory_info_callback", &c.answer);
        const auto events = host.payloadsOf("sensor_log");
        ASSERT_EQ(events.size(), 1u);
        const Value& extras = events[0]["extras"];
        EXPECT_EQ(extras["event_name"], "monitor_memory_info");
        for (const auto& [key, value] : c.expected.items()) {
            // A key missing from the telemetry reads as null, which differs from each expected
            // text, so it fails the comparison instead of throwing.
            EXPECT_EQ(extras.value(key, Value()), value) << key;
        }
        // State 2 is the one the launch ended in, when the scene was shown.
        EXPECT_EQ(extras["cc_gm_state"], "2");
        EXPECT_TRUE(extras.contains("cocos_texture_number"));
    }
}

TEST_F(GameManagerTest, MemoryAnswersThatSayNothingSendNothing) {
    const auto manager = launchProbe();
    handleCommand("memory_info_callback");
    const Value notJson = "{oops";
    handleCommand("memory_info_callback", &notJson);
    // This text is valid JSON, but its value is false, and it is refused with the same message as
    // text that cannot be parsed. A command without data gets the other message.
    const Value falseText = "false";
    handleCommand("memory_info_callback", &falseText);

    EXPECT_THAT(host.payloadsOf("sensor_log"), IsEmpty());
    EXPECT_THAT(storyOf({"print onMemoryInfoCallback context is error",
                         "print onMemoryInfoCallback jsData is error"}),
                ElementsAre("print onMemoryInfoCallback context is error",
                            "print onMemoryInfoCallback jsData is error",
                            "print onMemoryInfoCallback jsData is error"));
}

TEST_F(GameManagerTest, SceneTransitionShowsTheAIEntryOnlyWhenTheEnterCompleted) {
    const auto manager = launchProbe();
    engine::Node* entry = manager->getCurScene()->getAIEntryButton().get();
    ASSERT_NE(entry, nullptr);
    struct Case {
        std::optional<Value> userData;
        bool visible;
    };
    // The order matters, as the button keeps its state from case to case. Each case that must hide
    // it follows one that left it visible, so the change can be seen. The bare string at the end
    // hides it as well: the word counts only as the value of "when".
    const Case cases[] = {
        {Value{{"when", "enter_complete"}}, true},
        {Value{{"when", "start"}}, false},
        {Value{{"when", "enter_complete"}}, true},
        {std::nullopt, true},
        {Value::object(), false},
        {Value{{"when", "enter_complete"}}, true},
        {Value("enter_complete"), false},
    };
    for (const Case& c : cases) {
        handleCommand("scene_transition", c.userData ? &*c.userData : nullptr);
        EXPECT_EQ(entry->isVisible(), c.visible) << (c.userData ? c.userData->dump() : "none");
    }
}

// The remote log's warnings among the commands sent so far.
std::vector<std::string> warningsOf(const testsupport::FakeHost& host) {
    std::vector<std::string> warnings;
    for (const Value& record : host.payloadsOf("cocos_clog")) {
        if (record.value("level", "") == "WARN") {
            // The dotted name is a single key of the record, not a path into nested objects. A
            // record without it adds an empty text.
            warnings.push_back(record.value("log.param.message", ""));
        }
    }
    return warnings;
}

// The misspelt name makes the warning list the package's modules in alphabetical order, including
// those never loaded.
TEST_F(GameManagerTest, AMissingSceneIsWarnedAboutWithThePackagesModulesOrTheEmptyRoot) {
    const auto manager = launchProbe();
    EXPECT_THROW(manager->createView("Mising"), Error);
    EXPECT_THAT(warningsOf(host),
                ElementsAre("GameManager:createView() - no scene module 'Probe.src.Mising'; the "
                            "package 'Probe' has the modules Probe.src.Broken, Probe.src.NoClass, "
                            "Probe.src.OtherScene, Probe.src.ProbeManager, Probe.src.ProbeScene"));
    host.clear();
    // With the root emptied, even a scene that exists cannot be found, and the warning has to name
    // that cause instead of listing modules.
    manager->forgetCleanPath();
    EXPECT_THROW(manager->createView("ProbeScene"), Error);
    EXPECT_THAT(warningsOf(host), ElementsAre(HasSubstr("the game manager set no _cleanPath")));
}

TEST_F(GameManagerTest, SceneModulesThatFailEndInTheNotFoundError) {
    const auto manager = launchProbe();
    struct Case {
        std::string scene;
        bool requireFailLog;
        std::optional<std::string> errorLine;
    };
    // The three scenes fail at different steps. Missing has no module, and the loader of Broken
    // throws, so both log a failed require, but only Broken has an error text to print. NoClass is
    // loaded without an error and fails later, because its value is no scene class, so neither
    // line appears.
    const Case cases[] = {
        {"Missing", true, std::nullopt},
        {"Broken", true, "print load view error: syntax error near 'end'"},
        {"NoClass", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        host.clear();
        try {
            manager->createView(c.scene);
            // Reaching this line means that createView returned, although each of these scenes
            // must end in the error.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "GameManager:createView() - not found view \"" + c.scene + "\"");
        }
        EXPECT_EQ(storyOf({"log createView_require_fail"}).size(), c.requireFailLog ? 1u : 0u);
        EXPECT_THAT(story(), Not(Contains("log createView_require_sucess")));
        const auto lines = host.printed();
        // The search goes by the prefix alone, so the cases without an expected line also prove
        // that no other load error was printed.
        const bool printedError = std::any_of(
            lines.begin(), lines.end(),
            [](const std::string& line) { return line.starts_with("load view error: "); });
        EXPECT_EQ(printedError, c.errorLine.has_value());
        if (c.errorLine) {
            EXPECT_THAT(story(), Contains(*c.errorLine));
        }
    }
}

TEST_F(GameManagerTest, ShowingASecondSceneReplacesTheFirstInTheStatesOrder) {
    const auto manager = launchProbe();
    // A weak pointer keeps the test from owning the first scene; the last check could not pass if
    // the test held it.
    const std::weak_ptr<BaseScene> first = manager->getCurScene();

    const auto second = manager->createAndShowScene("OtherScene");
    // A frame passes before the checks so that the director can finish the switch, including the
    // old scene's cleanup.
    frames(1);

    EXPECT_THAT(journal().entries,
                ElementsAre("state 1", "scene onExit", "state 3", "scene cleanup", "state 2"));
    EXPECT_THAT(storyOf({"log createView_require_sucess", "log showScene_replaceScene"}),
                ElementsAre("log createView_require_sucess", "log showScene_replaceScene"));
    EXPECT_EQ(manager->getCurScene(), second);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), second);
    EXPECT_TRUE(first.expired());
}

TEST_F(GameManagerTest, SetScreenSetsTheFrameSizeOnlyOffAndroidAndDesktop) {
    const auto manager = launchProbe();
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    struct Case {
        TargetPlatform platform;
        engine::Size frame;
    };
    const Case cases[] = {{TargetPlatform::Desktop, {750, 1334}},
                          {TargetPlatform::Android, {750, 1334}},
                          {TargetPlatform::IPhone, {1024, 768}}};
    for (const Case& c : cases) {
        host.setPlatform(c.platform);
        // The size is put back before each case, so a frame set for one platform cannot pass for
        // the result of the next. The policy and the design size must change on all three.
        view->setFrameSize(750, 1334);
        manager->setScreen(engine::Size(1024, 768), engine::Size(1334, 750),
                           engine::ResolutionPolicy::FIXED_HEIGHT);
        EXPECT_EQ(view->getFrameSize(), c.frame);
        EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FIXED_HEIGHT);
        EXPECT_EQ(manager->getDesignResolutionSize(), engine::Size(1334, 750));
    }
}

TEST_F(GameManagerTest, ExitGameCleansUpThenTellsTheHostHowTheGameEnded) {
    const auto manager = launchProbe();
    // Values unlikely to be defaults are set, so the payload shows that exitGame passes on the
    // manager's own fields.
    manager->setExit(2, true);

    manager->exitGame();

    EXPECT_THAT(storyOf({"print GameManager:clean--", "monitor_cocos_clean", "exit_game"}),
                ElementsAre("print GameManager:clean--", "monitor_cocos_clean", "exit_game"));
    EXPECT_THAT(host.payloadsOf("exit_game"),
                ElementsAre(Value{{"exitType", 2}, {"isShowCompleted", true}}));
}

// The local pointer keeps the manager alive past clean, so its emptied fields can be read. Once
// that pointer is reset, the weak one must expire, which shows that nothing else still owns the
// manager.
TEST_F(GameManagerTest, CleanTearsTheGameDownAndReleasesTheManager) {
    auto manager = launchProbe();
    const std::weak_ptr<GameManager> weakManager = manager;
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    ASSERT_TRUE(registry->isLoaded("Probe.src.ProbeScene"));
    ASSERT_TRUE(registry->hasPreload("Probe.src.ProbeScene"));

    manager->clean();
    // The scene leaves at once, but its cleanup is not in the journal yet; it follows with the
    // frame run further down.
    EXPECT_THAT(journal().entries, ElementsAre("scene onExit", "state 0"));
    EXPECT_EQ(cocosManager()->getGameManager(), nullptr);
    EXPECT_EQ(cocosManager()->getCocosState(), CocosState::READY);
    EXPECT_EQ(manager->getCurScene(), nullptr);
    EXPECT_EQ(manager->getListenerCount(), 0u);
    // The sound facade, which runs after the unloading, may load core modules anew.
    for (const std::string& name : registry->getLoadedNames()) {
        EXPECT_FALSE(name.starts_with("Probe.") || name.starts_with("proto.")) << name;
    }
    // A loaded module and its loader are separate entries, so the loader has to be checked as
    // well: if it stayed, the scene could be loaded again.
    EXPECT_FALSE(registry->hasPreload("Probe.src.ProbeScene"));

    host.clear();
    // The command is sent again to show that no listener of the cleaned manager answers it.
    handleCommand("frame_rate");
    EXPECT_THAT(host.payloadsOf("frame_rate"), IsEmpty());

    manager.reset();
    EXPECT_TRUE(weakManager.expired());
    frames(1);
    EXPECT_THAT(journal().entries, ElementsAre("scene onExit", "state 0", "scene cleanup"));
    // The cast gives null both for no running scene and for one that is not a game scene, so
    // either outcome is accepted.
    EXPECT_EQ(
        std::dynamic_pointer_cast<BaseScene>(engine::Director::getInstance()->getRunningScene()),
        nullptr);
}

TEST_F(GameManagerTest, ManagerDroppedWithoutCleanLeavesNoListenerBehind) {
    // The returned pointer is a temporary that ends with this statement, so the test owns nothing.
    // Clearing the loaded modules then releases the manager without clean being called, and its
    // listeners must vanish with it.
    const std::weak_ptr<GameManager> manager = launchProbe();
    engine::ModuleRegistry::getInstance()->clearLoaded();
    ASSERT_TRUE(manager.expired());

    EXPECT_FALSE(engine::Director::getInstance()->getEventDispatcher()->hasCustomEventListener(
        "frame_rate"));
    handleCommand("frame_rate");
    EXPECT_THAT(host.payloadsOf("frame_rate"), IsEmpty());
}

TEST_F(GameManagerTest, RemoveRequiredByNameDropsLoadersAndModulesWhoseNameHoldsThePattern) {
    const auto manager = launchProbe();
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    const std::vector<std::string> names = {"core.Extra", "scorecard.src.Main", "my-game.src.Main",
                                            "mgame.src.Main", "HelloWorld.src.Main"};
    struct Case {
        std::string pattern;
        std::vector<std::string> dropped;
    };
    // The patterns follow Lua's rules and match anywhere in a name, so "core" also hits
    // "scorecard". A bare hyphen is a repetition: "my-game" means m, any number of y, then game,
    // which fits "mgame" but not "my-game". Escaped as "%-" it is a plain hyphen, and "^" ties the
    // match to the start. A lone "%" is malformed and must drop nothing.
    const Case cases[] = {
        {"core", {"core.Extra", "scorecard.src.Main"}},
        {"my-game", {"mgame.src.Main"}},
        {"my%-game", {"my-game.src.Main"}},
        {"^Hello", {"HelloWorld.src.Main"}},
        {"%", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Loaders and loaded values are set anew for each pattern, so what one case dropped is
        // back for the next.
        for (const std::string& name : names) {
            registry->setPreload(name, [](const std::string&) { return engine::ModuleValue(1); });
            registry->setLoaded(name, engine::ModuleValue(1));
        }
        manager->removeRequiredByName(c.pattern);
        for (const std::string& name : names) {
            const bool dropped =
                std::find(c.dropped.begin(), c.dropped.end(), name) != c.dropped.end();
            EXPECT_EQ(registry->hasPreload(name), !dropped) << name;
            EXPECT_EQ(registry->isLoaded(name), !dropped) << name;
        }
    }
}

TEST_F(GameManagerTest, DefaultOnCreateShowsHelloWorldsFirstScene) {
    const auto emptyRecord = std::make_shared<Value>(Value::object());
    // The default onCreate asks for a scene that no package here provides, so the creation fails
    // until the loader below is set.
    EXPECT_THROW(GameManager::create<GameManager>(emptyRecord), Error);

    // The name joins the default clean path, "src" and the default path: "HelloWorld", "src" and
    // "helloScene". The module's value has to be a scene class, not a scene, since the manager
    // creates the scene from it.
    engine::ModuleRegistry::getInstance()->setPreload(
        "HelloWorld.src.helloScene",
        [](const std::string&) { return engine::ModuleValue(BaseScene::classOf<ProbeScene>()); });
    const auto manager = GameManager::create<GameManager>(emptyRecord);
    EXPECT_EQ(manager->getCleanPath(), "HelloWorld");
    EXPECT_EQ(manager->getPath(), "helloScene");
    EXPECT_NE(manager->getCurScene(), nullptr);
    EXPECT_EQ(manager->getDesignResolutionSize(), engine::Size(750, 1334));
}

}  // namespace
}  // namespace playdock
