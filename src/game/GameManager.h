// The base class of every game module's manager. The launch creates the manager with the
// launch configuration; it listens to the host's events, sets up the screen, creates the
// game's scenes from scene modules ("<_cleanPath>.src.<scene name>") and shows them, and
// on exit tears down everything the game and the framework loaded.
//
// Creation runs in two phases so that a subclass's hooks are the ones that run: the
// constructor holds the configuration, then init() registers the host events, asks for
// the memory figures and calls onCreate(). Build managers through create<T>() (or hand
// classOf<T>() to the module registry), never with a bare constructor.
//
// The module manager owns the running manager until clean() releases it; scenes point
// back at it weakly, and every listener it registers holds it weakly too.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "engine/GLView.h"
#include "engine/Geometry.h"
#include "util/Value.h"

namespace playdock {

class BaseScene;
class GameManager;

// The kind of game.
enum class GMType {
    INVALID = 0,
    PLAYGROUND = 1,
};

// The manager's state, which its scenes drive (the numbers of the scene states).
enum class GMState {
    INVALID = 0,
    SCENELOADING = 1,
    SCENELOADED = 2,
    SCENECLEANING = 3,
};

// What a game manager module holds: the class, called with the launch configuration.
using GameManagerClass = std::function<std::shared_ptr<GameManager>(const SharedValue&)>;

class PLAYDOCK_API GameManager : public std::enable_shared_from_this<GameManager> {
public:
    // A manager of class T, created with the launch configuration and initialised.
    template <class T, class... Args>
    static std::shared_ptr<T> create(const SharedValue& configJson, Args&&... args) {
        auto manager = std::make_shared<T>(configJson, std::forward<Args>(args)...);
        manager->init();
        return manager;
    }
    // The class value of T for a game manager module.
    template <class T>
    static GameManagerClass classOf() {
        return [](const SharedValue& configJson) -> std::shared_ptr<GameManager> {
            return create<T>(configJson);
        };
    }

    // The first creation phase: holds the configuration and reads the frame size from it.
    explicit GameManager(SharedValue configJson);
    // Removes the listeners that clean() did not remove.
    virtual ~GameManager();
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;

    // The second creation phase: onRegisterEvent, getMemoryInfo, onCreate.
    void init();

    // Adds a custom-event listener bound to this manager and keeps its handle. The callback's
    // user data is valid only during the call; copy the value to keep it.
    void registerEvent(const std::string& name, std::function<void(const Value*)> callback);
    // Removes every listener this manager registered.
    void removeListener();
    // Registers the eight host events.
    virtual void onRegisterEvent();

    // Host event hooks; empty in the base.
    virtual void appEnterBack(const Value* userData);
    virtual void appEnterFore(const Value* userData);
    virtual void exitCocos(const Value* userData);
    // Pauses all sound, then the director.
    virtual void cocosPause();
    // Resumes the director, then all sound.
    virtual void cocosResume(const Value* userData);
    // Answers "frame_rate" with the director's frame rate as text.
    virtual void getFrameRate(const Value* userData);
    // Answers "frame_dt" with the last frame's duration in seconds as text.
    virtual void getFrameDeltaTime(const Value* userData);
    // Sends "memory_info" with {"callbackKey": "memory_info_callback"}.
    virtual void getMemoryInfo();
    // Turns the host's memory figures (JSON text, or a record) into the telemetry event
    // "monitor_memory_info" with the cached-texture report.
    virtual void onMemoryInfoCallback(const Value* userData);
    // Shows or hides the current scene's AI entry from a {"when"} record.
    virtual void onSceneTransitionCallback(const Value* userData);

    // Reports the question records (a list or a record; anything else counts as an empty
    // list) to the host as "report_request" with "videoId" and "cocosId" of the log
    // parameters, prepares a fresh reward layer on the current scene and opens the answer
    // window for 2 s. Nothing happens below app version 2.4.
    virtual void sendReport(const Value* records = nullptr);
    // The host's answer to a report (JSON text or a record with "cocosId", "rewardGoldNum"
    // and "totalGoldNum"): the first answer while the window is open closes it and, when
    // its "cocosId" equals the launch's (type included), has the current scene play the
    // coin reward.
    virtual void onReportCallback(const Value* userData);

    // Hook: sets up the screen and shows the first scene ("helloScene" of "HelloWorld").
    virtual void onCreate();
    // createView, then showScene; returns the scene.
    virtual std::shared_ptr<BaseScene> createAndShowScene(const std::string& sceneName);
    // Loads the scene module "<_cleanPath>.src.<sceneName>" and creates the scene. Throws
    // Error "GameManager:createView() - not found view \"<sceneName>\"" when the module is
    // missing, fails to load or holds no scene class.
    virtual std::shared_ptr<BaseScene> createView(const std::string& sceneName);
    // Makes the scene the running scene (replacing the running one at once, no transition).
    virtual void showScene(const std::shared_ptr<BaseScene>& scene);
    // clean, then tells the host how the game ended ("exit_game").
    virtual void exitGame();
    // Stores the state a scene forwards.
    virtual void updateGameManagerState(GMState state);
    // Stores the design size; sets the view's frame size (not on Android and desktop) and
    // its design resolution with the policy.
    virtual void setScreen(const engine::Size& frameSize, const engine::Size& designSize,
                           engine::ResolutionPolicy policy);
    // Tears the game down: listeners, scene, modules, caches, sound, then releases itself
    // from the module manager.
    virtual void clean();
    // Drops every preloaded loader, then every loaded module, whose name contains the text
    // pattern (see TextPattern.h).
    virtual void removeRequiredByName(const std::string& pattern);

    const SharedValue& getConfigJson() const { return _configJson; }
    double getWidth() const { return _width; }
    double getHeight() const { return _height; }
    // The scene last shown; null when none or gone.
    std::shared_ptr<BaseScene> getCurScene() const { return _curScene.lock(); }
    GMType getGMType() const { return _gmType; }
    GMState getGMState() const { return _gmState; }
    int getExitType() const { return _exitType; }
    bool getIsShowCompleted() const { return _isShowCompleted; }
    const std::string& getCleanPath() const { return _cleanPath; }
    const std::string& getPath() const { return _path; }
    const engine::Size& getDesignResolutionSize() const { return designResolutionSize; }
    std::size_t getListenerCount() const { return _listenerList.size(); }
    // True while the answer window of the latest report is open.
    bool isReportWindowOpen() const { return _isValidReport; }

protected:
    SharedValue _configJson;
    double _width = 0;
    double _height = 0;
    std::weak_ptr<BaseScene> _curScene;
    std::vector<EventManager::Listener> _listenerList;
    GMType _gmType = GMType::INVALID;
    GMState _gmState = GMState::INVALID;
    int _exitType = 0;
    bool _isShowCompleted = false;
    bool _isValidReport = false;
    std::string _cleanPath;
    std::string _path;
    engine::Size designResolutionSize;

private:
    // Registers a host event whose handler is a member of this manager.
    void registerHostEvent(const std::string& name, void (GameManager::*handler)(const Value*));
    // Registers the "report_response" listener unless it is registered already.
    void registerReportListener();
    // Opens the answer window with a fresh deadline, replacing an earlier report's timer.
    void openReportWindow();
    // Closes the answer window and cancels its timer.
    void closeReportWindow();

    EventManager::Listener _reportListener;
};

}  // namespace playdock
