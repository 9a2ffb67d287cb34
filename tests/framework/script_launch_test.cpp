// Script game packages through the launch: the searcher, the hooks, the module registry's
// clean-up, the state's life per launch, and script errors at every place they can happen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptFixture.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "engine/ModuleRegistry.h"
#include "launch/LaunchOutcome.h"

namespace playdock {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// script() puts a Lua file into the game's source folder and launch() starts the game, returning
// an empty string or the error's message.
class ScriptLaunchTest : public ScriptFixture {};

// A manager and a scene written in Lua must pass through the same stages, in the same order, as
// compiled ones.
TEST_F(ScriptLaunchTest, ScriptPackageLaunchesLikeANativeOne) {
    script("Manager", kPlainManager);
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    advance(0.1);

    EXPECT_EQ(lastLaunchOutcome(), LaunchOutcome::Launched);
    // The printed lines and the host commands are compared as one story, which fixes their order
    // across both sides: memory_info goes out before the script's onCreate, and load_success
    // follows after the scene has built its content.
    EXPECT_THAT(storyOf({"print manager onCreate", "print scene initUI", "memory_info",
                         "load_success", "monitor_cocos_load_end"}),
                ElementsAre("memory_info", "print manager onCreate", "print scene initUI",
                            "load_success", "monitor_cocos_load_end"));
    // The running scene is a real BaseScene on the C++ side although its class is written in Lua,
    // so native code can go on using it through the base type.
    const auto scene =
        std::dynamic_pointer_cast<BaseScene>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->getChildByName("greeting"), nullptr);
    EXPECT_EQ(scene->getApp(), cocosManager()->getGameManager());
}

TEST_F(ScriptLaunchTest, EveryHookIsOverridableAndSuperReachesTheBase) {
    // getMemoryInfo() is replaced without calling the base, while cocosPause() calls it through
    // `super`. The checks at the end of the test tell these two apart by their effects.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    self:createAndShowScene("MainScene")
end
function Manager:getMemoryInfo() ccprint("own getMemoryInfo") end
function Manager:appEnterBack(data) ccprint("back " .. tostring(data)) end
function Manager:cocosPause() ccprint("pause"); Manager.super.cocosPause(self) end
function Manager:onReportCallback(data) ccprint("report " .. data.cocosId) end
return Manager
)lua");
    // Both `super` calls are needed for the expected lines: the base onCreate() leads on to
    // initUI(), and the base onKeyReleased() turns the back key into onKeyBack().
    script("MainScene", R"lua(
local MainScene = class("MainScene", BaseScene)
function MainScene:onKeyBack() ccprint("key back") end
function MainScene:onKeyReleased(code)
    ccprint("released " .. code); MainScene.super.onKeyReleased(self, code)
end
function MainScene:onCreate() ccprint("scene onCreate"); MainScene.super.onCreate(self) end
function MainScene:initUI() ccprint("scene initUI") end
return MainScene
)lua");
    ASSERT_EQ(launch("Manager"), "");
    // The missing payload must reach Lua as nil, which the hook prints as "back nil".
    handleCommand("event_come_to_background", nullptr);
    const std::shared_ptr<GameManager> manager = cocosManager()->getGameManager();
    manager->cocosPause();
    // The report is sent before its answer is handed in below, and the answer's cocosId must then
    // be readable as a field of the Lua table.
    manager->sendReport();
    const Value answer{{"cocosId", "script-game"}};
    handleCommand("report_response", &answer);
    auto scene =
        std::dynamic_pointer_cast<BaseScene>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(scene, nullptr);
    scene->onKeyReleased(engine::KeyCode::KEY_BACK, nullptr);

    const std::vector<std::string> lines = printedLines();
    // The string has its own variable because the list below keeps a pointer to its characters
    // during the loop.
    const std::string released =
        "released " + std::to_string(static_cast<int>(engine::KeyCode::KEY_BACK));
    for (const char* expected : {"scene onCreate", "scene initUI", "back nil", "pause",
                                 "report script-game", "key back", released.c_str()}) {
        EXPECT_THAT(lines, Contains(expected));
    }
    // The override did not call the base, so the host must not have been asked for the memory
    // info.
    EXPECT_THAT(host.payloadsOf("memory_info"), IsEmpty());
    // The script printed "pause" and then called the base, and it is the base that pauses the
    // director.
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
}

// Lua modules are recorded in the same registry as the engine's other modules, so the ordinary
// clean-up by path also covers them.
TEST_F(ScriptLaunchTest, RequireReachesOtherScriptsAndCleanUpForgetsThem) {
    script("Words", "return {greeting = 'hi from Words'}");
    // The module is required once while the file loads and again in onCreate(). The comparison
    // prints "true" because the second call returns the cached table instead of running the file
    // again.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
local words = require("ScriptGame.src.Words")
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    ccprint(words.greeting)
    ccprint(tostring(require("ScriptGame.src.Words") == words))
    self:createAndShowScene("MainScene")
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    EXPECT_TRUE(registry->isLoaded("ScriptGame.src.Words"));
    EXPECT_THAT(printedLines(), Contains("hi from Words"));
    EXPECT_THAT(printedLines(), Contains("true"));

    // Leaving the game unloads the modules under the clean path "ScriptGame", the required module
    // and the manager's own alike.
    cocosManager()->getGameManager()->exitGame();
    EXPECT_FALSE(registry->isLoaded("ScriptGame.src.Words"));
    EXPECT_FALSE(registry->isLoaded("ScriptGame.src.Manager"));
}

TEST_F(ScriptLaunchTest, EachLaunchHasAFreshStateAndTheCleanStepClosesTheOldOne) {
    // `leftBehind` is a global, so it would be 2 at the second launch if that launch reused the
    // old state.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    leftBehind = (leftBehind or 0) + 1
    ccprint("launch " .. leftBehind)
    self:createAndShowScene("MainScene")
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    // A weak pointer is needed here, since holding a shared one would itself keep the old state
    // alive and the check below would fail.
    const std::weak_ptr<ScriptState> first = ScriptState::ifOpen();
    ASSERT_FALSE(first.expired());
    // There is no clean() in between, so the second launch itself has to let the old state go.
    ASSERT_EQ(launch("Manager"), "");

    EXPECT_TRUE(first.expired());
    EXPECT_THAT(printedLines(), Contains("launch 1"));
    EXPECT_THAT(printedLines(), ::testing::Not(Contains("launch 2")));
}

// The host answers a command from a listener, a timer and an action by launching the game
// again: each old state is let go while its script still runs, goes on until the call
// returns, and is closed then.
TEST_F(ScriptLaunchTest, ANextLaunchStartedFromInsideACallbackClosesTheOldStateAfterIt) {
    // The manager asks the host where to place the callback, and that callback then asks the host
    // to relaunch. The loop after the answer creates 200 new strings, so the old state has to work
    // properly after its replacement has started.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
local function relaunchAndGoOn(where)
    local answer = executeCommandWithReturn("relaunch", where)
    local parts = {}
    for index = 1, 200 do parts[index] = where .. index end
    ccprint(where .. " went on after " .. answer .. " with " .. #table.concat(parts))
end
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    local scene = self:createAndShowScene("MainScene")
    local place = executeCommandWithReturn("place")
    if place == "listener" then
        EventManager.registerEvent("poke", function() relaunchAndGoOn("listener") end)
    elseif place == "timer" then
        engine.scheduler.after(0.1, function() relaunchAndGoOn("timer") end)
    elseif place == "action" then
        scene:runAction(engine.action.sequence(engine.action.delay(0.1),
            engine.action.call(function() relaunchAndGoOn("action") end)))
    end
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    host.setPlatform(engine::TargetPlatform::Android);
    std::string place;
    std::weak_ptr<ScriptState> old;
    host.answerCommand("place", [&](const Value&) { return Value(place); });
    // This runs in the middle of the old script's call: the old state is noted, cleaned and
    // replaced before the answer goes back to that same script.
    host.answerCommand("relaunch", [&](const Value&) {
        old = ScriptState::ifOpen();
        // This has to come before the launch, because the new manager asks for its place as well.
        // With "none" it sets up no callback and the relaunching stops after one round.
        place = "none";
        clean();
        EXPECT_EQ(launch("Manager"), "");
        return Value("relaunch");
    });
    for (const char* where : {"listener", "timer", "action"}) {
        SCOPED_TRACE(where);
        place = where;
        ASSERT_EQ(launch("Manager"), "");
        // The command is sent in each pass but has a listener just in the first. The timer and
        // action callbacks are due after 0.1 s and run during the advance below.
        handleCommand("poke", nullptr);
        advance(0.2);

        // The old state must be gone once its callback has returned, while the state of the new
        // launch is open.
        EXPECT_TRUE(old.lock() == nullptr);
        EXPECT_NE(ScriptState::ifOpen(), nullptr);
        // The relaunch answer is what sets "none", so this shows that the callback ran and that
        // `old` is empty because its state was closed, not because it was never set.
        EXPECT_EQ(place, "none");
        // The numbers 1 to 200 have 9 * 1 + 90 * 2 + 101 * 3 = 492 digits, and the word is
        // repeated 200 times. For "timer" that makes 5 * 200 + 492 = 1492 characters.
        EXPECT_THAT(printedLines(), Contains(std::string(where) + " went on after relaunch with " +
                                             std::to_string(std::strlen(where) * 200 + 492)));
        // The state of the relaunched game is cleaned away, so the next pass starts without one.
        clean();
    }
    EXPECT_THAT(crashes(), IsEmpty());
}

// A module that cannot be found has an outcome of its own, apart from one that is found but fails,
// and the message gives the full path that was tried.
TEST_F(ScriptLaunchTest, MissingScriptModuleFailsTheLaunchNamingTheFileSearched) {
    EXPECT_THAT(launch("Absent"),
                HasSubstr("no file '" + folder.folder() + "ScriptGame/src/Absent.lua'"));
    EXPECT_EQ(lastLaunchOutcome(), LaunchOutcome::GameModuleMissing);
}

// Script errors at load and in the creation hooks end the launch as GAME_MODULE_FAILED with
// the script's message; the stack text reaches the caller's crash handler.
TEST_F(ScriptLaunchTest, ScriptErrorsWhileLoadingOrCreatingFailTheLaunch) {
    struct Case {
        const char* name;
        const char* manager;
        const char* message;
    };
    const Case cases[] = {
        {"syntax", "local Manager = class(\"Manager\", GameManager\nreturn Manager",
         "ScriptGame/src/Manager.lua:2:"},
        {"load-time", "error('no manager today')",
         "ScriptGame/src/Manager.lua:1: no manager today"},
        {"onCreate",
         "local M = class('M', GameManager)\nfunction M:onCreate() local x = nil; x.y = 1 "
         "end\nreturn M",
         "ScriptGame/src/Manager.lua:2: attempt to index a nil value"},
        {"binary chunk", "return assert(load(string.char(27) .. 'Lua'))()",
         "attempt to load a binary chunk"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // The same file is written anew for each case, and each case expects its own message, so a
        // failed launch must not leave the earlier module in the cache.
        script("Manager", item.manager);
        EXPECT_THAT(launch("Manager"), HasSubstr(item.message));
        EXPECT_EQ(lastLaunchOutcome(), LaunchOutcome::GameModuleFailed);
    }
}

// Errors from a listener, an action and a timer are all caught at the border to the engine and
// reported, and the game goes on.
TEST_F(ScriptLaunchTest, ErrorsInCallbacksReachTheCrashHandlerWithScriptFramesFirst) {
    // The callbacks are spaced out in time: the listener answers the command at once, the action
    // is due after 0.1 s and the scheduler after 0.2 s. The last function, at 0.3 s, comes after
    // all three errors and shows that the frames go on.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
local function explode(where)
    error("boom in " .. where)
end
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    local scene = self:createAndShowScene("MainScene")
    self:registerEvent("poke", function() explode("listener") end)
    scene:runAction(engine.action.sequence(engine.action.delay(0.1),
        engine.action.call(function() explode("action") end)))
    engine.scheduler.after(0.2, function() explode("scheduler") end)
    scene:scheduleOnce(function() ccprint("frame goes on") end, 0.3, "later")
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    handleCommand("poke", nullptr);
    // Half a second covers the latest of the delays, 0.3 s.
    advance(0.5);

    const std::vector<CrashReport> reports = crashes();
    // The number is asserted first because the loop uses it to index the three names in `places`.
    ASSERT_EQ(reports.size(), 3u);
    const char* places[] = {"listener", "action", "scheduler"};
    for (std::size_t index = 0; index < reports.size(); ++index) {
        SCOPED_TRACE(places[index]);
        EXPECT_THAT(reports[index].message,
                    HasSubstr(std::string("Manager.lua:4: boom in ") + places[index]));
        // The trace begins with the Lua frames, error() first and then the function that called
        // it, and the engine's native frames follow further down.
        EXPECT_THAT(reports[index].stack,
                    StartsWith("stack traceback:\n\t[C]: in function 'error'\n\t"
                               "ScriptGame/src/Manager.lua:4: in "));
        EXPECT_THAT(reports[index].stack, HasSubstr("\n\tengine::"));
    }
    EXPECT_THAT(printedLines(), Contains("lua_trackback"));
    EXPECT_THAT(printedLines(), Contains("frame goes on"));
}

// A script can keep its reference longer than the engine keeps the object. Using such a reference
// must raise an ordinary Lua error that names the type.
TEST_F(ScriptLaunchTest, ObjectsHeldByScriptsAfterTheGameEndedAreErrorsNotCrashes) {
    // The timers belong to the engine's scheduler and not to the scene, so they still fire after
    // the game has ended and find both globals pointing at destroyed objects.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    local scene = self:createAndShowScene("MainScene")
    kept = scene:getChildByName("greeting")
    keptScene = scene
    engine.scheduler.after(0.1, function() kept:setString("still here?") end)
    engine.scheduler.after(0.2, function() keptScene:getApp() end)
    engine.scheduler.after(0.3, function() ccprint(tostring(kept)) end)
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    // The game ends before any time passes, so the objects are already gone when the first timer
    // fires at 0.1 s.
    cocosManager()->getGameManager()->exitGame();
    advance(0.4);

    const std::vector<CrashReport> reports = crashes();
    // Three timers fire but two reports are expected, because tostring() on a destroyed object
    // gives a text and raises nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_THAT(reports[0].message, HasSubstr("Label was destroyed"));
    EXPECT_THAT(reports[1].message, HasSubstr("BaseScene was destroyed"));
    EXPECT_THAT(printedLines(), Contains("Label (destroyed)"));
}

TEST_F(ScriptLaunchTest, ListenersOwnedByAGoneManagerNeverCallIntoScripts) {
    // The first listener is registered through the manager and ends with it. The second goes
    // through EventManager and does not belong to the manager, so it is the cleaning of the state
    // that has to end it.
    script("Manager", R"lua(
local Manager = class("Manager", GameManager)
function Manager:onCreate()
    self:setCleanPath("ScriptGame")
    self:createAndShowScene("MainScene")
    self:registerEvent("ping", function() ccprint("manager heard ping") end)
    EventManager.registerEvent("ping", function() ccprint("state heard ping") end)
end
return Manager
)lua");
    script("MainScene", kPlainScene);
    ASSERT_EQ(launch("Manager"), "");
    handleCommand("ping", nullptr);
    cocosManager()->getGameManager()->exitGame();
    // At this point the manager is gone while the script state has not been cleaned yet; the last
    // ping comes when both are gone.
    handleCommand("ping", nullptr);
    clean();
    // The record starts afresh here, so the checks on the printed lines concern the last ping and
    // not the one sent while the game was running.
    host.clear();
    handleCommand("ping", nullptr);

    EXPECT_THAT(printedLines(), ::testing::Not(Contains("manager heard ping")));
    EXPECT_THAT(printedLines(), ::testing::Not(Contains("state heard ping")));
    EXPECT_THAT(crashes(), IsEmpty());
}

TEST_F(ScriptLaunchTest, DescriptionSceneAndItsNamedNodesWorkFromLua) {
    // The `__id__` values are positions in this array counted from 0: entry 1 is the scene, entry
    // 2 the Canvas and entry 3 the node "answer".
    folder.write("ScriptGame/src/Board.json", R"json([
  {"__type__": "cc.SceneAsset", "_name": "Board", "scene": {"__id__": 1}},
  {"__type__": "cc.Scene", "_name": "Board", "_children": [{"__id__": 2}]},
  {"__type__": "cc.Node", "_name": "Canvas", "_children": [{"__id__": 3}],
   "_contentSize": {"__type__": "cc.Size", "width": 750, "height": 1334}},
  {"__type__": "cc.Node", "_name": "answer", "_children": [],
   "_contentSize": {"__type__": "cc.Size", "width": 100, "height": 50}}
])json");
    script("Manager", kPlainManager);
    // RESOURCE_FILENAME is a module name, so "ScriptGame.src.Board" leads to the Board.json
    // written above. getNode() follows the names downwards from the root, and for a missing one it
    // returns nil, unlike the C++ index operator, which raises an error.
    script("MainScene", R"lua(
local MainScene = class("MainScene", BaseScene)
MainScene.RESOURCE_DIR = "ScriptGame"
MainScene.RESOURCE_FILENAME = "ScriptGame.src.Board"
function MainScene:initUI()
    local answer = self:getNode("Canvas", "answer")
    ccprint("answer " .. tostring(answer ~= nil) .. " " .. tostring(self:getNode("Canvas", "nope")))
    ccprint("tree " .. tostring(self:getResourceNode() ~= nil))
end
return MainScene
)lua");
    ASSERT_EQ(launch("Manager"), "");
    EXPECT_THAT(printedLines(), Contains("answer true nil"));
    EXPECT_THAT(printedLines(), Contains("tree true"));
}

}  // namespace
}  // namespace playdock
