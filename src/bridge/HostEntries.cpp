// The host's inbound entries: handleCommand and its replaceable handler, and the NCL
// entries that the host calls on background, foreground, exit and messages. The bridge
// keeps one binding, written each time the module "core.NativeInterFace" loads: the current
// handleCommand and the event manager that the NCL entries send through.
#include "bridge/NativeInterFace.h"

#include <memory>
#include <utility>

#include "bridge/MessageCenter.h"
#include "bridge/internal/BridgeModules.h"
#include "core/internal/CoreModules.h"

namespace playdock {

namespace {

// The source of the event manager, handed over where the modules are wired.
constinit EventManagerSource eventManagerSource = nullptr;

// The event manager of the current launch; null before the bridge was wired.
std::shared_ptr<EventManager> currentEventManager() {
    return eventManagerSource != nullptr ? eventManagerSource() : nullptr;
}

// The plain handleCommand: prints the command and re-sends it as a custom event; a
// command of one of the message center's handler keys runs its handler first.
void plainHandleCommand(const std::string& key, const Value* params) {
    if (key != "rtc_phonemes") {
        ccprint("native -> lua command: %s, params: %s", key, params);
    }
    if (MessageCenter::hasHandler(key)) {
        MessageCenter::deliverHostMessage(key, params);
        return;
    }
    if (const std::shared_ptr<EventManager> eventManager = currentEventManager()) {
        eventManager->sendEvent(key, params);
    }
}

// What the module's last loading bound the global functions to.
struct Binding {
    // Shared so that a handler replaced while it runs stays alive until it returns.
    std::shared_ptr<const CommandHandler> handleCommand =
        std::make_shared<const CommandHandler>(plainHandleCommand);
    std::shared_ptr<EventManager> eventManager;
};

// The one binding of the bridge's global functions.
Binding& binding() {
    static Binding current;
    return current;
}

// The event manager that the bridge took when it was loaded (loading it first if never).
std::shared_ptr<EventManager> boundEventManager() {
    if (!binding().eventManager) {
        requireModule(kNativeInterFaceModule);
    }
    return binding().eventManager;
}

// The loader of "core.NativeInterFace": loads GlobalConfig and MessageCenter, then binds
// the plain handleCommand and the event manager of the current launch.
engine::ModuleValue loadNativeInterFaceModule(const std::string&) {
    requireModule(kGlobalConfigModule);
    requireModule(kMessageCenterModule);
    Binding& current = binding();
    current.handleCommand = std::make_shared<const CommandHandler>(plainHandleCommand);
    current.eventManager = currentEventManager();
    return true;
}

}  // namespace

void registerBridgeModules(EventManagerSource eventManagers) {
    eventManagerSource = eventManagers;
    addFrameworkModule(kMessageCenterModule,
                       [](const std::string&) { return engine::ModuleValue(true); });
    addFrameworkModule(kNativeInterFaceModule, loadNativeInterFaceModule);
    installFrameworkSearcher();
}

void handleCommand(const std::string& key, const Value* params) {
    const std::shared_ptr<const CommandHandler> handler = binding().handleCommand;
    (*handler)(key, params);
}

void setHandleCommand(CommandHandler handler) {
    binding().handleCommand = std::make_shared<const CommandHandler>(std::move(handler));
}

const CommandHandler& getHandleCommand() {
    return *binding().handleCommand;
}

void NCLEnterBackground() {
    boundEventManager()->sendEvent("event_come_to_background");
}

void NCLEnterForeground() {
    boundEventManager()->sendEvent("event_come_to_foreground");
}

void NCLExitCocos() {
    ccprint("NCLExitCocos----");
    boundEventManager()->sendEvent("exit_cocos");
}

void NCLMessage(std::string_view text) {
    const Value message = readJsonOrDiscarded(text);
    const Value* key = member(message, "keyStr");
    if (key == nullptr || key->is_null()) {
        ccprint("NCLMessage keyStr is nil");
        return;
    }
    handleCommand(textOf(*key), member(message, "dataStr"));
}

void unbindNativeInterFace() {
    binding() = Binding();
}

}  // namespace playdock
