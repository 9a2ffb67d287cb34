// The table of target platforms (each one's route and traits), and the pieces the routes
// share.
#include "bridge/internal/HostRoute.h"

#include <iterator>
#include <utility>

#include "base/internal/ScratchText.h"
#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace playdock::bridge {

namespace {

// One target platform: its route and its traits.
struct PlatformRow {
    engine::TargetPlatform platform;
    // A function, not a reference, so building the table calls no route getter: each route is a
    // function-local static, made when its getter first runs.
    const HostRoute& (*route)();
    PlatformTraits traits;
};

// The traits of the platforms that take the Objective-C route.
constexpr PlatformTraits kIOSTraits{.summaryName = "ios"};

// The platforms; any other takes the last row's route and traits and its number as name.
const PlatformRow kPlatforms[] = {
    {engine::TargetPlatform::Desktop,
     desktopRoute,
     {.summaryName = "mac",
      .typedMessageCodec = false,
      .setsViewFrameSize = false,
      .debugLaunch = true}},
    {engine::TargetPlatform::Android,
     androidRoute,
     {.summaryName = "android",
      .launchRestartsEntryScript = true,
      .readsPixelDensity = true,
      .backPicture = true,
      .setsViewFrameSize = false,
      .audioSessionCategory = false,
      .bareImageDownload = true}},
    {engine::TargetPlatform::IPhone, iosRoute, kIOSTraits},
    {engine::TargetPlatform::IPad, iosRoute, kIOSTraits},
    {engine::TargetPlatform::Other, iosRoute, {.summaryName = nullptr}},
};

// The row of the current target platform.
const PlatformRow& currentPlatform() {
    const engine::TargetPlatform platform = engine::Platform::getTargetPlatform();
    // The first matching row wins, so a second row for the same platform would never be reached.
    for (const PlatformRow& row : kPlatforms) {
        if (row.platform == platform) {
            return row;
        }
    }
    // The fallback is found by position, not by the value Other, so a row added after Other would
    // become the route of every unlisted platform.
    return kPlatforms[std::size(kPlatforms) - 1];
}

}  // namespace

const HostRoute& hostRoute() {
    // The platform is looked up again on each call and nothing is cached here; the reference stays
    // valid because the routes are statics.
    return currentPlatform().route();
}

const PlatformTraits& platformTraits() {
    return currentPlatform().traits;
}

std::string summaryPlatformName() {
    const char* name = currentPlatform().traits.summaryName;
    return name != nullptr ? name
                           : std::to_string(engine::Platform::getPlatformNumber(
                                 engine::Platform::getTargetPlatform()));
}

Value commandDictionary(const std::string& key, std::optional<std::string_view> params) {
    Value dictionary = {{"cmd", key}};
    // Absent and empty differ: no parameter leaves "params" out, while an empty text is kept as
    // "params":"".
    if (params) {
        dictionary["params"] = *params;
    }
    return dictionary;
}

// Appends the JSON text directly, without building a Value, and keeps what `out` already holds,
// such as the call name and tab of a console line. Key "clog" with params "hi" adds
// {"cmd":"clog","params":"hi"}.
void appendCommandDictionary(std::string& out, std::string_view key,
                             std::optional<std::string_view> params) {
    out += "{\"cmd\":";
    appendJsonString(key, out);
    if (params) {
        out += ",\"params\":";
        appendJsonString(*params, out);
    }
    out += '}';
}

void appendCommandDictionary(std::string& out, std::string_view key, RecordWriter record) {
    out += "{\"cmd\":";
    appendJsonString(key, out);
    // The quotes around the record are written by hand because the sink, opened in its escaping
    // mode, adds only the string's contents. A record {"a":1} thus ends up as
    // "params":"{\"a\":1}", a string and not a nested object.
    out += ",\"params\":\"";
    JsonSink sink{out, true};
    record(sink);
    out += "\"}";
}

// The default for a route that doesn't override it, such as the iOS one: the record is rendered
// into a lent buffer and sent as an ordinary parameter. `execute` gets a view of that buffer,
// which goes back only after the call returns. Its answer is dropped.
void HostRoute::executeRecord(const std::string& key, RecordWriter record) const {
    ScratchText text;
    JsonSink sink{*text};
    record(sink);
    execute(key, *text);
}

std::optional<Value> returnedAnswer(const std::string& key, bool ok, std::optional<Value> value) {
    // Points into `value`, so both prints must come before `value` is returned. On failure the
    // value is still printed, but the caller gets nullopt.
    const Value* shown = value ? &*value : nullptr;
    if (!ok) {
        ccprint("lua -> native failed: cmd = %s, ret = %s", key, shown);
        return std::nullopt;
    }
    ccprint("lua -> native success: cmd = %s, ret = %s", key, shown);
    return value;
}

void endCocosView() {
    engine::ObjCBridge::callStaticMethod("CocosView", "end", Value::object());
}

// The message is flattened with `textOf`, so the reporter receives text even when the message is a
// structured Value.
void reportToCocosReporter(std::string_view stack, const Value& message) {
    engine::ObjCBridge::callStaticMethod("CocosReporter", "reportException",
                                         {{"stack", stack}, {"message", textOf(message)}});
}

}  // namespace playdock::bridge
