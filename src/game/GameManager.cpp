// The game manager base: creation, host events, scenes, screen, exit and clean-up.
#include "game/GameManager.h"

#include <exception>

#include "audio/SoundManager.h"
#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/CocosManager.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "game/BaseScene.h"
#include "game/GamePackages.h"
#include "util/Utils.h"
#include "util/internal/TextPattern.h"

namespace playdock {

namespace {

// A number member of the record as a double; 0 when absent or no number.
double numberMember(const SharedValue& record, std::string_view key) {
    // A null record and a member of another kind both end at 0, so a width sent as the text "750"
    // is read as 0, not 750.
    const Value* value = record ? member(*record, key) : nullptr;
    return value != nullptr && value->is_number() ? value->get<double>() : 0;
}

// The memory figures of the host's answer, by the key they are reported under.
constexpr std::pair<const char*, const char*> kMemoryFigures[] = {
    {"cc_memory_size", "memorySize"},        {"cc_used_memory", "usedMemory"},
    {"cc_free_memory", "freeMemory"},        {"cc_app_max_memory", "appMaxMemory"},
    {"cc_app_used_memory", "appUsedMemory"}, {"cc_app_free_memory", "appFreeMemory"},
    {"cc_cocos_times", "cocosTimes"},        {"cc_low_memory", "lowMemory"},
};

// A memory figure as text: "nil" when absent or false.
std::string figureText(const Value* figure) {
    // The truth test runs first because it accepts a null pointer, whereas textOf needs a value to
    // refer to.
    return truthy(figure) ? textOf(*figure) : "nil";
}

// The names of a list that contain the pattern; a malformed pattern is reported once and
// matches nothing.
std::vector<std::string> namesMatching(const std::vector<std::string>& names,
                                       const std::string& pattern) {
    std::vector<std::string> matching;
    for (const std::string& name : names) {
        const PatternSearch search = findPattern(name, pattern);
        // The names gathered so far are dropped too, so a malformed pattern removes nothing. With
        // an empty name list the pattern is never tried and nothing is printed.
        if (!search.error.empty()) {
            ccprint("removeRequiredByName: %s: %s", pattern, search.error);
            return {};
        }
        if (search.found) {
            matching.push_back(name);
        }
    }
    return matching;
}

// Tells the author why a scene module was not found: the manager set no _cleanPath, or
// the modules its package has.
void warnSceneNotFound(const std::string& cleanPath, const std::string& moduleName) {
    // Without a root the looked-up name starts with a dot, as in ".src.helloScene", so the advice
    // concerns _cleanPath and not the module list.
    if (cleanPath.empty()) {
        cclogWarn("GameManager:createView() - no scene module '" + moduleName +
                  "': the game manager set no _cleanPath, so its scenes are looked up under "
                  "an empty root; set _cleanPath to the game's folder name in onCreate");
        return;
    }
    std::string known;
    for (const std::string& name : gamePackageModules(cleanPath)) {
        known += (known.empty() ? "" : ", ") + name;
    }
    cclogWarn("GameManager:createView() - no scene module '" + moduleName + "'; the package '" +
              cleanPath + "' has " + (known.empty() ? "no modules" : "the modules " + known));
}

}  // namespace

// _width and _height read the member _configJson, not the parameter, which has been moved from by
// then. This relies on _configJson being declared before them in the class, since members are
// initialised in declaration order.
GameManager::GameManager(SharedValue configJson)
    : _configJson(std::move(configJson)),
      _width(numberMember(_configJson, "width")),
      _height(numberMember(_configJson, "height")) {}

// After clean() the listener list is already empty, so removing again does nothing. Weak pointers
// to this manager have expired by now, so a host event can no longer reach its handlers.
GameManager::~GameManager() {
    removeListener();
    closeReportWindow();
}

// The manager must already be owned by a shared_ptr here, as create<T>() ensures: the host
// listeners take weak_from_this() and createView() calls shared_from_this(). Listeners come before
// the memory request so that even an immediate answer finds its handler.
void GameManager::init() {
    onRegisterEvent();
    getMemoryInfo();
    onCreate();
}

void GameManager::registerEvent(const std::string& name,
                                std::function<void(const Value*)> callback) {
    _listenerList.push_back(
        CocosManager::getInstance()->getEventManager()->registerEvent(name, std::move(callback)));
}

void GameManager::removeListener() {
    // Asking only for an existing director keeps a late destructor from creating a new one just to
    // remove listeners from it. The handles are dropped in either case.
    engine::Director* director = engine::Director::getInstanceIfCreated();
    if (director != nullptr) {
        for (const EventManager::Listener& listener : _listenerList) {
            director->getEventDispatcher()->removeEventListener(listener);
        }
    }
    _listenerList.clear();
}

void GameManager::registerHostEvent(const std::string& name,
                                    void (GameManager::*handler)(const Value*)) {
    // A strong pointer in the callback would keep the manager alive for as long as the listener is
    // registered, and the destructor that removes leftover listeners could not run.
    const std::weak_ptr<GameManager> self = weak_from_this();
    registerEvent(name, [self, handler](const Value* userData) {
        // The locked pointer keeps the manager alive until the handler returns, even if the
        // handler leads to clean(). A call through a member pointer is still virtual, so a
        // subclass's override runs.
        if (const auto manager = self.lock()) {
            ((*manager).*handler)(userData);
        }
    });
}

void GameManager::onRegisterEvent() {
    registerHostEvent("event_come_to_background", &GameManager::appEnterBack);
    registerHostEvent("event_come_to_foreground", &GameManager::appEnterFore);
    registerHostEvent("exit_cocos", &GameManager::exitCocos);
    registerHostEvent("frame_rate", &GameManager::getFrameRate);
    registerHostEvent("frame_dt", &GameManager::getFrameDeltaTime);
    registerHostEvent("cocos_resume", &GameManager::cocosResume);
    // This name must equal the "callbackKey" that getMemoryInfo() sends, or the host's answer
    // arrives under a name nobody listens to.
    registerHostEvent("memory_info_callback", &GameManager::onMemoryInfoCallback);
    registerHostEvent("scene_transition", &GameManager::onSceneTransitionCallback);
}

void GameManager::appEnterBack(const Value*) {}

void GameManager::appEnterFore(const Value*) {}

void GameManager::exitCocos(const Value*) {}

void GameManager::cocosPause() {
    // BaseScene::onEnterAI() pauses the game through here after the snapshot hand-off; the
    // "cocos_resume" event leads to cocosResume(), which undoes both steps in reverse order.
    SoundManager::pauseAll();
    engine::Director::getInstance()->pause();
}

void GameManager::cocosResume(const Value*) {
    engine::Director::getInstance()->resume();
    SoundManager::resumeAll();
}

void GameManager::getFrameRate(const Value*) {
    executeCommand("frame_rate", numberText(engine::Director::getInstance()->getFrameRate()));
}

void GameManager::getFrameDeltaTime(const Value*) {
    executeCommand("frame_dt", numberText(engine::Director::getInstance()->getDeltaTime()));
}

void GameManager::getMemoryInfo() {
    executeCommand("memory_info", writeJson(Value{{"callbackKey", "memory_info_callback"}}));
}

void GameManager::onMemoryInfoCallback(const Value* userData) {
    ccprint("onMemoryInfoCallback");
    if (userData == nullptr) {
        ccprint("onMemoryInfoCallback context is error");
        return;
    }
    // Text that is not valid JSON becomes a discarded value, not an exception, and the check below
    // turns it away together with null and false.
    const Value answer = userData->is_string()
                             ? readJsonOrDiscarded(userData->get_ref<const std::string&>())
                             : *userData;
    if (answer.is_discarded() || !truthy(&answer)) {
        ccprint("onMemoryInfoCallback jsData is error");
        return;
    }
    Value report = Utils::getCachedTextureInfo();
    // The figures are added to the cached-texture record. A figure the host left out is still
    // reported, as "nil": without "memorySize" in the answer, "cc_memory_size" holds "nil".
    for (const auto& [key, figure] : kMemoryFigures) {
        report[key] = figureText(member(answer, figure));
    }
    report["cc_gm_state"] = numberText(static_cast<int>(_gmState));
    newSensorLog(Value("monitor_memory_info"), &report);
}

void GameManager::onSceneTransitionCallback(const Value* userData) {
    if (userData == nullptr) {
        return;
    }
    const Value* when = member(userData, "when");
    // Any other "when", or none at all, hides the entry; only an event without user data leaves it
    // as it is.
    const bool show = when != nullptr && *when == "enter_complete";
    const std::shared_ptr<BaseScene> scene = getCurScene();
    if (scene) {
        // If the entry exists, this also marks its visibility as set by the host, so the delayed
        // reveal in BaseScene no longer shows it by itself.
        scene->setAIEntryVisible(show);
    }
}

void GameManager::onCreate() {
    const engine::Size frameSize(static_cast<float>(_width), static_cast<float>(_height));
    const engine::Size designSize(750, 1334);
    // _cleanPath has to be set before the scene is created, because createView() builds the module
    // name from it, here "HelloWorld.src.helloScene".
    _cleanPath = "HelloWorld";
    _path = "helloScene";
    // The screen is set up first because scenes place their overlays by the visible size.
    // FIXED_HEIGHT keeps the height at 1334 and lets the width follow the view's shape: a 1000 by
    // 2000 view gives a width of about 667, not 750.
    setScreen(frameSize, designSize, engine::ResolutionPolicy::FIXED_HEIGHT);
    createAndShowScene(_path);
}

std::shared_ptr<BaseScene> GameManager::createAndShowScene(const std::string& sceneName) {
    std::shared_ptr<BaseScene> scene = createView(sceneName);
    showScene(scene);
    return scene;
}

std::shared_ptr<BaseScene> GameManager::createView(const std::string& sceneName) {
    ccSensorLog(Value("createView_start"));
    const std::string moduleName = _cleanPath + ".src." + sceneName;
    const SceneClass* sceneClass = nullptr;
    // sceneClass will point into this value, so it is declared outside the try block to outlive
    // it.
    engine::ModuleValue module;
    try {
        module = engine::ModuleRegistry::getInstance()->require(moduleName);
        // The pointer form of any_cast gives null for a module that holds something else, so a
        // wrong kind of module ends in the not-found error below.
        sceneClass = std::any_cast<SceneClass>(&module);
    } catch (...) {
        const std::string message = currentExceptionMessage();
        ccSensorLog(Value("createView_require_fail"));
        // A plainly missing scene module is left to warnSceneNotFound(). Other load errors are
        // printed here, since the Error thrown below does not carry their text.
        if (message.find(engine::ModuleNotFound::notFoundText(moduleName)) == std::string::npos) {
            ccprint("load view error: " + message);
        }
    }
    // The second test rejects an empty std::function, whose call would throw.
    if (sceneClass != nullptr && *sceneClass) {
        ccSensorLog(Value("createView_require_sucess"));
        // The scene is created outside the try block, so an exception from its creation reaches
        // the caller unchanged.
        std::shared_ptr<BaseScene> scene = (*sceneClass)(shared_from_this(), _configJson);
        if (scene) {
            return scene;
        }
    }
    warnSceneNotFound(_cleanPath, moduleName);
    throw Error("GameManager:createView() - not found view \"" + sceneName + "\"");
}

void GameManager::showScene(const std::shared_ptr<BaseScene>& scene) {
    engine::Director* director = engine::Director::getInstance();
    // The director takes its first scene through runWithScene(); replaceScene() is for when one is
    // already running.
    if (director->getRunningScene()) {
        director->replaceScene(scene);
        ccSensorLog(Value("showScene_replaceScene"));
    } else {
        director->runWithScene(scene);
        ccSensorLog(Value("showScene_runWithScene"));
    }
    // Only a weak pointer is kept, so the manager does not prolong the scene's life and
    // getCurScene() turns null once the scene is gone.
    _curScene = scene;
}

void GameManager::exitGame() {
    // clean() releases the module manager's hold on this manager.
    const std::shared_ptr<GameManager> self = shared_from_this();
    clean();
    // Both members are read after clean(), when self may be the last owner of this manager.
    INFExitGame(writeJson(Value{{"exitType", _exitType}, {"isShowCompleted", _isShowCompleted}}));
}

void GameManager::updateGameManagerState(GMState state) {
    _gmState = state;
}

void GameManager::setScreen(const engine::Size& frameSize, const engine::Size& designSize,
                            engine::ResolutionPolicy policy) {
    // The design size is stored before the view is checked, so getDesignResolutionSize() is right
    // even without a view.
    designResolutionSize = designSize;
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (view == nullptr) {
        return;
    }
    if (bridge::platformTraits().setsViewFrameSize) {
        view->setFrameSize(frameSize.width, frameSize.height);
    }
    view->setDesignResolutionSize(designSize.width, designSize.height, policy);
}

void GameManager::clean() {
    // Both stay alive until the end: the module manager releases this manager in the last
    // step, and unloading "core" drops the module manager's registry entry.
    const std::shared_ptr<GameManager> self = shared_from_this();
    const std::shared_ptr<CocosManager> cocosManager = CocosManager::getInstance();
    ccprint("GameManager:clean--");
    newSensorLog(Value("monitor_cocos_clean"));
    // Listeners go first so that no host event reaches a manager that is partly torn down.
    removeListener();
    closeReportWindow();
    if (const std::shared_ptr<BaseScene> scene = getCurScene()) {
        scene->onExit();
    }
    _curScene.reset();
    // This follows the scene's onExit(), so a state the scene forwards while leaving does not
    // outlast the clean-up.
    updateGameManagerState(GMState::INVALID);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    removeRequiredByName(_cleanPath);
    // Names match anywhere in the text, so "core" also takes a module whose name contains "score".
    removeRequiredByName("core");
    removeRequiredByName("proto");
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::FileUtils::getInstance()->purgeCachedEntries();
    SoundManager::stopAll();
    SoundManager::uncacheAll();
    cocosManager->cleanGameManager();
}

void GameManager::removeRequiredByName(const std::string& pattern) {
    engine::ModuleRegistry* registry = engine::ModuleRegistry::getInstance();
    // namesMatching() returns its own copies, so the registry can change while the loop runs. Each
    // of the two passes tries the pattern anew, so a malformed one can be printed twice.
    for (const std::string& name : namesMatching(registry->getPreloadNames(), pattern)) {
        registry->removePreload(name);
    }
    for (const std::string& name : namesMatching(registry->getLoadedNames(), pattern)) {
        registry->unload(name);
    }
}

}  // namespace playdock
