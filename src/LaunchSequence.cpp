// The module manager's load: one launch configuration in, the game module's manager up.
// The steps run in the order the host sees them: decode and merge, telemetry and console
// lines, the launch summary, the search paths, the resumed director, then the game
// manager. A failure ends the launch where it happens; what was done stays done.
#include <optional>
#include <string>

#include "LaunchOutcome.h"
#include "bridge/NativeInterFace.h"
#include "config.h"
#include "core/CocosManager.h"
#include "core/Error.h"
#include "core/internal/CoreModules.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"
#include "engine/Platform.h"
#include "game/GameManager.h"
#include "proto/ProtoManager.h"
#include "util/Utils.h"

namespace playdock {

namespace {

// The message of the launch summary record.
constexpr const char* kSummaryMessage = "Cocos启动配置解析完成";

// A text field of the record: a text as it is, a number as its text; absent for anything
// else (absent, null, false, records), which no folder or name can be made of.
std::optional<std::string> textField(const Value& record, std::string_view key) {
    const Value* value = member(record, key);
    if (value == nullptr || !(value->is_string() || value->is_number())) {
        return std::nullopt;
    }
    return textOf(*value);
}

// A member of the record for the summary: as the record holds it, or "" when absent or
// false.
Value orEmpty(const Value* value) {
    return truthy(value) ? *value : Value("");
}

// Where the game module lies.
struct GameFolders {
    std::string root;
    std::string game;
    bool fromTemplate = false;
};

// The root and game folders: the template and the whole path when a template is given,
// else the path split at its last "/".
GameFolders gameFoldersOf(const std::optional<std::string>& path,
                          const std::optional<std::string>& templateDir) {
    if (templateDir && !templateDir->empty()) {
        return {*templateDir, path.value_or(""), true};
    }
    const std::optional<std::string_view> text =
        path ? std::optional<std::string_view>(*path) : std::nullopt;
    return {Utils::getStrPart(text, "/", false), Utils::getStrPart(text, "/", true), false};
}

// The platform's name in the summary: "android", "ios", "mac", else the engine's number.
std::string platformName() {
    const engine::TargetPlatform platform = engine::Platform::getTargetPlatform();
    switch (platform) {
        case engine::TargetPlatform::Android:
            return "android";
        case engine::TargetPlatform::IPhone:
        case engine::TargetPlatform::IPad:
            return "ios";
        case engine::TargetPlatform::Desktop:
            return "mac";
        default:
            return std::to_string(engine::Platform::getPlatformNumber(platform));
    }
}

// The record's cocosid, or that of log_params when the record's is absent or empty.
Value cocosIdOf(const Value& record) {
    const Value* cocosId = member(record, "cocosid");
    if (cocosId == nullptr || *cocosId == "") {
        const Value* logParams = member(record, "log_params");
        if (logParams != nullptr && logParams->is_object()) {
            cocosId = member(*logParams, "cocosid");
        }
    }
    return orEmpty(cocosId);
}

// The text of isPadDevice; "false" when it is absent.
std::string padDeviceText(const Value* isPadDevice) {
    return truthy(isPadDevice) ? textOf(*isPadDevice) : "false";
}

// The request data of the launch summary.
Value launchSummary(const Value& record, const GameFolders& folders) {
    return Value{
        {"schemeVersion", config().CC_SCHEME_VERSION},
        {"cocosId", cocosIdOf(record)},
        {"platform", platformName()},
        {"appVersion", orEmpty(member(record, "app_version"))},
        {"mainScript", orEmpty(member(record, "mainScript"))},
        {"path", orEmpty(member(record, "path"))},
        {"rootPath", folders.root},
        {"gamePath", folders.game},
        {"width", orEmpty(member(record, "width"))},
        {"height", orEmpty(member(record, "height"))},
        {"isPadDevice", padDeviceText(member(record, "isPadDevice"))},
        {"screenScale", orEmpty(member(record, "screenScale"))},
        {"deviceWidth", orEmpty(member(record, "deviceWidth"))},
        {"deviceHeight", orEmpty(member(record, "deviceHeight"))},
        {"pixes", orEmpty(member(record, "pixes"))},
        {"commonDir", orEmpty(member(record, "common"))},
        {"templateDir", orEmpty(member(record, "template"))},
        {"resourceDir", orEmpty(member(record, "resource"))},
        {"publicDir", orEmpty(member(record, "public"))},
    };
}

// A number field of the record; 0 when absent or no number.
float numberField(const Value& record, std::string_view key) {
    const Value* value = member(record, key);
    return value != nullptr && value->is_number() ? value->get<float>() : 0;
}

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

}  // namespace

void CocosManager::load(std::string_view configText) {
    requireModule(kNativeInterFaceModule);
    enterLaunchStage(LaunchStage::Configuration);
    decodeConfigJson(configText);
    enterLaunchStage(LaunchStage::Setup);
    newSensorLog(Value("monitor_cocos_lua_load"));
    ccprint("configJson:  %s", configText);

    const Value& record = *_configJson;
    _mainScript = textField(record, "mainScript");
    _path = textField(record, "path");
    _frameSize = engine::Size(numberField(record, "width"), numberField(record, "height"));
    _commonDir = textField(record, "common");
    _templateDir = textField(record, "template");
    _resourceDir = textField(record, "resource");
    _publicDir = textField(record, "public");
    if (engine::Platform::getTargetPlatform() == engine::TargetPlatform::Android) {
        const Value* pixes = member(record, "pixes");
        _pixes = pixes != nullptr && pixes->is_number() ? std::optional(pixes->get<double>())
                                                        : std::nullopt;
    }

    const GameFolders folders = gameFoldersOf(_path, _templateDir);
    if (folders.fromTemplate) {
        ccprint("intCocosV2TemplateDir");
    }
    cclogInfo(Value(kSummaryMessage), launchSummary(record, folders));
    ccprint("rootPath    %s", folders.root);
    ccprint("gamePath    %s", folders.game);
    ccSensorLog(Value("cocos_load_mainScript"));

    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    if (_commonDir) {
        fileUtils->setSearchPaths({*_commonDir + "src/", *_commonDir + "res/"});
    }
    if (_resourceDir) {
        updateFilePath(*_resourceDir);
    }
    if (_publicDir) {
        updateFilePath(*_publicDir);
    }
    updateFilePath(folders.root);

    engine::Director::getInstance()->resume();
    ProtoManager::getInstance()->initData();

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
