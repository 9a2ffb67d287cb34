// The entry script: start-up steps, main(), the view set-up, the desktop debug launch and
// the global entry functions load, clean, reload and startGame.
#include "launch/main.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/SoundManager.h"
#include "base/Clock.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/BridgeModules.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/CocosManager.h"
#include "core/CrashHandler.h"
#include "core/config.h"
#include "core/internal/CoreModules.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/GLView.h"
#include "engine/ModuleRegistry.h"
#include "engine/Scene.h"
#include "engine/ScriptRuntime.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"
#include "game/GamePackages.h"
#include "launch/LaunchOutcome.h"
#include "launch/LaunchSequence.h"
#include "proto/ProtoManager.h"
#include "scene/SceneDescription.h"
#include "script/internal/ScriptModules.h"

namespace playdock {

namespace {

// The frame size of a view that the entry script creates itself.
const engine::Size kDefaultFrameSize(750, 1334);

// The collector tuning against memory growth: collect continuously and aggressively.
constexpr int kCollectorPause = 100;
constexpr int kCollectorStepMultiplier = 5000;

// The largest launch configuration file the desktop debug launch reads.
constexpr std::uintmax_t kLongestLaunchFile = std::uintmax_t{4} << 20;

// Where the IDE debugger client would attach on the desktop build.
constexpr const char* kDebuggerAddress = "127.0.0.1:7003";

// Whether the engine is a debug build; it then shows its frame statistics.
constexpr bool engineDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

// The IDE debugger client is a development tool outside the framework; this build has none
// and says so where it would attach.
void attachDebuggerClient() {
    ccprint("no IDE debugger client in this build; would attach to %s", kDebuggerAddress);
}

// The loader of "main": loads the settings, the bridge and the crash handler, attaches the
// debugger client where asked, then runs main() under the crash handler.
engine::ModuleValue loadEntryScript(const std::string&) {
    loadCoreModules();
    if (bridge::platformTraits().debugLaunch && config().BREAKPOINT_DEBUG) {
        attachDebuggerClient();
    }
    protectedCall(main);
    return engine::ModuleValue(true);
}

// The scene whose game manager the clean step asks: the one waiting to replace the running
// scene, when there is one (it is the game's latest), else the running scene.
std::shared_ptr<BaseScene> lastShownScene() {
    engine::Director* director = engine::Director::getInstance();
    std::shared_ptr<engine::Scene> scene = director->getNextScene();
    if (!scene) {
        scene = director->getRunningScene();
    }
    return std::dynamic_pointer_cast<BaseScene>(scene);
}

// Seconds since the Unix epoch, whole.
std::int64_t nowInSeconds() {
    return static_cast<std::int64_t>(std::floor(epochSeconds()));
}

}  // namespace

void registerFrameworkModules() {
    installFrameworkSearcher();
    registerCoreModules();
    registerBridgeModules([]() -> const std::shared_ptr<EventManager>& {
        return CocosManager::current().getEventManager();
    });
    registerProtoModules();
    addFrameworkModule(kEntryScriptModule, loadEntryScript);
    installGamePackageSearchers();
    installSceneDescriptionSearcher();
    installScriptSearcher();
    MessageCenter::setLaunchEntry([](const std::string& configText) { load(configText); });
}

void loadCoreModules() {
    requireModule(kConfigModule);
    requireModule(kNativeInterFaceModule);
    requireModule(kCrashHandlerModule);
    requireModule(kGlobalConfigModule);
}

void startCore() {
    registerFrameworkModules();
    loadCoreModules();
}

void runEntryScript() {
    registerFrameworkModules();
    requireModule(kEntryScriptModule);
}

void main() {
    SoundManager::installEngineFailureLog();
    engine::ScriptRuntime::setCollectorPause(kCollectorPause);
    engine::ScriptRuntime::setCollectorStepMultiplier(kCollectorStepMultiplier);
    initGLView();
    if (bridge::platformTraits().debugLaunch && config().BREAKPOINT_DEBUG) {
        desktopDebugLaunch();
    }
}

void initGLView() {
    engine::Director* director = engine::Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        director->setOpenGLView(engine::GLView::create(kWindowTitle, kDefaultFrameSize));
    }
    director->setClearColor(engine::Color4B(0, 0, 0, 0));
    if (engineDebugBuild()) {
        director->setDisplayStats(true);
    }
    setMultipleTouchEnabled(false);
    director->setAnimationInterval(1.0 / 30);
    const engine::GLView* view = director->getOpenGLView();
    cclog("The window size = (%f,%f), scale = %f", view->getFrameSize().width,
          view->getFrameSize().height, view->getContentScaleFactor());
}

void desktopDebugLaunch() {
    if (config().CC_SHOW_FPS) {
        engine::Director::getInstance()->setDisplayStats(true);
    }
    const std::string file = "../" + config().LUMBA_COCOS_MODULE_NAME + "/config.json";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::optional<std::uintmax_t> size = files->getFileSize(file);
    if (size && *size > kLongestLaunchFile) {
        cclog("%s holds %s bytes, more than the %s MiB a launch configuration may have", file,
              std::to_string(*size), std::to_string(kLongestLaunchFile >> 20));
        return;
    }
    const std::optional<std::string> text = files->getStringFromFile(file, kLongestLaunchFile);
    if (!text) {
        return;
    }
    load(*text);
}

void load(std::string_view configText) {
    beginLaunch();
    clean();
    const auto launch = [configText] { recordLaunch([configText] { startGame(configText); }); };
    if (bridge::platformTraits().launchRestartsEntryScript) {
        requireModule(kEntryScriptModule);
        protectedCall(launch);
    } else {
        launch();
    }
}

void clean() {
    const std::shared_ptr<BaseScene> scene = lastShownScene();
    if (const std::shared_ptr<GameManager> manager = scene ? scene->getApp() : nullptr) {
        newSensorLog(Value("monitor_cocos_clean_last_scene"));
        manager->clean();
    }
    engine::ModuleRegistry::getInstance()->clearLoaded();
}

void reload() {}

void startGame(std::string_view configText) {
    Config& settings = config();
    settings.CC_START_TIME = nowInSeconds();
    settings.CC_CONFIG_JSON.reset();
    settings.CC_SCHEME_VERSION = 1;
    newSensorLog(Value("monitor_cocos_lua_load_start"));
    const std::shared_ptr<CocosManager> manager = CocosManager::getInstance();
    launchGameModule(*manager, configText);
}

}  // namespace playdock
