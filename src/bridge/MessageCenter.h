// The message center: a keyed interface between game modules and the host, as plain
// functions. Inbound, sendMessage runs one of five handlers ("isPaused", "load",
// "network_response", "image_download_callback", "mirel_debug_log") and then re-sends
// every message as the custom event of its key. Outbound, each callNative wrapper builds
// one host command and hands it to the bridge through callCpp; the wrappers that pass a
// result on return what the host's method returned, which only the iOS route has.
//
// The host reaches the handlers in two ways: a host command whose key is a handler key,
// through handleCommand or NCLMessage, runs the handler and raises the key's custom event
// once, as any command does (deliverHostMessage); and the C interface's
// playdock_send_message calls sendMessage directly, giving the handler's value back.
//
// Two JSON flavours of the value module are in use: a wrapper whose record the lenient
// writer cannot write sends an absent parameter; the strict writer, used only by
// callNativeNetRequest, throws Error instead.
#pragma once

#include "engine/Export.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/Value.h"

namespace playdock {

namespace MessageCenter {

// Share channels and share types of callNativeShare.
inline constexpr int CHANNEL_WECHAT_SESSION = 1;
inline constexpr int CHANNEL_WECHAT_TIMELINE = 2;
inline constexpr int SHARE_TYPE_IMAGE = 1;
inline constexpr int SHARE_TYPE_URL = 2;

// ---- JSON flavours (the value module's, under the message center's names) ----

using playdock::isJsonExpressible;
using playdock::readJsonLenient;
using playdock::writeJsonLenient;
using playdock::writeJsonStrict;

// ---- Inbound ----

// Runs the key's handler with the text, then sends the custom event named by the key
// with the text as user data (none when absent). Returns the handler's value; nothing
// when the key has no handler or the handler gives none.
PLAYDOCK_API std::optional<Value> sendMessage(const std::string& key,
                                              std::optional<std::string_view> text = std::nullopt);

// Whether the key is one of the five handler keys.
PLAYDOCK_API bool hasHandler(std::string_view key);

// A host command of any key as handleCommand delivers it: the key's handler, if it has one,
// runs with the parameter (a text as it is, any other value as its JSON text, absent or null
// as absent); then the custom event of the key is sent with the parameter unchanged.
PLAYDOCK_API void deliverHostMessage(const std::string& key, const Value* params);

// Removes every backslash-r pair, then every backslash-n pair of what is left, then
// every remaining backslash: three passes, each over the result of the one before.
PLAYDOCK_API std::string unescapeMessage(std::string_view text);

// The launch configuration text for the record of a "load" message, or nothing when the
// record cannot start a launch. The record's `configJson` (an object, or the JSON text of
// one; absent or null: an empty object) is the base; `mainScript`, `path`, `width` and
// `height` of the record, where present and not null, are written over it, into
// `nativeData` for a two-half record so that they survive the merge. The result must end
// up with a non-empty text `mainScript` and `path`.
PLAYDOCK_API std::optional<std::string> launchConfigFromLoadMessage(const Value& record);

// What the "load" handler starts a launch with: the global `load` of the entry script.
// The handler calls it at the end of the frame in which the message arrived (also while
// the director is paused), as a protected call; without an entry it only warns.
using LaunchEntry = std::function<void(const std::string& configText)>;
// Installs the launch entry (an empty function removes it).
PLAYDOCK_API void setLaunchEntry(LaunchEntry entry);

// ---- Outbound ----

// Sends the command through executeCommand and returns its value; for "log" sends
// nothing and returns "".
PLAYDOCK_API std::optional<Value> callCpp(const std::string& key,
                                          std::optional<std::string_view> text);

// "ready", "loading", "loaded", "cleaning" with "".
PLAYDOCK_API void callNativeReady();
PLAYDOCK_API void callNativeLoading();
PLAYDOCK_API void callNativeLoaded();
PLAYDOCK_API void callNativeCleaning();

// "network_request" with {"method", "url", "body", "key"}, written strictly: throws Error
// when a member cannot be written. The answer arrives as "network_response" and is sent
// on as the custom event named by `key`.
PLAYDOCK_API void callNativeNetRequest(const std::string& method, const std::string& url,
                                       const Value& body, const std::string& key);
PLAYDOCK_API void callNativeRequestGet(const std::string& url, const std::string& key);
PLAYDOCK_API void callNativeRequestPost(const std::string& url, const Value& body,
                                        const std::string& key);
PLAYDOCK_API void callNativeRequestTGet(const std::string& url, const std::string& key);
PLAYDOCK_API void callNativeRequestTPost(const std::string& url, const Value& body,
                                         const std::string& key);

// "image_download": the bare URL on Android, {"url"} elsewhere. The answer arrives as
// "image_download_callback" and is sent on as the custom event named by the URL.
PLAYDOCK_API void callNativeImgDownload(const std::string& url);

// "share" with {"channel", "shareType", "imagePath", "shareUrl", "title", "desc",
// "rotation"}.
PLAYDOCK_API std::optional<Value> callNativeShare(int channel, int shareType,
                                                  const std::string& imagePath,
                                                  const std::string& shareUrl,
                                                  const std::string& title, const std::string& desc,
                                                  int rotation = 0);
// An image share: share type 1, no URL, no description.
PLAYDOCK_API std::optional<Value> callNativeImgShare(int channel, const std::string& imagePath,
                                                     const std::string& title, int rotation = 0);
// A link share: share type 2, no image, rotation 0. Passes no result on.
PLAYDOCK_API void callNativeUrlShare(int channel, const std::string& shareUrl,
                                     const std::string& title, const std::string& desc);

// "show_alert" with {"title", "message", "cancelText", "confirmText"}.
PLAYDOCK_API std::optional<Value> callNativeShowAlert(const std::string& title,
                                                      const std::string& message,
                                                      const std::string& cancelText,
                                                      const std::string& confirmText);

// Host queries and notices with "", each returning the host's value.
PLAYDOCK_API std::optional<Value> callNativeProfile();
PLAYDOCK_API std::optional<Value> callNativeCachePath();
PLAYDOCK_API std::optional<Value> callNativeUserId();
PLAYDOCK_API std::optional<Value> callNativeExitGame();
PLAYDOCK_API std::optional<Value> callNativeCompleteGame();
PLAYDOCK_API std::optional<Value> callNativeGetUserPoint();
PLAYDOCK_API std::optional<Value> callNativeGetUserPointRemainToday();
PLAYDOCK_API std::optional<Value> callNativeGetShowPointRemainToast();
PLAYDOCK_API std::optional<Value> callNativeSetShowPointRemainToast();
PLAYDOCK_API std::optional<Value> callNativeGetDeviceName();

// "add_user_Point" and "set_need_resume" with the caller's text.
PLAYDOCK_API std::optional<Value> callNativeAddUserPoint(std::string_view text);
PLAYDOCK_API std::optional<Value> callNativeSetNeedResume(std::string_view text);

// A game log line: never sent; returns "".
PLAYDOCK_API std::optional<Value> callNativeLog(std::string_view text);

// "ossel" with {"catagory", "page", "type", "osselParameters"}.
PLAYDOCK_API void callNativeOssel(const std::string& category, const std::string& page,
                                  const std::string& type, const Value& body);

}  // namespace MessageCenter
}  // namespace playdock
