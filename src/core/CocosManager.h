// The module manager: one instance per launch, reached through getInstance(). It owns the
// event manager, the log store and the running game module's manager, holds the framework
// state and the shared launch configuration record, and adds folders to the resource
// search paths. The instance lives in the registry entry "core.CocosManager", so a launch
// that empties the registry drops it and the next getInstance() builds a new one.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/GLView.h"
#include "engine/Geometry.h"
#include "util/Value.h"

namespace playdock {

class GameManager;
template <typename T>
class RegistryEntry;

// The framework state. INVALID and GMCLEANING are declared and never entered.
enum class CocosState {
    INVALID = 0,
    READY = 1,
    GMLOADING = 2,
    GMLOADED = 3,
    GMCLEANING = 4,
};

class PLAYDOCK_API CocosManager {
public:
    // The instance of the current launch, created at the first call after the registry
    // forgot the previous one.
    static std::shared_ptr<CocosManager> getInstance();
    // The same instance, without taking a share of it (for a use that ends before returning).
    static CocosManager& current();
    // Whether the current launch's instance exists, so that current() builds nothing.
    static bool isBuilt();

    CocosManager(const CocosManager&) = delete;
    CocosManager& operator=(const CocosManager&) = delete;

    // The custom-event service.
    const std::shared_ptr<EventManager>& getEventManager() const { return _eventManager; }
    // The log store.
    const std::shared_ptr<LogManager>& getLogManager() const { return _logManager; }

    // Design resolution 750 x 1334 with the fixed-height policy, then the two services.
    void init();
    // Creates the event manager and stores it.
    void createEventManager();
    // Creates the log store and stores it.
    void createLogManager();

    // Decodes the launch configuration text strictly, merges a scheme-2 record, and makes
    // the record `_configJson` and CC_CONFIG_JSON (one object); sets CC_SCHEME_VERSION and
    // prints "intCocosV2Data" for scheme 2. Throws Error when the text is no JSON object.
    void decodeConfigJson(std::string_view text);

    // Reads the launch's fields from the decoded record: the main script, the game path,
    // the frame size, the common, template, resource and public folders and, when asked
    // for, the pixel density ("pixes").
    void readLaunchRecord(bool withPixelDensity);

    // Forgets the game manager and sets the state to READY.
    void cleanGameManager();
    // Puts a folder at the front of the resource search paths.
    void updateFilePath(const std::string& folder);
    // Stores the state when it differs from the current one.
    void setCocosState(CocosState state);
    CocosState getCocosState() const { return _cocosState; }

    // The running game module's manager; null when none.
    const std::shared_ptr<GameManager>& getGameManager() const { return _gameManager; }
    // Takes ownership of the game manager that the launch created.
    void setGameManager(std::shared_ptr<GameManager> gameManager);
    // The launch configuration record of this launch; null before it was decoded.
    const SharedValue& getConfigJson() const { return _configJson; }

    const std::optional<std::string>& getMainScript() const { return _mainScript; }
    const std::optional<std::string>& getPath() const { return _path; }
    const engine::Size& getFrameSize() const { return _frameSize; }
    const engine::Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // The scale policy of the design resolution.
    engine::ResolutionPolicy getAutoScale() const { return _autoScale; }
    const std::optional<bool>& getIsLandscape() const { return _isLandscape; }
    const std::optional<double>& getPixes() const { return _pixes; }
    const std::optional<std::string>& getCommonDir() const { return _commonDir; }
    const std::optional<std::string>& getTemplateDir() const { return _templateDir; }
    const std::optional<std::string>& getResourceDir() const { return _resourceDir; }
    const std::optional<std::string>& getPublicDir() const { return _publicDir; }

private:
    CocosManager() = default;

    // A new instance, initialised: what the registry entry holds for one launch.
    static std::shared_ptr<CocosManager> build();
    // The registry entry "core.CocosManager".
    static RegistryEntry<CocosManager> entry_;

    CocosState _cocosState = CocosState::READY;
    std::shared_ptr<GameManager> _gameManager;
    std::optional<std::string> _mainScript;
    std::optional<std::string> _path;
    SharedValue _configJson;
    engine::Size _frameSize;
    engine::Size _designResolutionSize;
    engine::ResolutionPolicy _autoScale = engine::ResolutionPolicy::UNKNOWN;
    std::optional<bool> _isLandscape;
    std::shared_ptr<EventManager> _eventManager;
    std::shared_ptr<LogManager> _logManager;
    std::optional<double> _pixes;
    std::optional<std::string> _commonDir;
    std::optional<std::string> _templateDir;
    std::optional<std::string> _resourceDir;
    std::optional<std::string> _publicDir;
};

}  // namespace playdock
