// The host's inbound entries: handleCommand with its command interceptors and its
// replaceable handler, and the NCL entries that the host calls on background, foreground,
// exit and messages. The bridge keeps one binding, written each time the module
// "core.NativeInterFace" loads: no interceptors, the plain handleCommand and the event
// manager that the NCL entries send through.
#include "bridge/NativeInterFace.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/internal/ScratchText.h"
#include "bridge/MessageCenter.h"
#include "bridge/internal/BridgeModules.h"
#include "bridge/internal/CommandInterceptors.h"
#include "core/CocosManager.h"
#include "core/internal/CoreModules.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"

namespace playdock {

namespace {

// The source of the event manager, handed over where the modules are wired.
constinit EventManagerSource eventManagerSource = nullptr;

// The event manager of the current launch; null before the bridge was wired.
EventManager* currentEventManager() {
    return eventManagerSource != nullptr ? eventManagerSource().get() : nullptr;
}

// Prints "native -> lua command: <key>, params: <text of the parameter>", written straight
// into a kept buffer.
void printCommand(const std::string& key, const Value* params) {
    if (detail::consoleSilenced()) {
        return;
    }
    ScratchText line;
    line->append("native -> lua command: ").append(key).append(", params: ");
    appendTextOf(params, *line);
    detail::printText(*line);
}

// The frequent command that is never printed.
constexpr std::string_view kPhonemes = "rtc_phonemes";

// Whether the key is "rtc_phonemes".
bool isPhonemes(const std::string& key) {
    return key.size() == kPhonemes.size() &&
           std::memcmp(key.data(), kPhonemes.data(), kPhonemes.size()) == 0;
}

// Whether sending "rtc_phonemes" would come to nothing: no dispatcher has a list of the
// name, and the director and the launch's manager, which the send would otherwise build,
// exist already.
bool phonemesUnheard() {
    return !engine::EventDispatcher::anyMayHaveCustomList(kPhonemes) &&
           engine::Director::getInstanceIfCreated() != nullptr && CocosManager::isBuilt();
}

// Sends the command as the custom event of its key through the launch's event manager.
void sendToListeners(const std::string& key, const Value* params) {
    if (EventManager* eventManager = currentEventManager()) {
        eventManager->sendEvent(key, params);
    }
}

// The plain handleCommand: prints the command and re-sends it as a custom event; a
// command of one of the message center's handler keys runs its handler first.
// "rtc_phonemes", no handler key, is not printed and often has no listener.
void plainHandleCommand(const std::string& key, const Value* params) {
    if (isPhonemes(key)) {
        if (!phonemesUnheard()) {
            sendToListeners(key, params);
        }
        return;
    }
    printCommand(key, params);
    if (MessageCenter::hasHandler(key)) {
        MessageCenter::deliverHostMessage(key, params);
        return;
    }
    sendToListeners(key, params);
}

// Whether the bound handleCommand is the plain one; kept beside the binding so that a
// command's first check reaches it without the binding's guard.
constinit bool plainBound = true;

// One command interceptor of the list.
struct Interceptor {
    InterceptorId id;
    CommandInterceptor intercept;
};

// What the module's last loading bound the global functions to. A handler replaced while
// a command runs is kept until the outermost command returns, so it never ends under the
// call that runs it.
struct Binding {
    std::unique_ptr<const CommandHandler> handleCommand =
        std::make_unique<const CommandHandler>(plainHandleCommand);
    std::vector<std::unique_ptr<const CommandHandler>> replaced;
    int running = 0;
    std::shared_ptr<EventManager> eventManager;
    // The command interceptors in their order; a command runs on the list it started with,
    // so a change made while it runs takes effect at the next command. Null when empty.
    std::shared_ptr<const std::vector<Interceptor>> interceptors;
    InterceptorId lastInterceptorId = 0;
};

// The one binding of the bridge's global functions.
Binding& binding() {
    static Binding current;
    return current;
}

// Makes the handler current; the one it replaces is kept while a command runs.
void bindHandler(std::unique_ptr<const CommandHandler> handler, bool plain) {
    Binding& current = binding();
    if (current.running > 0) {
        current.replaced.push_back(std::move(current.handleCommand));
    }
    current.handleCommand = std::move(handler);
    plainBound = plain;
}

// Counts one running command; the last one to return lets the replaced handlers go.
class RunningCommand {
public:
    explicit RunningCommand(Binding& current) : current_(current) { ++current_.running; }
    ~RunningCommand() {
        if (--current_.running == 0 && !current_.replaced.empty()) {
            const std::vector<std::unique_ptr<const CommandHandler>> done =
                std::move(current_.replaced);
        }
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

private:
    Binding& current_;
};

// Runs the bound handleCommand, counted as a running command.
[[gnu::noinline]] void runBoundHandler(const std::string& key, const Value* params) {
    Binding& current = binding();
    const CommandHandler& handler = *current.handleCommand;
    const RunningCommand running(current);
    handler(key, params);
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
    bindHandler(std::make_unique<const CommandHandler>(plainHandleCommand), true);
    binding().interceptors.reset();
    binding().eventManager = eventManagerSource != nullptr ? eventManagerSource() : nullptr;
    return true;
}

// Hands a command to the interceptors in their order; true when one of them took it.
bool intercepted(const std::string& key, const Value* params) {
    const std::shared_ptr<const std::vector<Interceptor>> interceptors = binding().interceptors;
    for (const Interceptor& interceptor : *interceptors) {
        if (interceptor.intercept(key, params)) {
            return true;
        }
    }
    return false;
}

}  // namespace

InterceptorId addCommandInterceptor(CommandInterceptor interceptor) {
    if (!interceptor) {
        return 0;
    }
    Binding& current = binding();
    auto list = current.interceptors
                    ? std::make_shared<std::vector<Interceptor>>(*current.interceptors)
                    : std::make_shared<std::vector<Interceptor>>();
    const InterceptorId id = ++current.lastInterceptorId;
    list->push_back({id, std::move(interceptor)});
    current.interceptors = std::move(list);
    return id;
}

void removeCommandInterceptor(InterceptorId id) {
    Binding& current = binding();
    if (!current.interceptors) {
        return;
    }
    auto list = std::make_shared<std::vector<Interceptor>>(*current.interceptors);
    std::erase_if(*list, [id](const Interceptor& interceptor) { return interceptor.id == id; });
    if (list->empty()) {
        current.interceptors.reset();
    } else {
        current.interceptors = std::move(list);
    }
}

void registerBridgeModules(EventManagerSource eventManagers) {
    eventManagerSource = eventManagers;
    installCoreHostSide();
    addFrameworkModule(kMessageCenterModule,
                       [](const std::string&) { return engine::ModuleValue(true); });
    addFrameworkModule(kNativeInterFaceModule, loadNativeInterFaceModule);
    installFrameworkSearcher();
}

void handleCommand(const std::string& key, const Value* params) {
    if (binding().interceptors && intercepted(key, params)) {
        return;
    }
    if (plainBound && isPhonemes(key) && phonemesUnheard()) {
        return;
    }
    runBoundHandler(key, params);
}

void setHandleCommand(CommandHandler handler) {
    bindHandler(std::make_unique<const CommandHandler>(std::move(handler)), false);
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
    plainBound = true;
}

}  // namespace playdock
