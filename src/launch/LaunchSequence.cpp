// The launch: one launch configuration in, the game module's manager up.
// The steps run in the order the host sees them: decode and merge, telemetry and console
// lines, the launch summary, the search paths, the resumed director, then the game
// manager. A failure ends the launch where it happens; what was done stays done.
#include "launch/LaunchSequence.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/CocosManager.h"
#include "core/config.h"
#include "core/internal/CoreModules.h"
#include "core/internal/LaunchConfig.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "engine/TextExcerpt.h"
#include "game/GameManager.h"
#include "launch/LaunchOutcome.h"
#include "proto/ProtoManager.h"

namespace playdock {

namespace {

// The message of the launch summary record.
constexpr const char* kSummaryMessage = "Cocos启动配置解析完成";
// The members of a launch configuration that name modules and folders.
constexpr const char* kNameMembers[] = {"mainScript", "path",     "common",
                                        "template",   "resource", "public"};
// The longest launch configuration text the console line quotes.
constexpr std::size_t kQuotedConfigBytes = 4096;

// The game manager class a module holds; throws when it holds none.
GameManagerClass gameManagerClassOf(const std::string& moduleName) {
    const engine::ModuleValue module = engine::ModuleRegistry::getInstance()->require(moduleName);
    const auto* gameManagerClass = std::any_cast<GameManagerClass>(&module);
    if (gameManagerClass == nullptr || !*gameManagerClass) {
        throw Error("CocosManager:load() - module \"" + engine::nameExcerpt(moduleName) +
                    "\" holds no game manager class");
    }
    return *gameManagerClass;
}

// Throws when a name of the configuration holds a NUL byte: no module or folder has one,
// and the C texts a host reads would end at it.
void refuseNamesWithNul(const Value& record) {
    for (const char* name : kNameMembers) {
        const Value* text = member(record, name);
        if (text != nullptr && text->is_string() &&
            text->get_ref<const std::string&>().find('\0') != std::string::npos) {
            std::string shown = engine::nameExcerpt(text->get_ref<const std::string&>());
            std::replace(shown.begin(), shown.end(), '\0', '?');
            throw Error(std::string("CocosManager:load() - the launch configuration's \"") + name +
                        "\" holds a NUL byte: \"" + shown + "\"");
        }
    }
}

// Tells the host and the console about the launch: the template line, the launch summary,
// the root and game folders and the main-script telemetry.
void announceLaunch(const Value& record, const GameFolders& folders) {
    if (folders.fromTemplate) {
        ccprint("intCocosV2TemplateDir");
    }
    cclogInfo(Value(kSummaryMessage), launchSummary(record, folders, config().CC_SCHEME_VERSION,
                                                    bridge::summaryPlatformName()));
    ccprint("rootPath    %s", engine::nameExcerpt(folders.root));
    ccprint("gamePath    %s", engine::nameExcerpt(folders.game));
    ccSensorLog(Value("cocos_load_mainScript"));
}

// Puts the common, resource, public and root folders into the search paths.
void setLaunchSearchPaths(CocosManager& manager, const GameFolders& folders) {
    if (const auto& common = manager.getCommonDir()) {
        engine::FileUtils::getInstance()->setSearchPaths({*common + "src/", *common + "res/"});
    }
    if (const auto& resource = manager.getResourceDir()) {
        manager.updateFilePath(*resource);
    }
    if (const auto& publicDir = manager.getPublicDir()) {
        manager.updateFilePath(*publicDir);
    }
    manager.updateFilePath(folders.root);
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

// Creates the game manager of "<game folder>.src.<mainScript>" and hands it to the module
// manager.
void startGameManager(CocosManager& manager, const GameFolders& folders) {
    const std::optional<std::string>& mainScript = manager.getMainScript();
    if (!mainScript) {
        enterLaunchStage(LaunchStage::Configuration);
        throw Error("CocosManager:load() - the launch configuration names no mainScript");
    }
    const std::string moduleName = folders.game + ".src." + *mainScript;

    manager.setCocosState(CocosState::GMLOADING);
    enterLaunchStage(LaunchStage::GameModule, moduleName);
    const GameManagerClass gameManagerClass = gameManagerClassOf(moduleName);
    enterLaunchStage(LaunchStage::GameManager);
    std::shared_ptr<GameManager> gameManager = gameManagerClass(manager.getConfigJson());
    if (!gameManager) {
        throw Error("CocosManager:load() - module \"" + engine::nameExcerpt(moduleName) +
                    "\" created no game manager");
    }
    manager.setGameManager(std::move(gameManager));
    manager.setCocosState(CocosState::GMLOADED);
    newSensorLog(Value("monitor_cocos_load_end"));
}

}  // namespace

void launchGameModule(CocosManager& manager, std::string_view configText) {
    requireModule(kNativeInterFaceModule);
    enterLaunchStage(LaunchStage::Configuration);
    manager.decodeConfigJson(configText);
    refuseNamesWithNul(*manager.getConfigJson());
    enterLaunchStage(LaunchStage::Setup);
    newSensorLog(Value("monitor_cocos_lua_load"));
    ccprint("configJson:  %s", engine::textExcerpt(configText, kQuotedConfigBytes));
    manager.readLaunchRecord(bridge::platformTraits().readsPixelDensity);
    const GameFolders folders = gameFoldersOf(manager.getPath(), manager.getTemplateDir());
    announceLaunch(*manager.getConfigJson(), folders);
    setLaunchSearchPaths(manager, folders);
    warnWhenFrameworkResourcesMissing(manager.getCommonDir());
    engine::Director::getInstance()->resume();
    ProtoManager::getInstance()->initData();
    startGameManager(manager, folders);
}

}  // namespace playdock
