// The module manager and its registry entry. The entry "core.CocosManager" holds the
// instance; a pointer to the loaded entry is cached so that getInstance() does no lookup
// by name, and the entry clears that pointer when the registry drops it.
#include "core/CocosManager.h"

#include "bridge/NativeInterFace.h"
#include "config.h"
#include "core/internal/CoreModules.h"
#include "core/internal/LaunchConfig.h"
#include "engine/FileUtils.h"
#include "engine/ModuleRegistry.h"

namespace playdock {

namespace {

// The value of the registry entry: the instance, built at the first getInstance().
struct CocosManagerModule {
    std::shared_ptr<CocosManager> instance;

    ~CocosManagerModule();
};

CocosManagerModule* loadedModule = nullptr;

// Clears the cached pointer when the registry drops this entry.
CocosManagerModule::~CocosManagerModule() {
    if (loadedModule == this) {
        loadedModule = nullptr;
    }
}

// The loaded entry, loading it when the registry holds none.
CocosManagerModule& currentModule() {
    if (loadedModule == nullptr) {
        requireModule(kCocosManagerModule);
        loadedModule = engine::ModuleRegistry::getInstance()
                           ->requireAs<std::shared_ptr<CocosManagerModule>>(kCocosManagerModule)
                           .get();
    }
    return *loadedModule;
}

}  // namespace

engine::ModuleValue loadCocosManagerModule(const std::string&) {
    return std::make_shared<CocosManagerModule>();
}

std::shared_ptr<CocosManager> CocosManager::getInstance() {
    CocosManagerModule& module = currentModule();
    if (!module.instance) {
        module.instance = std::shared_ptr<CocosManager>(new CocosManager());
        module.instance->init();
    }
    return module.instance;
}

void CocosManager::init() {
    _designResolutionSize = engine::Size(750, 1334);
    _autoScale = engine::ResolutionPolicy::FIXED_HEIGHT;
    createEventManager();
    createLogManager();
}

void CocosManager::createEventManager() {
    _eventManager = std::make_shared<EventManager>();
}

void CocosManager::createLogManager() {
    _logManager = std::make_shared<LogManager>();
}

void CocosManager::decodeConfigJson(std::string_view text) {
    Config& settings = config();
    settings.CC_SCHEME_VERSION = 1;
    _configJson = decodeLaunchConfig(text);
    const LaunchScheme scheme = mergeLaunchConfig(*_configJson);
    if (scheme == LaunchScheme::ISOLATED) {
        settings.CC_SCHEME_VERSION = 2;
        ccprint("intCocosV2Data");
    } else if (scheme == LaunchScheme::MALFORMED_HALVES) {
        cclogWarn(
            "CocosManager:decodeConfigJson: config and nativeData are not both objects, "
            "read as scheme 1");
    }
    settings.CC_CONFIG_JSON = _configJson;
}

void CocosManager::cleanGameManager() {
    _gameManager.reset();
    _cocosState = CocosState::READY;
}

void CocosManager::updateFilePath(const std::string& folder) {
    engine::FileUtils::getInstance()->addSearchPathAtFront(folder);
}

void CocosManager::setCocosState(CocosState state) {
    if (state != _cocosState) {
        _cocosState = state;
    }
}

void CocosManager::setGameManager(std::shared_ptr<GameManager> gameManager) {
    _gameManager = std::move(gameManager);
}

}  // namespace playdock
