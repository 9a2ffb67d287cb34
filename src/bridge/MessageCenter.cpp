// The message center's handlers and wrappers. A "load" message starts its launch at the
// end of the current frame rather than inside sendMessage: the launch's clean step
// destroys the running game manager and scene, which are the usual callers, and they must
// not be destroyed while their own code is still on the stack.
#include "bridge/MessageCenter.h"

#include <cmath>
#include <memory>
#include <utility>

#include "base/Error.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "core/CocosManager.h"
#include "core/CrashHandler.h"
#include "core/internal/LaunchConfig.h"
#include "engine/Director.h"

namespace playdock {

namespace MessageCenter {

namespace {

// The launch entry that setLaunchEntry installed.
LaunchEntry& launchEntry() {
    static LaunchEntry entry;
    return entry;
}

// Warns in the remote log that a message could not be used, with its text.
void warnUnusable(const std::string& key, std::optional<std::string_view> text,
                  const std::string& reason) {
    cclogWarn("MessageCenter " + key + ": " + reason,
              Value{{"command", key}, {"text", text ? std::string(*text) : std::string()}});
}

// The decoded record of an answer: the unescaped text read leniently, when it is an object.
std::optional<Value> answerRecord(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    std::optional<Value> record = readJsonLenient(unescapeMessage(*text));
    if (!record || !record->is_object()) {
        return std::nullopt;
    }
    return record;
}

// Sends the decoded answer as the custom event named by its member `nameKey`; warns and
// sends nothing when the text does not decode or the member is no non-empty text.
void forwardAnswer(const std::string& key, std::optional<std::string_view> text,
                   const char* nameKey) {
    const std::optional<Value> record = answerRecord(text);
    if (!record) {
        warnUnusable(key, text, "the text is no JSON object");
        return;
    }
    const Value* name = member(*record, nameKey);
    if (name == nullptr || !name->is_string() || name->get_ref<const std::string&>().empty()) {
        warnUnusable(key, text, std::string("no text member \"") + nameKey + "\"");
        return;
    }
    CocosManager::getInstance()->getEventManager()->sendEvent(name->get<std::string>(), &*record);
}

// Runs the launch entry with the configuration; an error it lets out goes to the crash
// handler.
void runLaunch(const std::string& configText) {
    const LaunchEntry entry = launchEntry();
    if (!entry) {
        cclogWarn("MessageCenter load: no launch entry is installed");
        return;
    }
    protectedCall([&] { entry(configText); });
}

// Starts the launch at the end of the current frame.
void launchAtFrameEnd(std::string configText) {
    engine::Director::getInstance()->addFrameCallbackOnce(
        [configText = std::move(configText)](float) { runLaunch(configText); });
}

// "isPaused": "true" or "false", the director's pause state as text.
std::optional<Value> onIsPaused(std::optional<std::string_view>) {
    return Value(engine::Director::getInstance()->isPaused() ? "true" : "false");
}

// "load": maps the record onto a launch configuration and starts the launch.
std::optional<Value> onLoad(std::optional<std::string_view> text) {
    const std::optional<Value> record = text ? readJsonLenient(*text) : std::nullopt;
    if (!record || !record->is_object()) {
        warnUnusable("load", text, "the text is no JSON object");
        return std::nullopt;
    }
    std::optional<std::string> configText = launchConfigFromLoadMessage(*record);
    if (!configText) {
        warnUnusable("load", text, "no launch configuration with mainScript and path");
        return std::nullopt;
    }
    launchAtFrameEnd(std::move(*configText));
    return std::nullopt;
}

// "network_response": the answer goes to the listeners of its request key.
std::optional<Value> onNetworkResponse(std::optional<std::string_view> text) {
    forwardAnswer("network_response", text, "key");
    return std::nullopt;
}

// "image_download_callback": the answer goes to the listeners of its image URL.
std::optional<Value> onImageDownloadCallback(std::optional<std::string_view> text) {
    forwardAnswer("image_download_callback", text, "imageUrl");
    return std::nullopt;
}

// "mirel_debug_log": a debug line to the host and into the log store.
std::optional<Value> onMirelDebugLog(std::optional<std::string_view> text) {
    const std::string line(text.value_or(""));
    callCpp("cocos_log_info", "cocos_traceback_" + line);
    CocosManager::getInstance()->getLogManager()->setInfo(line);
    return std::nullopt;
}

using Handler = std::optional<Value> (*)(std::optional<std::string_view>);

// The handler of a key; nullptr for a key without one.
Handler handlerFor(std::string_view key) {
    static const std::pair<std::string_view, Handler> handlers[] = {
        {"isPaused", onIsPaused},
        {"load", onLoad},
        {"network_response", onNetworkResponse},
        {"image_download_callback", onImageDownloadCallback},
        {"mirel_debug_log", onMirelDebugLog},
    };
    for (const auto& [name, handler] : handlers) {
        if (name == key) {
            return handler;
        }
    }
    return nullptr;
}

// The member of the launch configuration that wins the merge for the record's fields:
// `nativeData` of a two-half record, else the top level.
Value& mergeWinner(Value& config) {
    const Value* half = member(config, "config");
    Value* nativeData = config.contains("nativeData") ? &config["nativeData"] : nullptr;
    if (half != nullptr && half->is_object() && nativeData != nullptr && nativeData->is_object()) {
        return *nativeData;
    }
    return config;
}

// The base of the launch configuration: `configJson` as an object, or nothing.
std::optional<Value> configBase(const Value& record) {
    const Value* configJson = member(record, "configJson");
    if (configJson == nullptr || configJson->is_null()) {
        return Value::object();
    }
    if (configJson->is_object()) {
        return *configJson;
    }
    if (configJson->is_string()) {
        std::optional<Value> decoded = readJsonLenient(configJson->get_ref<const std::string&>());
        if (decoded && decoded->is_object()) {
            return decoded;
        }
    }
    return std::nullopt;
}

// True when a member of the merged configuration is a non-empty text.
bool hasText(const Value& merged, std::string_view name) {
    const Value* value = member(merged, name);
    return value != nullptr && value->is_string() && !value->get_ref<const std::string&>().empty();
}

// The text without any backslash-letter pair of that letter, in one left-to-right pass.
std::string withoutPair(std::string_view text, char letter) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '\\' && index + 1 < text.size() && text[index + 1] == letter) {
            ++index;
        } else {
            out.push_back(text[index]);
        }
    }
    return out;
}

// Sends a record through callCpp, written leniently: absent when it cannot be written.
std::optional<Value> callWithRecord(const std::string& key, const Value& record) {
    const std::optional<std::string> text = writeJsonLenient(record);
    return callCpp(key, text ? std::optional<std::string_view>(*text) : std::nullopt);
}

}  // namespace

bool hasHandler(std::string_view key) {
    return handlerFor(key) != nullptr;
}

void deliverHostMessage(const std::string& key, const Value* params) {
    if (const Handler handler = handlerFor(key)) {
        if (params == nullptr || params->is_null()) {
            handler(std::nullopt);
        } else if (params->is_string()) {
            handler(params->get_ref<const std::string&>());
        } else {
            handler(writeJson(*params));
        }
    }
    CocosManager::current().getEventManager()->sendEvent(key, params);
}

std::optional<Value> sendMessage(const std::string& key, std::optional<std::string_view> text) {
    std::optional<Value> result;
    if (const Handler handler = handlerFor(key)) {
        result = handler(text);
    }
    const std::optional<Value> userData =
        text ? std::optional<Value>(std::string(*text)) : std::nullopt;
    CocosManager::getInstance()->getEventManager()->sendEvent(key, userData ? &*userData : nullptr);
    return result;
}

std::string unescapeMessage(std::string_view text) {
    const std::string withoutReturns = withoutPair(text, 'r');
    std::string result = withoutPair(withoutReturns, 'n');
    std::erase(result, '\\');
    return result;
}

std::optional<std::string> launchConfigFromLoadMessage(const Value& record) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    std::optional<Value> config = configBase(record);
    if (!config) {
        return std::nullopt;
    }
    Value& target = mergeWinner(*config);
    for (const char* name : {"mainScript", "path", "width", "height"}) {
        const Value* value = member(record, name);
        if (value != nullptr && !value->is_null()) {
            target[name] = *value;
        }
    }
    Value merged = *config;
    mergeLaunchConfig(merged);
    if (!hasText(merged, "mainScript") || !hasText(merged, "path")) {
        return std::nullopt;
    }
    return writeJsonLenient(*config);
}

void setLaunchEntry(LaunchEntry entry) {
    launchEntry() = std::move(entry);
}

std::optional<Value> callCpp(const std::string& key, std::optional<std::string_view> text) {
    if (key == "log") {
        return Value("");
    }
    return executeCommand(key, text);
}

void callNativeReady() {
    callCpp("ready", "");
}

void callNativeLoading() {
    callCpp("loading", "");
}

void callNativeLoaded() {
    callCpp("loaded", "");
}

void callNativeCleaning() {
    callCpp("cleaning", "");
}

void callNativeNetRequest(const std::string& method, const std::string& url, const Value& body,
                          const std::string& key) {
    const Value record = {{"method", method}, {"url", url}, {"body", body}, {"key", key}};
    callCpp("network_request", writeJsonStrict(record));
}

void callNativeRequestGet(const std::string& url, const std::string& key) {
    callNativeNetRequest("GET", url, "", key);
}

void callNativeRequestPost(const std::string& url, const Value& body, const std::string& key) {
    callNativeNetRequest("POST", url, body, key);
}

void callNativeRequestTGet(const std::string& url, const std::string& key) {
    callNativeNetRequest("TGET", url, "", key);
}

void callNativeRequestTPost(const std::string& url, const Value& body, const std::string& key) {
    callNativeNetRequest("TPOST", url, body, key);
}

void callNativeImgDownload(const std::string& url) {
    if (bridge::platformTraits().bareImageDownload) {
        callCpp("image_download", url);
        return;
    }
    callWithRecord("image_download", {{"url", url}});
}

std::optional<Value> callNativeShare(int channel, int shareType, const std::string& imagePath,
                                     const std::string& shareUrl, const std::string& title,
                                     const std::string& desc, int rotation) {
    const Value record = {{"channel", channel},     {"shareType", shareType},
                          {"imagePath", imagePath}, {"shareUrl", shareUrl},
                          {"title", title},         {"desc", desc},
                          {"rotation", rotation}};
    return callWithRecord("share", record);
}

std::optional<Value> callNativeImgShare(int channel, const std::string& imagePath,
                                        const std::string& title, int rotation) {
    return callNativeShare(channel, SHARE_TYPE_IMAGE, imagePath, "", title, "", rotation);
}

void callNativeUrlShare(int channel, const std::string& shareUrl, const std::string& title,
                        const std::string& desc) {
    callNativeShare(channel, SHARE_TYPE_URL, "", shareUrl, title, desc, 0);
}

std::optional<Value> callNativeShowAlert(const std::string& title, const std::string& message,
                                         const std::string& cancelText,
                                         const std::string& confirmText) {
    const Value record = {{"title", title},
                          {"message", message},
                          {"cancelText", cancelText},
                          {"confirmText", confirmText}};
    return callWithRecord("show_alert", record);
}

std::optional<Value> callNativeProfile() {
    return callCpp("profile", "");
}

std::optional<Value> callNativeCachePath() {
    return callCpp("cache_path", "");
}

std::optional<Value> callNativeUserId() {
    return callCpp("user_id", "");
}

std::optional<Value> callNativeExitGame() {
    return callCpp("exit_game", "");
}

std::optional<Value> callNativeCompleteGame() {
    return callCpp("complete_game", "");
}

std::optional<Value> callNativeGetUserPoint() {
    return callCpp("get_user_point", "");
}

std::optional<Value> callNativeGetUserPointRemainToday() {
    return callCpp("get_user_point_remain_today", "");
}

std::optional<Value> callNativeGetShowPointRemainToast() {
    return callCpp("get_show_point_remain_toast", "");
}

std::optional<Value> callNativeSetShowPointRemainToast() {
    return callCpp("set_show_point_remain_toast", "");
}

std::optional<Value> callNativeGetDeviceName() {
    return callCpp("get_device_name", "");
}

std::optional<Value> callNativeAddUserPoint(std::string_view text) {
    return callCpp("add_user_Point", text);
}

std::optional<Value> callNativeSetNeedResume(std::string_view text) {
    return callCpp("set_need_resume", text);
}

std::optional<Value> callNativeLog(std::string_view text) {
    return callCpp("log", text);
}

void callNativeOssel(const std::string& category, const std::string& page, const std::string& type,
                     const Value& body) {
    const Value record = {
        {"catagory", category}, {"page", page}, {"type", type}, {"osselParameters", body}};
    callWithRecord("ossel", record);
}

}  // namespace MessageCenter
}  // namespace playdock
