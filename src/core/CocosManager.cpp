// The module manager and its registry entry "core.CocosManager", which holds the instance.
#include "core/CocosManager.h"

#include <cassert>

#include "base/internal/RegistryEntry.h"
#include "core/config.h"
#include "core/internal/CoreModules.h"
#include "core/internal/HostSide.h"
#include "core/internal/LaunchConfig.h"
#include "engine/FileUtils.h"

namespace playdock {

// Builds the launch's manager on demand and turns the launch configuration text into typed fields.
// The registry entry is given build(), which returns an instance only after init() has set the
// design resolution and created both services. decodeConfigJson() must succeed before
// readLaunchRecord(), which dereferences the decoded record. Merging changes that record in place,
// so the fields are read from the merged top level.
constinit RegistryEntry<CocosManager> CocosManager::entry_(kCocosManagerModule,
                                                           &CocosManager::build);

std::shared_ptr<CocosManager> CocosManager::build() {
    std::shared_ptr<CocosManager> manager(new CocosManager());
    manager->init();
    return manager;
}

std::shared_ptr<CocosManager> CocosManager::getInstance() {
    return entry_.get();
}

CocosManager& CocosManager::current() {
    return entry_.current();
}

bool CocosManager::isBuilt() {
    return entry_.built();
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
    // Set before decoding, so text that throws leaves version 1 with the previous record still in
    // place; a record whose halves are missing or malformed also stays at 1.
    settings.CC_SCHEME_VERSION = 1;
    _configJson = decodeLaunchConfig(text);
    const LaunchScheme scheme = mergeLaunchConfig(*_configJson);
    if (scheme == LaunchScheme::ISOLATED) {
        settings.CC_SCHEME_VERSION = 2;
        hostSide().consoleLine("intCocosV2Data");
    } else if (scheme == LaunchScheme::MALFORMED_HALVES) {
        hostSide().remoteWarning(
            "CocosManager:decodeConfigJson: config and nativeData are not both objects, "
            "read as scheme 1");
    }
    settings.CC_CONFIG_JSON = _configJson;
}

// A text field that is absent or neither string nor number becomes nullopt, while a missing size
// becomes 0: {"width": 640} gives a 640 x 0 frame.
void CocosManager::readLaunchRecord(bool withPixelDensity) {
    const Value& record = *_configJson;
    _mainScript = textField(record, "mainScript");
    _path = textField(record, "path");
    _frameSize = engine::Size(numberField(record, "width"), numberField(record, "height"));
    _commonDir = textField(record, "common");
    _templateDir = textField(record, "template");
    _resourceDir = textField(record, "resource");
    _publicDir = textField(record, "public");
    // Without the flag _pixes keeps its earlier value; with it, a non-number such as "2" clears
    // it.
    if (withPixelDensity) {
        const Value* pixes = member(record, "pixes");
        _pixes = pixes != nullptr && pixes->is_number() ? std::optional(pixes->get<double>())
                                                        : std::nullopt;
    }
}

void CocosManager::cleanGameManager() {
    // If this is the last share, the game manager is destroyed here, while the state still has its
    // old value.
    _gameManager.reset();
    _cocosState = CocosState::READY;
}

void CocosManager::updateFilePath(const std::string& folder) {
    engine::FileUtils::getInstance()->addSearchPathAtFront(folder);
}

void CocosManager::setCocosState(CocosState state) {
    assert(state != CocosState::INVALID && state != CocosState::GMCLEANING &&
           "the framework state never enters INVALID or GMCLEANING");
    if (state != _cocosState) {
        _cocosState = state;
    }
}

void CocosManager::setGameManager(std::shared_ptr<GameManager> gameManager) {
    _gameManager = std::move(gameManager);
}

}  // namespace playdock
