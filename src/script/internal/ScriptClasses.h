// Game managers and scenes written in Lua. A script class derived from `GameManager` or
// `BaseScene` (through the class helper, `class("MyManager", GameManager)`) is created as a
// ScriptGameManager / ScriptScene: a native object whose every virtual hook looks for the
// Lua class's override and calls it, and otherwise runs the native base. The Lua instance
// is a table whose metatable is the class; native code holds it, and its `__object` handle
// holds the native object.
//
// A hook's script error ends the hook as an exception from a native override would
// (ScriptError): the launch fails with it when it happens while the game is created, and
// elsewhere the caller's protection reports it.
#pragma once

#ifndef PLAYDOCK_PRIVATE_HEADERS
#error \
    "script/internal/ScriptClasses.h is private to the framework, its tests, benchmarks and fuzzers"
#endif

#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>

#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "script/internal/ScriptState.h"

namespace playdock {

// The Lua side of one script object: its class and its instance, and the hook lookup.
class ScriptObject {
public:
    ScriptObject(ScriptRef scriptClass, const char* nativeBase)
        : class_(std::move(scriptClass)), nativeBase_(nativeBase) {}

    // Makes the instance table (metatable: the class) and keeps it; the instance is left on
    // the stack.
    void makeInstance(ScriptState& state);
    // Pushes the instance; false, with nothing pushed, when the state is closed.
    bool pushInstance(lua_State* lua) const;
    // Calls the class's override of a hook, if it has one of its own (not the base
    // table's), with the instance and the arguments `arguments` pushes (it returns their
    // count); `take` reads the `results` values it left. False when there is no override.
    // A script error throws ScriptError.
    bool callOverride(const char* hook, const std::function<int(lua_State*)>& arguments = {},
                      int results = 0, const std::function<void(lua_State*)>& take = {}) const;
    // The class's own member as text (not inherited); empty when it is no text.
    std::string classText(const char* member) const;

private:
    ScriptRef class_;
    ScriptRef instance_;
    const char* nativeBase_;
};

class ScriptGameManager : public GameManager {
public:
    ScriptGameManager(SharedValue configJson, ScriptRef scriptClass);
    // Binds the Lua instance to this object, then runs the creation hooks.
    static std::shared_ptr<GameManager> create(const SharedValue& configJson,
                                               const ScriptRef& scriptClass);

    bool pushInstance(lua_State* lua) const { return script_.pushInstance(lua); }

    void onRegisterEvent() override;
    void appEnterBack(const Value* userData) override;
    void appEnterFore(const Value* userData) override;
    void exitCocos(const Value* userData) override;
    void cocosPause() override;
    void cocosResume(const Value* userData) override;
    void getFrameRate(const Value* userData) override;
    void getFrameDeltaTime(const Value* userData) override;
    void getMemoryInfo() override;
    void onMemoryInfoCallback(const Value* userData) override;
    void onSceneTransitionCallback(const Value* userData) override;
    void sendReport(const Value* records) override;
    void onReportCallback(const Value* userData) override;
    void onCreate() override;
    std::shared_ptr<BaseScene> createAndShowScene(const std::string& sceneName) override;
    std::shared_ptr<BaseScene> createView(const std::string& sceneName) override;
    void showScene(const std::shared_ptr<BaseScene>& scene) override;
    void exitGame() override;
    void updateGameManagerState(GMState state) override;
    void setScreen(const engine::Size& frameSize, const engine::Size& designSize,
                   engine::ResolutionPolicy policy) override;
    // The override or the base, then, once the game is torn down, lets go of every engine
    // object the scripts hold.
    void clean() override;
    void removeRequiredByName(const std::string& pattern) override;

    // Native code may set the clean path from Lua (`self._cleanPath = ...` is Lua-only).
    void setCleanPath(std::string path) { _cleanPath = std::move(path); }
    void setGMType(GMType type) { _gmType = type; }
    void setExitType(int type) { _exitType = type; }

private:
    // Calls a hook override with a value argument; false when there is none.
    bool callWithValue(const char* hook, const Value* value);

    ScriptObject script_;
};

class ScriptScene : public BaseScene {
public:
    ScriptScene(const std::shared_ptr<GameManager>& app, SharedValue configJson,
                ScriptRef scriptClass);
    // Binds the Lua instance, then runs the creation steps and hooks.
    static std::shared_ptr<BaseScene> create(const std::shared_ptr<GameManager>& app,
                                             const SharedValue& configJson,
                                             const ScriptRef& scriptClass);

    bool pushInstance(lua_State* lua) const { return script_.pushInstance(lua); }

    void setCsbPathName() override;
    void onCreate() override;
    void initUI() override;
    void onEnterTransitionFinish() override;
    void onExitTransitionStart() override;
    void onKeyBack() override;
    void onKeyReleased(engine::KeyCode keyCode, engine::Event* event) override;
    void addPicBack() override;
    void addCocosMark() override;
    void checkShowAIEntry() override;
    void onSnapshotAndSave(const NodeList& nodes) override;
    void onEnterAI(const std::string& imagePath) override;
    void onCoinRewardInit() override;
    void onCoinRewardShow(const Value* rewardGoldNum, const Value* totalGoldNum) override;
    // The engine's clean-up, then the scene's handle is let go: Lua calls on it are errors.
    void cleanup() override;

private:
    ScriptObject script_;
};

// The module value of a script class (a GameManagerClass / SceneClass target), so `require`
// can give Lua the class back.
struct ScriptManagerFactory {
    ScriptRef scriptClass;
    std::shared_ptr<GameManager> operator()(const SharedValue& configJson) const {
        return ScriptGameManager::create(configJson, scriptClass);
    }
};
struct ScriptSceneFactory {
    ScriptRef scriptClass;
    std::shared_ptr<BaseScene> operator()(const std::shared_ptr<GameManager>& app,
                                          const SharedValue& configJson) const {
        return ScriptScene::create(app, configJson, scriptClass);
    }
};

// The native base a script class derives from ("GameManager", "BaseScene"), or null: the
// table at the index is looked up along its `super` chain.
const char* nativeBaseOf(lua_State* lua, int index);

// Opens the base class tables `GameManager` and `BaseScene` (with their bound methods).
void openGameClasses(lua_State* lua);

}  // namespace playdock
