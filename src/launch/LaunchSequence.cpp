// The module manager's load: one launch configuration in, the game module's manager up.
// The steps run in the order the host sees them: decode and merge, telemetry and console
// lines, the launch summary, the search paths, the resumed director, then the game
// manager. A failure ends the launch where it happens; what was done stays done.
#include <optional>
#include <string>

#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "core/config.h"
#include "core/internal/CoreModules.h"
#include "core/internal/LaunchConfig.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "game/GameManager.h"
#include "launch/LaunchOutcome.h"
#include "proto/ProtoManager.h"

namespace playdock {

namespace {

// The message of the launch summary record.
constexpr const char* kSummaryMessage = "Cocos启动配置解析完成";

// The game manager class a module holds; throws when it holds none.
GameManagerClass gameManagerClassOf(const std::string& moduleName) {
    const engine::ModuleValue module = engine::ModuleRegistry::getInstance()->require(moduleName);
    const auto* gameManagerClass = std::any_cast<GameManagerClass>(&module);
    if (gameManagerClass == nullptr || !*gameManagerClass) {
        throw Error("CocosManager:load() - module \"" + moduleName +
                    "\" holds no game manager class");
    }
    return *gameManagerClass;
}

// Tells the host and the console about the launch: the template line, the launch summary,
// the root and game folders and the main-script telemetry.
void announceLaunch(const Value& record, const GameFolders& folders) {
    if (folders.fromTemplate) {
        ccprint("intCocosV2TemplateDir");
    }
    cclogInfo(Value(kSummaryMessage), launchSummary(record, folders, config().CC_SCHEME_VERSION));
    ccprint("rootPath    %s", folders.root);
    ccprint("gamePath    %s", folders.game);
    ccSensorLog(Value("cocos_load_mainScript"));
}

// A resource of the framework's own that every launch must find through the search paths.
constexpr const char* kFrameworkResourceProbe = "coin/coin.png";

// Says on the console, in one line naming the folder, when the search paths miss the
// framework's own resources (a launch's "common" that is not the folder holding res/).
void warnWhenFrameworkResourcesMissing(const std::optional<std::string>& commonDir) {
    if (engine::FileUtils::getInstance()->isFileExist(kFrameworkResourceProbe)) {
        return;
    }
    ccprint(
        "playdock: the framework's resources are not found (no %s in the search paths); the "
        "launch's \"common\" is %s and must name the folder that holds res/ (the installed "
        "share/playdock/)",
        kFrameworkResourceProbe, commonDir ? "\"" + *commonDir + "\"" : std::string("absent"));
}

}  // namespace

void CocosManager::load(std::string_view configText) {
    requireModule(kNativeInterFaceModule);
    enterLaunchStage(LaunchStage::Configuration);
    decodeConfigJson(configText);
    enterLaunchStage(LaunchStage::Setup);
    newSensorLog(Value("monitor_cocos_lua_load"));
    ccprint("configJson:  %s", configText);
    readLaunchRecord();
    const GameFolders folders = gameFoldersOf(_path, _templateDir);
    announceLaunch(*_configJson, folders);
    setLaunchSearchPaths(folders);
    warnWhenFrameworkResourcesMissing(_commonDir);
    engine::Director::getInstance()->resume();
    ProtoManager::getInstance()->initData();
    startGameManager(folders);
}

void CocosManager::readLaunchRecord() {
    const Value& record = *_configJson;
    _mainScript = textField(record, "mainScript");
    _path = textField(record, "path");
    _frameSize = engine::Size(numberField(record, "width"), numberField(record, "height"));
    _commonDir = textField(record, "common");
    _templateDir = textField(record, "template");
    _resourceDir = textField(record, "resource");
    _publicDir = textField(record, "public");
    if (engine::Platform::isAndroid()) {
        const Value* pixes = member(record, "pixes");
        _pixes = pixes != nullptr && pixes->is_number() ? std::optional(pixes->get<double>())
                                                        : std::nullopt;
    }
}

void CocosManager::setLaunchSearchPaths(const GameFolders& folders) {
    if (_commonDir) {
        engine::FileUtils::getInstance()->setSearchPaths(
            {*_commonDir + "src/", *_commonDir + "res/"});
    }
    if (_resourceDir) {
        updateFilePath(*_resourceDir);
    }
    if (_publicDir) {
        updateFilePath(*_publicDir);
    }
    updateFilePath(folders.root);
}

void CocosManager::startGameManager(const GameFolders& folders) {
    if (!_mainScript) {
        enterLaunchStage(LaunchStage::Configuration);
        throw Error("CocosManager:load() - the launch configuration names no mainScript");
    }
    const std::string moduleName = folders.game + ".src." + *_mainScript;

    setCocosState(CocosState::GMLOADING);
    enterLaunchStage(LaunchStage::GameModule, moduleName);
    const GameManagerClass gameManagerClass = gameManagerClassOf(moduleName);
    enterLaunchStage(LaunchStage::GameManager);
    std::shared_ptr<GameManager> gameManager = gameManagerClass(_configJson);
    if (!gameManager) {
        throw Error("CocosManager:load() - module \"" + moduleName + "\" created no game manager");
    }
    setGameManager(std::move(gameManager));
    setCocosState(CocosState::GMLOADED);
    newSensorLog(Value("monitor_cocos_load_end"));
}

}  // namespace playdock
