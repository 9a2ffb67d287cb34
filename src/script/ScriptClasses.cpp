// Script game managers and scenes: the class helper, the base class tables `GameManager`
// and `BaseScene`, and the native objects whose hooks call the Lua overrides.
//
// A base class table's methods call the native base's own version of a hook (the one a
// C++ override reaches with `GameManager::onCreate()`), so `MyManager.super.onCreate(self)`
// and a class that does not override a hook both run the framework's behaviour. On an
// object that is not a script object (a native manager reached from a script scene) the
// same methods call the object's virtual hook.
#include "script/internal/ScriptClasses.h"

#include <string>
#include <utility>

#include "bridge/NativeInterFace.h"
#include "scene/CreatorNode.h"
#include "script/internal/ScriptBindings.h"

namespace playdock {

namespace {

constexpr const char* kManagerBase = "GameManager";
constexpr const char* kSceneBase = "BaseScene";
constexpr int kMaxClassDepth = 64;
// Where the registry keeps the base class tables, out of the scripts' reach.
constexpr const char* kBasePrefix = "playdock.base.";

// The class helper, written in Lua: class(name [, super]) makes a class table whose
// instances look their methods up in it, then in `super`. `Class.new(...)` makes an
// instance of a plain class and runs its `ctor`; classes derived from a framework class
// are created by the framework.
constexpr const char* kClassHelper = R"lua(
local setmetatable, type, error = setmetatable, type, error
function class(name, super)
    if type(name) ~= "string" then error("class: the name must be a text", 2) end
    if super ~= nil and type(super) ~= "table" then error("class: the base must be a class", 2) end
    local cls = {__cname = name, super = super}
    cls.__index = cls
    setmetatable(cls, {__index = super})
    function cls.new(...)
        if cls.__native then
            error(name .. " derives from " .. cls.__native .. "; the framework creates it", 2)
        end
        local object = setmetatable({}, cls)
        if object.ctor then object:ctor(...) end
        return object
    end
    return cls
end
)lua";

// ---- Argument helpers ----

// The optional value argument at the index (absent for nil).
std::optional<Value> optValue(lua_State* lua, int index) {
    if (lua_isnoneornil(lua, index)) {
        return std::nullopt;
    }
    return toValue(lua, index);
}

// The pointer to an optional value, for the hooks' `const Value*` arguments.
const Value* pointerTo(const std::optional<Value>& value) {
    return value ? &*value : nullptr;
}

// Whether the manager / scene is a script object (so the base's own hook is meant).
bool isScript(const GameManager& manager) {
    return dynamic_cast<const ScriptGameManager*>(&manager) != nullptr;
}
bool isScript(const BaseScene& scene) {
    return dynamic_cast<const ScriptScene*>(&scene) != nullptr;
}

// Calls the base's own hook on a script object, the virtual one on others.
#define PLAYDOCK_BASE_CALL(object, Base, hook, ...) \
    (isScript(*(object)) ? (object)->Base::hook(__VA_ARGS__) : (object)->hook(__VA_ARGS__))

// The scene at the index.
std::shared_ptr<BaseScene> checkScene(lua_State* lua, int index) {
    return checkNodeAs<BaseScene>(lua, index, kSceneBase);
}

// A native callback that calls a held Lua function with no arguments; its errors are
// reported and end the call.
std::function<void()> reportingCallback(ScriptRef function) {
    return [function = std::move(function)] { function.callReporting(nullptr); };
}

// ---- GameManager methods ----

// The hooks without arguments.
#define PLAYDOCK_MANAGER_HOOK(name)                     \
    int manager_##name(lua_State* lua) {                \
        auto manager = checkGameManager(lua, 1);        \
        PLAYDOCK_BASE_CALL(manager, GameManager, name); \
        return 0;                                       \
    }
PLAYDOCK_MANAGER_HOOK(onRegisterEvent)
PLAYDOCK_MANAGER_HOOK(cocosPause)
PLAYDOCK_MANAGER_HOOK(getMemoryInfo)
PLAYDOCK_MANAGER_HOOK(onCreate)
PLAYDOCK_MANAGER_HOOK(exitGame)
PLAYDOCK_MANAGER_HOOK(clean)

// The hooks that take one value ("user data").
#define PLAYDOCK_VALUE_HOOK(name)                                         \
    int manager_##name(lua_State* lua) {                                  \
        auto manager = checkGameManager(lua, 1);                          \
        const std::optional<Value> value = optValue(lua, 2);              \
        PLAYDOCK_BASE_CALL(manager, GameManager, name, pointerTo(value)); \
        return 0;                                                         \
    }
PLAYDOCK_VALUE_HOOK(appEnterBack)
PLAYDOCK_VALUE_HOOK(appEnterFore)
PLAYDOCK_VALUE_HOOK(exitCocos)
PLAYDOCK_VALUE_HOOK(cocosResume)
PLAYDOCK_VALUE_HOOK(getFrameRate)
PLAYDOCK_VALUE_HOOK(getFrameDeltaTime)
PLAYDOCK_VALUE_HOOK(onMemoryInfoCallback)
PLAYDOCK_VALUE_HOOK(onSceneTransitionCallback)
PLAYDOCK_VALUE_HOOK(sendReport)
PLAYDOCK_VALUE_HOOK(onReportCallback)
#undef PLAYDOCK_VALUE_HOOK
#undef PLAYDOCK_MANAGER_HOOK

// manager:createAndShowScene() from Lua; a Lua error for a bad argument.
int managerCreateAndShowScene(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const std::string name = checkText(lua, 2);
    pushNode(lua, PLAYDOCK_BASE_CALL(manager, GameManager, createAndShowScene, name));
    return 1;
}

// manager:createView() from Lua; a Lua error for a bad argument.
int managerCreateView(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const std::string name = checkText(lua, 2);
    pushNode(lua, PLAYDOCK_BASE_CALL(manager, GameManager, createView, name));
    return 1;
}

// manager:showScene() from Lua; a Lua error for a bad argument.
int managerShowScene(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const std::shared_ptr<BaseScene> scene = checkScene(lua, 2);
    PLAYDOCK_BASE_CALL(manager, GameManager, showScene, scene);
    return 0;
}

// manager:updateGameManagerState() from Lua; a Lua error for a bad argument.
int managerUpdateState(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const auto state = static_cast<GMState>(luaL_checkinteger(lua, 2));
    PLAYDOCK_BASE_CALL(manager, GameManager, updateGameManagerState, state);
    return 0;
}

// setScreen(frameWidth, frameHeight, designWidth, designHeight [, policy]); the policy is
// a name of engine.ResolutionPolicy (FIXED_HEIGHT when absent).
int managerSetScreen(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const engine::Size frame(static_cast<float>(luaL_checknumber(lua, 2)),
                             static_cast<float>(luaL_checknumber(lua, 3)));
    const engine::Size design(static_cast<float>(luaL_checknumber(lua, 4)),
                              static_cast<float>(luaL_checknumber(lua, 5)));
    const auto policy = static_cast<engine::ResolutionPolicy>(
        luaL_optinteger(lua, 6, static_cast<lua_Integer>(engine::ResolutionPolicy::FIXED_HEIGHT)));
    PLAYDOCK_BASE_CALL(manager, GameManager, setScreen, frame, design, policy);
    return 0;
}

// manager:removeRequiredByName() from Lua; a Lua error for a bad argument.
int managerRemoveRequiredByName(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const std::string pattern = checkText(lua, 2);
    PLAYDOCK_BASE_CALL(manager, GameManager, removeRequiredByName, pattern);
    return 0;
}

// registerEvent(name, function(userData)): a listener owned by the manager; an error in
// it is reported and the dispatch goes on.
int managerRegisterEvent(lua_State* lua) {
    auto manager = checkGameManager(lua, 1);
    const std::string name = checkText(lua, 2);
    ScriptRef function = heldFunction(lua, 3);
    manager->registerEvent(name, [function = std::move(function)](const Value* userData) {
        function.callReporting(userData);
    });
    return 0;
}

// manager:removeListener() from Lua; a Lua error for a bad argument.
int managerRemoveListener(lua_State* lua) {
    checkGameManager(lua, 1)->removeListener();
    return 0;
}

// manager:getConfigJson() from Lua; a Lua error for a bad argument.
int managerGetConfigJson(lua_State* lua) {
    const auto manager = checkGameManager(lua, 1);
    pushValue(lua, manager->getConfigJson().get());
    return 1;
}

// manager:getCurScene() from Lua; a Lua error for a bad argument.
int managerGetCurScene(lua_State* lua) {
    pushNode(lua, checkGameManager(lua, 1)->getCurScene());
    return 1;
}

// manager:getFrameSize() from Lua; a Lua error for a bad argument.
int managerGetNumbers(lua_State* lua) {
    const auto manager = checkGameManager(lua, 1);
    lua_pushnumber(lua, manager->getWidth());
    lua_pushnumber(lua, manager->getHeight());
    return 2;
}

// manager:getGMState() from Lua; a Lua error for a bad argument.
int managerGetGMState(lua_State* lua) {
    lua_pushinteger(lua, static_cast<lua_Integer>(checkGameManager(lua, 1)->getGMState()));
    return 1;
}

// manager:getCleanPath() from Lua; a Lua error for a bad argument.
int managerGetCleanPath(lua_State* lua) {
    lua_pushstring(lua, checkGameManager(lua, 1)->getCleanPath().c_str());
    return 1;
}

// setCleanPath(path): the folder the game's clean-up forgets modules of.
int managerSetCleanPath(lua_State* lua) {
    auto manager = std::dynamic_pointer_cast<ScriptGameManager>(checkGameManager(lua, 1));
    if (!manager) {
        return luaL_error(lua, "setCleanPath: only a script game manager sets its clean path");
    }
    manager->setCleanPath(checkText(lua, 2));
    return 0;
}

// manager:setExitType() from Lua; a Lua error for a bad argument.
int managerSetExitType(lua_State* lua) {
    auto manager = std::dynamic_pointer_cast<ScriptGameManager>(checkGameManager(lua, 1));
    if (!manager) {
        return luaL_error(lua, "setExitType: only a script game manager sets its exit type");
    }
    manager->setExitType(static_cast<int>(luaL_checkinteger(lua, 2)));
    return 0;
}

// manager:isReportWindowOpen() from Lua; a Lua error for a bad argument.
int managerIsReportWindowOpen(lua_State* lua) {
    lua_pushboolean(lua, checkGameManager(lua, 1)->isReportWindowOpen() ? 1 : 0);
    return 1;
}

const luaL_Reg kManagerMethods[] = {
    {"onRegisterEvent", guarded<manager_onRegisterEvent>},
    {"appEnterBack", guarded<manager_appEnterBack>},
    {"appEnterFore", guarded<manager_appEnterFore>},
    {"exitCocos", guarded<manager_exitCocos>},
    {"cocosPause", guarded<manager_cocosPause>},
    {"cocosResume", guarded<manager_cocosResume>},
    {"getFrameRate", guarded<manager_getFrameRate>},
    {"getFrameDeltaTime", guarded<manager_getFrameDeltaTime>},
    {"getMemoryInfo", guarded<manager_getMemoryInfo>},
    {"onMemoryInfoCallback", guarded<manager_onMemoryInfoCallback>},
    {"onSceneTransitionCallback", guarded<manager_onSceneTransitionCallback>},
    {"sendReport", guarded<manager_sendReport>},
    {"onReportCallback", guarded<manager_onReportCallback>},
    {"onCreate", guarded<manager_onCreate>},
    {"createAndShowScene", guarded<managerCreateAndShowScene>},
    {"createView", guarded<managerCreateView>},
    {"showScene", guarded<managerShowScene>},
    {"exitGame", guarded<manager_exitGame>},
    {"updateGameManagerState", guarded<managerUpdateState>},
    {"setScreen", guarded<managerSetScreen>},
    {"clean", guarded<manager_clean>},
    {"removeRequiredByName", guarded<managerRemoveRequiredByName>},
    {"registerEvent", guarded<managerRegisterEvent>},
    {"removeListener", guarded<managerRemoveListener>},
    {"getConfigJson", guarded<managerGetConfigJson>},
    {"getCurScene", guarded<managerGetCurScene>},
    {"getFrameSize", guarded<managerGetNumbers>},
    {"getGMState", guarded<managerGetGMState>},
    {"getCleanPath", guarded<managerGetCleanPath>},
    {"setCleanPath", guarded<managerSetCleanPath>},
    {"setExitType", guarded<managerSetExitType>},
    {"isReportWindowOpen", guarded<managerIsReportWindowOpen>},
    {nullptr, nullptr},
};

// ---- BaseScene methods ----

#define PLAYDOCK_SCENE_HOOK(name)                   \
    int scene_##name(lua_State* lua) {              \
        auto scene = checkScene(lua, 1);            \
        PLAYDOCK_BASE_CALL(scene, BaseScene, name); \
        return 0;                                   \
    }
PLAYDOCK_SCENE_HOOK(setCsbPathName)
PLAYDOCK_SCENE_HOOK(onCreate)
PLAYDOCK_SCENE_HOOK(initUI)
PLAYDOCK_SCENE_HOOK(onEnterTransitionFinish)
PLAYDOCK_SCENE_HOOK(onExitTransitionStart)
PLAYDOCK_SCENE_HOOK(onKeyBack)
PLAYDOCK_SCENE_HOOK(addPicBack)
PLAYDOCK_SCENE_HOOK(addCocosMark)
PLAYDOCK_SCENE_HOOK(checkShowAIEntry)
PLAYDOCK_SCENE_HOOK(onCoinRewardInit)
#undef PLAYDOCK_SCENE_HOOK

// The node list of a table argument.
BaseScene::NodeList nodeListAt(lua_State* lua, int index) {
    BaseScene::NodeList nodes;
    if (lua_isnoneornil(lua, index)) {
        return nodes;
    }
    luaL_checktype(lua, index, LUA_TTABLE);
    const lua_Integer count = luaL_len(lua, index);
    for (lua_Integer position = 1; position <= count; ++position) {
        lua_geti(lua, index, position);
        nodes.push_back(optNode(lua, -1));
        lua_pop(lua, 1);
    }
    return nodes;
}

// scene:onSnapshotAndSave() from Lua; a Lua error for a bad argument.
int sceneOnSnapshotAndSave(lua_State* lua) {
    auto scene = checkScene(lua, 1);
    const BaseScene::NodeList nodes = nodeListAt(lua, 2);
    PLAYDOCK_BASE_CALL(scene, BaseScene, onSnapshotAndSave, nodes);
    return 0;
}

// scene:onEnterAI() from Lua; a Lua error for a bad argument.
int sceneOnEnterAI(lua_State* lua) {
    auto scene = checkScene(lua, 1);
    const std::string path = checkText(lua, 2);
    PLAYDOCK_BASE_CALL(scene, BaseScene, onEnterAI, path);
    return 0;
}

// scene:onKeyReleased(keyCode) from Lua: the base routes the back key to onKeyBack().
int sceneOnKeyReleased(lua_State* lua) {
    auto scene = checkScene(lua, 1);
    const auto code = static_cast<engine::KeyCode>(luaL_checkinteger(lua, 2));
    PLAYDOCK_BASE_CALL(scene, BaseScene, onKeyReleased, code, nullptr);
    return 0;
}

// scene:onCoinRewardShow() from Lua; a Lua error for a bad argument.
int sceneOnCoinRewardShow(lua_State* lua) {
    auto scene = checkScene(lua, 1);
    const std::optional<Value> reward = optValue(lua, 2);
    const std::optional<Value> total = optValue(lua, 3);
    PLAYDOCK_BASE_CALL(scene, BaseScene, onCoinRewardShow, pointerTo(reward), pointerTo(total));
    return 0;
}

// The optional fade time and callback of the fade methods (arguments 2 and 3).
std::optional<float> fadeTime(lua_State* lua) {
    return lua_isnoneornil(lua, 2) ? std::nullopt
                                   : std::optional(static_cast<float>(luaL_checknumber(lua, 2)));
}
BaseScene::FadeCallback fadeCallback(lua_State* lua) {
    return lua_isnoneornil(lua, 3) ? BaseScene::FadeCallback()
                                   : reportingCallback(heldFunction(lua, 3));
}

#define PLAYDOCK_FADE(name)                            \
    int scene_##name(lua_State* lua) {                 \
        auto scene = checkScene(lua, 1);               \
        scene->name(fadeTime(lua), fadeCallback(lua)); \
        return 0;                                      \
    }
PLAYDOCK_FADE(onFadeIn)
PLAYDOCK_FADE(onFadeOut)
PLAYDOCK_FADE(onScaleAndFadeIn)
PLAYDOCK_FADE(onScaleAndFadeOut)
#undef PLAYDOCK_FADE

// scene:getApp() from Lua; a Lua error for a bad argument.
int sceneGetApp(lua_State* lua) {
    pushGameManager(lua, checkScene(lua, 1)->getApp());
    return 1;
}

// scene:getConfigJson() from Lua; a Lua error for a bad argument.
int sceneGetConfigJson(lua_State* lua) {
    const auto scene = checkScene(lua, 1);
    pushValue(lua, scene->getConfigJson().get());
    return 1;
}

// scene:getResourceNode() from Lua; a Lua error for a bad argument.
int sceneGetResourceNode(lua_State* lua) {
    pushNode(lua, checkScene(lua, 1)->getResourceNode());
    return 1;
}

// getNode(name, ...): the engine node of the description tree reached by the names in
// turn (scene["Canvas"]["start"]); nil when the scene has no tree or a name is not there.
int sceneGetNode(lua_State* lua) {
    const auto scene = checkScene(lua, 1);
    std::shared_ptr<CreatorNode> node = scene->getResMap();
    const int count = lua_gettop(lua);
    for (int index = 2; node && index <= count; ++index) {
        node = node->getChild(checkText(lua, index));
    }
    pushNode(lua, node ? node->getNode() : nullptr);
    return 1;
}

// scene:getSceneState() from Lua; a Lua error for a bad argument.
int sceneGetSceneState(lua_State* lua) {
    lua_pushinteger(lua, static_cast<lua_Integer>(checkScene(lua, 1)->getSceneState()));
    return 1;
}

// scene:setAIEntryVisible() from Lua; a Lua error for a bad argument.
int sceneSetAIEntryVisible(lua_State* lua) {
    checkScene(lua, 1)->setAIEntryVisible(lua_toboolean(lua, 2) != 0);
    return 0;
}

// scene:getActionNode() from Lua; a Lua error for a bad argument.
int sceneGetActionNode(lua_State* lua) {
    pushNode(lua, checkScene(lua, 1)->getActionNode());
    return 1;
}

// scene:sendCachedTextureInfo() from Lua; a Lua error for a bad argument.
int sceneSendCachedTextureInfo(lua_State* lua) {
    checkScene(lua, 1)->sendCachedTextureInfo();
    return 0;
}

const luaL_Reg kSceneMethods[] = {
    {"setCsbPathName", guarded<scene_setCsbPathName>},
    {"onCreate", guarded<scene_onCreate>},
    {"initUI", guarded<scene_initUI>},
    {"onEnterTransitionFinish", guarded<scene_onEnterTransitionFinish>},
    {"onExitTransitionStart", guarded<scene_onExitTransitionStart>},
    {"onKeyBack", guarded<scene_onKeyBack>},
    {"onKeyReleased", guarded<sceneOnKeyReleased>},
    {"addPicBack", guarded<scene_addPicBack>},
    {"addCocosMark", guarded<scene_addCocosMark>},
    {"checkShowAIEntry", guarded<scene_checkShowAIEntry>},
    {"onSnapshotAndSave", guarded<sceneOnSnapshotAndSave>},
    {"onEnterAI", guarded<sceneOnEnterAI>},
    {"onCoinRewardInit", guarded<scene_onCoinRewardInit>},
    {"onCoinRewardShow", guarded<sceneOnCoinRewardShow>},
    {"onFadeIn", guarded<scene_onFadeIn>},
    {"onFadeOut", guarded<scene_onFadeOut>},
    {"onScaleAndFadeIn", guarded<scene_onScaleAndFadeIn>},
    {"onScaleAndFadeOut", guarded<scene_onScaleAndFadeOut>},
    {"getApp", guarded<sceneGetApp>},
    {"getConfigJson", guarded<sceneGetConfigJson>},
    {"getResourceNode", guarded<sceneGetResourceNode>},
    {"getNode", guarded<sceneGetNode>},
    {"getSceneState", guarded<sceneGetSceneState>},
    {"setAIEntryVisible", guarded<sceneSetAIEntryVisible>},
    {"getActionNode", guarded<sceneGetActionNode>},
    {"sendCachedTextureInfo", guarded<sceneSendCachedTextureInfo>},
    {nullptr, nullptr},
};

// Makes a base class table: the bound methods, its name as class name and native base.
void openBaseClass(lua_State* lua, const char* name, const luaL_Reg* methods,
                   const char* nodeType) {
    lua_newtable(lua);
    luaL_setfuncs(lua, methods, 0);
    lua_pushstring(lua, name);
    lua_setfield(lua, -2, "__cname");
    lua_pushstring(lua, name);
    lua_setfield(lua, -2, "__native");
    lua_pushvalue(lua, -1);
    lua_setfield(lua, -2, "__index");
    lua_pushvalue(lua, -1);
    lua_setglobal(lua, name);
    lua_pushvalue(lua, -1);
    lua_setfield(lua, LUA_REGISTRYINDEX, (std::string(kBasePrefix) + name).c_str());
    defineType(lua, name, nodeType);
}

}  // namespace

// ---- ScriptObject ----

void ScriptObject::makeInstance(ScriptState& state) {
    lua_State* lua = state.lua();
    lua_newtable(lua);
    class_.push(lua);
    lua_setmetatable(lua, -2);
    lua_pushvalue(lua, -1);
    instance_ = ScriptRef::take(state);
}

bool ScriptObject::pushInstance(lua_State* lua) const {
    const std::shared_ptr<ScriptState> state = instance_.state();
    if (!state || &ScriptState::of(lua) != state.get()) {
        return false;
    }
    instance_.push(lua);
    return true;
}

bool ScriptObject::callOverride(const char* hook, const std::function<int(lua_State*)>& arguments,
                                int results, const std::function<void(lua_State*)>& take) const {
    const std::shared_ptr<ScriptState> state = instance_.state();
    if (!state) {
        return false;
    }
    bool overridden = false;
    state->run([&](lua_State* lua) {
        instance_.push(lua);
        lua_getfield(lua, -1, hook);
        lua_getfield(lua, LUA_REGISTRYINDEX, (std::string(kBasePrefix) + nativeBase_).c_str());
        lua_getfield(lua, -1, hook);
        const bool own = lua_isfunction(lua, -3) && !lua_rawequal(lua, -3, -1);
        lua_pop(lua, 2);
        if (!own) {
            return;
        }
        overridden = true;
        lua_insert(lua, -2);
        const int count = arguments ? arguments(lua) : 0;
        lua_call(lua, 1 + count, results);
        if (take) {
            take(lua);
        }
    });
    return overridden;
}

std::string ScriptObject::classText(const char* member) const {
    const std::shared_ptr<ScriptState> state = instance_.state();
    std::string text;
    if (state) {
        state->run([&](lua_State* lua) {
            instance_.push(lua);
            lua_getmetatable(lua, -1);
            lua_pushstring(lua, member);
            lua_rawget(lua, -2);
            text = lua_type(lua, -1) == LUA_TSTRING ? lua_tostring(lua, -1) : "";
            lua_pop(lua, 3);
        });
    }
    return text;
}

// ---- ScriptGameManager ----

ScriptGameManager::ScriptGameManager(SharedValue configJson, ScriptRef scriptClass)
    : GameManager(std::move(configJson)), script_(std::move(scriptClass), kManagerBase) {}

std::shared_ptr<GameManager> ScriptGameManager::create(const SharedValue& configJson,
                                                       const ScriptRef& scriptClass) {
    const std::shared_ptr<ScriptState> state = ScriptState::current();
    auto manager = std::make_shared<ScriptGameManager>(configJson, scriptClass);
    state->run([&](lua_State* lua) {
        manager->script_.makeInstance(*state);
        bindInstance(lua, std::static_pointer_cast<GameManager>(manager));
        lua_pop(lua, 1);
    });
    manager->init();
    return manager;
}

bool ScriptGameManager::callWithValue(const char* hook, const Value* value) {
    return script_.callOverride(hook, [value](lua_State* lua) {
        pushValue(lua, value);
        return 1;
    });
}

// The hooks that take no argument, and those that take one value.
#define PLAYDOCK_PLAIN(hook)                \
    void ScriptGameManager::hook() {        \
        if (!script_.callOverride(#hook)) { \
            GameManager::hook();            \
        }                                   \
    }
#define PLAYDOCK_WITH_VALUE(hook)                         \
    void ScriptGameManager::hook(const Value* userData) { \
        if (!callWithValue(#hook, userData)) {            \
            GameManager::hook(userData);                  \
        }                                                 \
    }
PLAYDOCK_PLAIN(onRegisterEvent)
PLAYDOCK_PLAIN(cocosPause)
PLAYDOCK_PLAIN(getMemoryInfo)
PLAYDOCK_PLAIN(onCreate)
PLAYDOCK_PLAIN(exitGame)
PLAYDOCK_WITH_VALUE(appEnterBack)
PLAYDOCK_WITH_VALUE(appEnterFore)
PLAYDOCK_WITH_VALUE(exitCocos)
PLAYDOCK_WITH_VALUE(cocosResume)
PLAYDOCK_WITH_VALUE(getFrameRate)
PLAYDOCK_WITH_VALUE(getFrameDeltaTime)
PLAYDOCK_WITH_VALUE(onMemoryInfoCallback)
PLAYDOCK_WITH_VALUE(onSceneTransitionCallback)
PLAYDOCK_WITH_VALUE(sendReport)
PLAYDOCK_WITH_VALUE(onReportCallback)
#undef PLAYDOCK_WITH_VALUE

// The scene a hook override returned (a script scene's instance or a scene handle).
std::shared_ptr<BaseScene> takeScene(lua_State* lua) {
    std::shared_ptr<BaseScene> scene =
        lua_isnil(lua, -1) ? nullptr : checkNodeAs<BaseScene>(lua, -1, kSceneBase);
    lua_pop(lua, 1);
    return scene;
}

std::shared_ptr<BaseScene> ScriptGameManager::createAndShowScene(const std::string& sceneName) {
    std::shared_ptr<BaseScene> scene;
    const auto name = [&sceneName](lua_State* lua) {
        lua_pushstring(lua, sceneName.c_str());
        return 1;
    };
    if (script_.callOverride("createAndShowScene", name, 1,
                             [&scene](lua_State* lua) { scene = takeScene(lua); })) {
        return scene;
    }
    return GameManager::createAndShowScene(sceneName);
}

std::shared_ptr<BaseScene> ScriptGameManager::createView(const std::string& sceneName) {
    std::shared_ptr<BaseScene> scene;
    const auto name = [&sceneName](lua_State* lua) {
        lua_pushstring(lua, sceneName.c_str());
        return 1;
    };
    if (script_.callOverride("createView", name, 1,
                             [&scene](lua_State* lua) { scene = takeScene(lua); })) {
        return scene;
    }
    return GameManager::createView(sceneName);
}

void ScriptGameManager::showScene(const std::shared_ptr<BaseScene>& scene) {
    const auto argument = [&scene](lua_State* lua) {
        pushNode(lua, scene);
        return 1;
    };
    if (!script_.callOverride("showScene", argument)) {
        GameManager::showScene(scene);
    }
}

void ScriptGameManager::updateGameManagerState(GMState state) {
    const auto argument = [state](lua_State* lua) {
        lua_pushinteger(lua, static_cast<lua_Integer>(state));
        return 1;
    };
    if (!script_.callOverride("updateGameManagerState", argument)) {
        GameManager::updateGameManagerState(state);
    }
}

void ScriptGameManager::setScreen(const engine::Size& frameSize, const engine::Size& designSize,
                                  engine::ResolutionPolicy policy) {
    const auto arguments = [&](lua_State* lua) {
        lua_pushnumber(lua, frameSize.width);
        lua_pushnumber(lua, frameSize.height);
        lua_pushnumber(lua, designSize.width);
        lua_pushnumber(lua, designSize.height);
        lua_pushinteger(lua, static_cast<lua_Integer>(policy));
        return 5;
    };
    if (!script_.callOverride("setScreen", arguments)) {
        GameManager::setScreen(frameSize, designSize, policy);
    }
}

void ScriptGameManager::clean() {
    const std::shared_ptr<GameManager> keepAlive = shared_from_this();
    if (!script_.callOverride("clean")) {
        GameManager::clean();
    }
    if (const std::shared_ptr<ScriptState> state = ScriptState::ifOpen()) {
        state->releaseHandles();
    }
}

void ScriptGameManager::removeRequiredByName(const std::string& pattern) {
    const auto argument = [&pattern](lua_State* lua) {
        lua_pushlstring(lua, pattern.data(), pattern.size());
        return 1;
    };
    if (!script_.callOverride("removeRequiredByName", argument)) {
        GameManager::removeRequiredByName(pattern);
    }
}

// ---- ScriptScene ----

ScriptScene::ScriptScene(const std::shared_ptr<GameManager>& app, SharedValue configJson,
                         ScriptRef scriptClass)
    : BaseScene(app, std::move(configJson)), script_(std::move(scriptClass), kSceneBase) {}

std::shared_ptr<BaseScene> ScriptScene::create(const std::shared_ptr<GameManager>& app,
                                               const SharedValue& configJson,
                                               const ScriptRef& scriptClass) {
    const std::shared_ptr<ScriptState> state = ScriptState::current();
    auto scene = std::make_shared<ScriptScene>(app, configJson, scriptClass);
    state->run([&](lua_State* lua) {
        scene->script_.makeInstance(*state);
        bindInstance(lua, std::static_pointer_cast<engine::Node>(scene), kSceneBase);
        lua_pop(lua, 1);
    });
    if (!scene->init()) {
        return nullptr;
    }
    return scene;
}

#define PLAYDOCK_SCENE_PLAIN(hook)          \
    void ScriptScene::hook() {              \
        if (!script_.callOverride(#hook)) { \
            BaseScene::hook();              \
        }                                   \
    }
PLAYDOCK_SCENE_PLAIN(onCreate)
PLAYDOCK_SCENE_PLAIN(initUI)
PLAYDOCK_SCENE_PLAIN(onEnterTransitionFinish)
PLAYDOCK_SCENE_PLAIN(onExitTransitionStart)
PLAYDOCK_SCENE_PLAIN(onKeyBack)
PLAYDOCK_SCENE_PLAIN(addPicBack)
PLAYDOCK_SCENE_PLAIN(addCocosMark)
PLAYDOCK_SCENE_PLAIN(checkShowAIEntry)
PLAYDOCK_SCENE_PLAIN(onCoinRewardInit)
#undef PLAYDOCK_SCENE_PLAIN
#undef PLAYDOCK_PLAIN

void ScriptScene::setCsbPathName() {
    if (script_.callOverride("setCsbPathName")) {
        return;
    }
    const std::string file = script_.classText("RESOURCE_FILENAME");
    if (!file.empty()) {
        useDescription<ScriptScene>(script_.classText("RESOURCE_DIR"), file);
    }
}

void ScriptScene::onSnapshotAndSave(const NodeList& nodes) {
    const auto argument = [&nodes](lua_State* lua) {
        lua_createtable(lua, static_cast<int>(nodes.size()), 0);
        lua_Integer position = 0;
        for (const auto& node : nodes) {
            pushNode(lua, node);
            lua_rawseti(lua, -2, ++position);
        }
        return 1;
    };
    if (!script_.callOverride("onSnapshotAndSave", argument)) {
        BaseScene::onSnapshotAndSave(nodes);
    }
}

void ScriptScene::onKeyReleased(engine::KeyCode keyCode, engine::Event* event) {
    const auto argument = [keyCode](lua_State* lua) {
        lua_pushinteger(lua, static_cast<lua_Integer>(keyCode));
        return 1;
    };
    if (!script_.callOverride("onKeyReleased", argument)) {
        BaseScene::onKeyReleased(keyCode, event);
    }
}

void ScriptScene::onEnterAI(const std::string& imagePath) {
    const auto argument = [&imagePath](lua_State* lua) {
        lua_pushlstring(lua, imagePath.data(), imagePath.size());
        return 1;
    };
    if (!script_.callOverride("onEnterAI", argument)) {
        BaseScene::onEnterAI(imagePath);
    }
}

void ScriptScene::onCoinRewardShow(const Value* rewardGoldNum, const Value* totalGoldNum) {
    const auto arguments = [&](lua_State* lua) {
        pushValue(lua, rewardGoldNum);
        pushValue(lua, totalGoldNum);
        return 2;
    };
    if (!script_.callOverride("onCoinRewardShow", arguments)) {
        BaseScene::onCoinRewardShow(rewardGoldNum, totalGoldNum);
    }
}

void ScriptScene::cleanup() {
    BaseScene::cleanup();
    if (const std::shared_ptr<ScriptState> state = ScriptState::ifOpen()) {
        state->runReporting(
            [this](lua_State* lua) { releaseHandleOf(lua, static_cast<engine::Node*>(this)); });
    }
}

// ---- Opening ----

const char* nativeBaseOf(lua_State* lua, int index) {
    index = lua_absindex(lua, index);
    lua_pushvalue(lua, index);
    const char* base = nullptr;
    for (int depth = 0; depth < kMaxClassDepth && lua_istable(lua, -1) && base == nullptr;
         ++depth) {
        lua_pushliteral(lua, "__native");
        lua_rawget(lua, -2);
        if (lua_type(lua, -1) == LUA_TSTRING) {
            const std::string name = lua_tostring(lua, -1);
            base = name == kManagerBase ? kManagerBase : name == kSceneBase ? kSceneBase : nullptr;
        }
        lua_pop(lua, 1);
        lua_pushliteral(lua, "super");
        lua_rawget(lua, -2);
        lua_remove(lua, -2);
    }
    lua_pop(lua, 1);
    return base;
}

void openClassHelper(lua_State* lua) {
    ScriptState::loadText(lua, kClassHelper, "=class");
    lua_call(lua, 0, 0);
    openGameClasses(lua);
}

void openGameClasses(lua_State* lua) {
    openBaseClass(lua, kManagerBase, kManagerMethods, nullptr);
    openBaseClass(lua, kSceneBase, kSceneMethods, "Scene");
}

}  // namespace playdock
