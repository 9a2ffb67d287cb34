// The framework's game-facing API as Lua globals, under the framework's own names: the
// bridge commands, the log channels, telemetry and the crash handler; the settings tables
// `config` and `GlobalConfig` and the launch globals (read live, read-only for scripts: a
// downloaded game must not redirect the host interface); the event manager; the message
// center; typed messages; the sound facade; and the utilities.
//
// Listeners a script registers through the event manager, and sounds' completion callbacks,
// belong to the state: closing it removes them.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "audio/SoundManager.h"
#include "bridge/MessageCenter.h"
#include "bridge/NativeInterFace.h"
#include "core/CocosManager.h"
#include "core/CrashHandler.h"
#include "core/EventManager.h"
#include "core/GlobalConfig.h"
#include "core/config.h"
#include "engine/Layer.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"
#include "proto/ProtoCodec.h"
#include "proto/ProtoManager.h"
#include "script/internal/ScriptBindings.h"
#include "script/internal/ScriptModules.h"
#include "script/internal/ScriptState.h"
#include "util/Utils.h"

namespace playdock {

namespace {

// The text of the arguments from `first` on: one value as its text, several as
// string.format(...) makes them.
std::string formattedText(lua_State* lua, int first) {
    const int count = lua_gettop(lua) - first + 1;
    if (count <= 1) {
        std::size_t length = 0;
        const char* text = count == 1 ? luaL_tolstring(lua, first, &length) : "";
        std::string line(text, length);
        if (count == 1) {
            lua_pop(lua, 1);
        }
        return line;
    }
    lua_getglobal(lua, "string");
    lua_getfield(lua, -1, "format");
    lua_remove(lua, -2);
    for (int index = first; index < first + count; ++index) {
        lua_pushvalue(lua, index);
    }
    lua_call(lua, count, 1);
    std::string line = checkText(lua, -1);
    lua_pop(lua, 1);
    return line;
}

// The value argument at the index; null for absent.
Value valueAt(lua_State* lua, int index) {
    return lua_isnoneornil(lua, index) ? Value() : toValue(lua, index);
}

// The optional text argument at the index.
std::optional<std::string> optText(lua_State* lua, int index) {
    if (lua_isnoneornil(lua, index)) {
        return std::nullopt;
    }
    return checkText(lua, index);
}

// Pushes an optional result value.
int pushResult(lua_State* lua, const std::optional<Value>& result) {
    if (result) {
        pushValue(lua, *result);
    } else {
        lua_pushnil(lua);
    }
    return 1;
}

// ---- Console, logs, telemetry, crash handler ----

// ccprint() from Lua; a Lua error for a bad argument.
int scriptCcprint(lua_State* lua) {
    ccprint(formattedText(lua, 1));
    return 0;
}

// cclog() from Lua; a Lua error for a bad argument.
int scriptCclog(lua_State* lua) {
    cclog(formattedText(lua, 1));
    return 0;
}

// A log channel function of (message, requestData).
template <void (*Channel)(const Value&, const Value&)>
// cclogCmd() from Lua; a Lua error for a bad argument.
int logChannel(lua_State* lua) {
    Channel(valueAt(lua, 1), valueAt(lua, 2));
    return 0;
}

// cclogWithLevel() from Lua; a Lua error for a bad argument.
int scriptCclogWithLevel(lua_State* lua) {
    cclogWithLevel(valueAt(lua, 1), valueAt(lua, 2), luaL_optstring(lua, 3, "INFO"));
    return 0;
}

// ccLocalLog() from Lua; a Lua error for a bad argument.
int scriptCcLocalLog(lua_State* lua) {
    ccLocalLog(valueAt(lua, 1), valueAt(lua, 2), luaL_optstring(lua, 3, "DEBUG"));
    return 0;
}

// ccSensorLog() from Lua; a Lua error for a bad argument.
int scriptCcSensorLog(lua_State* lua) {
    Value data = valueAt(lua, 2);
    ccSensorLog(valueAt(lua, 1), lua_isnoneornil(lua, 2) ? nullptr : &data);
    return 0;
}

// newSensorLog() from Lua; a Lua error for a bad argument.
int scriptNewSensorLog(lua_State* lua) {
    Value data = valueAt(lua, 2);
    newSensorLog(valueAt(lua, 1), lua_isnoneornil(lua, 2) ? nullptr : &data);
    return 0;
}

// ccSensorCmd(kind, body [, useDefaultParams]): one telemetry record of the kind; true for
// the default parameters unless false is passed.
int scriptCcSensorCmd(lua_State* lua) {
    const std::optional<std::string> kind = optText(lua, 1);
    Value body = valueAt(lua, 2);
    ccSensorCmd(kind ? std::optional<std::string_view>(*kind) : std::nullopt, &body,
                lua_isnoneornil(lua, 3) || lua_toboolean(lua, 3) != 0);
    return 0;
}

// checkFileExists(fileName, {relativePath, ...}) from Lua: the host is told where the file
// was looked for.
int scriptCheckFileExists(lua_State* lua) {
    const std::string file = checkText(lua, 1);
    luaL_checktype(lua, 2, LUA_TTABLE);
    std::vector<std::string> paths;
    const lua_Integer count = luaL_len(lua, 2);
    for (lua_Integer index = 1; index <= count; ++index) {
        lua_geti(lua, 2, index);
        paths.push_back(checkText(lua, -1));
        lua_pop(lua, 1);
    }
    checkFileExists(file, paths);
    return 0;
}

// __G__TRACKBACK__() from Lua; a Lua error for a bad argument.
int scriptTraceback(lua_State* lua) {
    handleCrash(formattedText(lua, 1));
    return 0;
}

// ---- Bridge ----

// The parameter text of a command: a text as it is, a table as its JSON text.
std::optional<std::string> commandParams(lua_State* lua, int index) {
    if (lua_istable(lua, index)) {
        return writeJson(toValue(lua, index));
    }
    return optText(lua, index);
}

// executeCommand() from Lua; a Lua error for a bad argument.
int scriptExecuteCommand(lua_State* lua) {
    const std::string key = checkText(lua, 1);
    const std::optional<std::string> params = commandParams(lua, 2);
    return pushResult(
        lua, executeCommand(key, params ? std::optional<std::string_view>(*params) : std::nullopt));
}

// executeCommandWithReturn() from Lua; a Lua error for a bad argument.
int scriptExecuteCommandWithReturn(lua_State* lua) {
    const std::string key = checkText(lua, 1);
    const std::optional<std::string> params = commandParams(lua, 2);
    return pushResult(lua,
                      executeCommandWithReturn(
                          key, params ? std::optional<std::string_view>(*params) : std::nullopt));
}

// setMultipleTouchEnabled() from Lua; a Lua error for a bad argument.
int scriptSetMultipleTouchEnabled(lua_State* lua) {
    setMultipleTouchEnabled(lua_isnoneornil(lua, 1) ? std::nullopt
                                                    : std::optional(lua_toboolean(lua, 1) != 0));
    return 0;
}

// ---- Settings ----

// One setting a script reads: its name and current value.
struct Setting {
    const char* name;
    Value (*read)();
};

const Setting kConfigSettings[] = {
#pragma push_macro("DEBUG")
#undef DEBUG
    {"DEBUG", [] { return Value(config().DEBUG); }},
#pragma pop_macro("DEBUG")
    {"CC_USE_FRAMEWORK", [] { return Value(config().CC_USE_FRAMEWORK); }},
    {"CC_SHOW_FPS", [] { return Value(config().CC_SHOW_FPS); }},
    {"CC_DISABLE_GLOBAL", [] { return Value(config().CC_DISABLE_GLOBAL); }},
    {"LUMBA_COCOS_MODULE_NAME", [] { return Value(config().LUMBA_COCOS_MODULE_NAME); }},
    {"BREAKPOINT_DEBUG", [] { return Value(config().BREAKPOINT_DEBUG); }},
    {"CC_USE_NATIVE_PLAY_AUDIO", [] { return Value(config().CC_USE_NATIVE_PLAY_AUDIO); }},
    {"SET_NATIVE_COCOS_VIEW_COLOR", [] { return Value(config().SET_NATIVE_COCOS_VIEW_COLOR); }},
    {"CC_DESIGN_RESOLUTION",
     [] {
         const DesignResolution& design = config().CC_DESIGN_RESOLUTION;
         return Value{
             {"width", design.width}, {"height", design.height}, {"autoscale", design.autoscale}};
     }},
    {nullptr, nullptr},
};

const Setting kGlobalConfigSettings[] = {
    {"ABROAD_VERSION", [] { return Value(globalConfig().ABROAD_VERSION); }},
    {"LOCAL_MODE", [] { return Value(globalConfig().LOCAL_MODE); }},
    {"DISABLE_LOG", [] { return Value(globalConfig().DISABLE_LOG); }},
    {"TEST_CACHE_PATH", [] { return Value(globalConfig().TEST_CACHE_PATH); }},
    {"ONLINE_CACHE_PATH", [] { return Value(globalConfig().ONLINE_CACHE_PATH); }},
    {"ANDROID_CLASSNAME_V1", [] { return Value(globalConfig().ANDROID_CLASSNAME_V1); }},
    {"ANDROID_CLASSNAME_V2", [] { return Value(globalConfig().ANDROID_CLASSNAME_V2); }},
    {"ANDROID_INTERFACE_CLASS", [] { return Value(globalConfig().ANDROID_INTERFACE_CLASS); }},
    {nullptr, nullptr},
};

// The launch globals, served from the globals table's __index.
const Setting kLaunchGlobals[] = {
    {"CC_START_TIME", [] { return Value(config().CC_START_TIME); }},
    {"CC_CONFIG_JSON", [] { return config().CC_CONFIG_JSON ? *config().CC_CONFIG_JSON : Value(); }},
    {"CC_SCHEME_VERSION", [] { return Value(config().CC_SCHEME_VERSION); }},
    {nullptr, nullptr},
};

// __index of a settings table (upvalue: its Setting list): the setting's current value.
int readSetting(lua_State* lua) {
    const auto* settings = static_cast<const Setting*>(lua_touserdata(lua, lua_upvalueindex(1)));
    const char* name = lua_tostring(lua, 2);
    for (const Setting* setting = settings; name != nullptr && setting->name != nullptr;
         ++setting) {
        if (std::string_view(setting->name) == name) {
            pushValue(lua, setting->read());
            return 1;
        }
    }
    return 0;
}

// __newindex of a settings table: refused.
int refuseSetting(lua_State* lua) {
    return luaL_error(lua, "the setting '%s' is read-only for scripts",
                      luaL_tolstring(lua, 2, nullptr));
}

// Pushes a metatable serving the settings.
void pushSettingsMetatable(lua_State* lua, const Setting* settings, bool readOnly) {
    lua_createtable(lua, 0, 2);
    lua_pushlightuserdata(lua, const_cast<Setting*>(settings));
    lua_pushcclosure(lua, guarded<readSetting>, 1);
    lua_setfield(lua, -2, "__index");
    if (readOnly) {
        lua_pushcfunction(lua, refuseSetting);
        lua_setfield(lua, -2, "__newindex");
    }
}

// Defines a global settings table.
void openSettings(lua_State* lua, const char* name, const Setting* settings) {
    lua_newtable(lua);
    pushSettingsMetatable(lua, settings, true);
    lua_setmetatable(lua, -2);
    lua_setglobal(lua, name);
}

// ---- Event manager ----

// EventManager.sendEvent() from Lua; a Lua error for a bad argument.
int eventSend(lua_State* lua) {
    const std::string name = checkText(lua, 1);
    const Value data = valueAt(lua, 2);
    CocosManager::getInstance()->getEventManager()->sendEvent(
        name, lua_isnoneornil(lua, 2) ? nullptr : &data);
    return 0;
}

// registerEvent(name, function(userData)): a listener the state owns; the result removes
// it (`EventManager.removeListener(result)`).
int eventRegister(lua_State* lua) {
    const std::string name = checkText(lua, 1);
    luaL_checktype(lua, 2, LUA_TFUNCTION);
    lua_pushvalue(lua, 2);
    ScriptState& state = ScriptState::of(lua);
    ScriptRef function = ScriptRef::take(state);
    const std::shared_ptr<EventManager> events = CocosManager::getInstance()->getEventManager();
    EventManager::Listener listener =
        events->registerEvent(name, [function = std::move(function)](const Value* userData) {
            function.callReporting(userData);
        });
    const std::weak_ptr<EventManager> owner = events;
    const int id = state.onClose([owner, listener] {
        if (const std::shared_ptr<EventManager> manager = owner.lock()) {
            manager->removeListener(listener);
        }
    });
    lua_pushinteger(lua, id);
    return 1;
}

// EventManager.removeListener() from Lua; a Lua error for a bad argument.
int eventRemove(lua_State* lua) {
    ScriptState::of(lua).closeNow(static_cast<int>(luaL_checkinteger(lua, 1)));
    return 0;
}

const luaL_Reg kEventManager[] = {
    {"sendEvent", guarded<eventSend>},
    {"registerEvent", guarded<eventRegister>},
    {"removeListener", guarded<eventRemove>},
    {nullptr, nullptr},
};

// ---- Message center ----

// MessageCenter.sendMessage() from Lua; a Lua error for a bad argument.
int centerSendMessage(lua_State* lua) {
    const std::string key = checkText(lua, 1);
    const std::optional<std::string> text = commandParams(lua, 2);
    return pushResult(lua, MessageCenter::sendMessage(
                               key, text ? std::optional<std::string_view>(*text) : std::nullopt));
}

// MessageCenter.callNativeRequestGet() from Lua; a Lua error for a bad argument.
int centerRequestGet(lua_State* lua) {
    MessageCenter::callNativeRequestGet(checkText(lua, 1), checkText(lua, 2));
    return 0;
}

// MessageCenter.callNativeRequestPost() from Lua; a Lua error for a bad argument.
int centerRequestPost(lua_State* lua) {
    MessageCenter::callNativeRequestPost(checkText(lua, 1), valueAt(lua, 2), checkText(lua, 3));
    return 0;
}

// MessageCenter.callNativeImgDownload() from Lua; a Lua error for a bad argument.
int centerImgDownload(lua_State* lua) {
    MessageCenter::callNativeImgDownload(checkText(lua, 1));
    return 0;
}

// MessageCenter.callNativeCompleteGame() from Lua; a Lua error for a bad argument.
int centerCompleteGame(lua_State* lua) {
    return pushResult(lua, MessageCenter::callNativeCompleteGame());
}

// MessageCenter.callNativeExitGame() from Lua; a Lua error for a bad argument.
int centerExitGame(lua_State* lua) {
    return pushResult(lua, MessageCenter::callNativeExitGame());
}

// MessageCenter.callNativeUserId() from Lua; a Lua error for a bad argument.
int centerUserId(lua_State* lua) {
    return pushResult(lua, MessageCenter::callNativeUserId());
}

// A host query or notice of no argument that returns the host's value.
template <std::optional<Value> (*Query)()>
// MessageCenter.callNativeProfile() from Lua.
int centerQuery(lua_State* lua) {
    return pushResult(lua, Query());
}

// A host notice with the caller's text that returns the host's value.
template <std::optional<Value> (*Notice)(std::string_view)>
// MessageCenter.callNativeAddUserPoint(text) from Lua; a table goes as its JSON text.
int centerNotice(lua_State* lua) {
    const std::optional<std::string> text = commandParams(lua, 1);
    return pushResult(lua, Notice(text ? *text : ""));
}

// A request of the host with a URL, a body and the event key of its answer.
template <void (*Request)(const std::string&, const Value&, const std::string&)>
// MessageCenter.callNativeRequestTPost(url, body, key) from Lua.
int centerBodyRequest(lua_State* lua) {
    const std::string url = checkText(lua, 1);
    Request(url, valueAt(lua, 2), checkText(lua, 3));
    return 0;
}

// MessageCenter.callNativeRequestTGet(url, key) from Lua.
int centerRequestTGet(lua_State* lua) {
    const std::string url = checkText(lua, 1);
    MessageCenter::callNativeRequestTGet(url, checkText(lua, 2));
    return 0;
}

// callNativeNetRequest(method, url, body, key) from Lua; a Lua error when the body cannot
// be written as JSON.
int centerNetRequest(lua_State* lua) {
    const std::string method = checkText(lua, 1);
    const std::string url = checkText(lua, 2);
    MessageCenter::callNativeNetRequest(method, url, valueAt(lua, 3), checkText(lua, 4));
    return 0;
}

// callNativeShare(channel, shareType, imagePath, shareUrl, title, desc [, rotation]).
int centerShare(lua_State* lua) {
    const auto channel = static_cast<int>(luaL_checkinteger(lua, 1));
    const auto type = static_cast<int>(luaL_checkinteger(lua, 2));
    const std::string image = checkText(lua, 3);
    const std::string url = checkText(lua, 4);
    const std::string title = checkText(lua, 5);
    const std::string description = checkText(lua, 6);
    return pushResult(lua,
                      MessageCenter::callNativeShare(channel, type, image, url, title, description,
                                                     static_cast<int>(luaL_optinteger(lua, 7, 0))));
}

// callNativeImgShare(channel, imagePath, title [, rotation]) from Lua.
int centerImgShare(lua_State* lua) {
    const auto channel = static_cast<int>(luaL_checkinteger(lua, 1));
    const std::string image = checkText(lua, 2);
    const std::string title = checkText(lua, 3);
    return pushResult(
        lua, MessageCenter::callNativeImgShare(channel, image, title,
                                               static_cast<int>(luaL_optinteger(lua, 4, 0))));
}

// callNativeUrlShare(channel, shareUrl, title, desc) from Lua.
int centerUrlShare(lua_State* lua) {
    const auto channel = static_cast<int>(luaL_checkinteger(lua, 1));
    const std::string url = checkText(lua, 2);
    const std::string title = checkText(lua, 3);
    MessageCenter::callNativeUrlShare(channel, url, title, checkText(lua, 4));
    return 0;
}

// callNativeShowAlert(title, message, cancelText, confirmText) from Lua.
int centerShowAlert(lua_State* lua) {
    const std::string title = checkText(lua, 1);
    const std::string message = checkText(lua, 2);
    const std::string cancel = checkText(lua, 3);
    return pushResult(
        lua, MessageCenter::callNativeShowAlert(title, message, cancel, checkText(lua, 4)));
}

// callNativeOssel(category, page, type, body) from Lua.
int centerOssel(lua_State* lua) {
    const std::string category = checkText(lua, 1);
    const std::string page = checkText(lua, 2);
    const std::string type = checkText(lua, 3);
    MessageCenter::callNativeOssel(category, page, type, valueAt(lua, 4));
    return 0;
}

// MessageCenter.callNativeLog() from Lua; a Lua error for a bad argument.
int centerLog(lua_State* lua) {
    return pushResult(lua, MessageCenter::callNativeLog(checkText(lua, 1)));
}

const luaL_Reg kMessageCenter[] = {
    {"sendMessage", guarded<centerSendMessage>},
    {"callNativeRequestGet", guarded<centerRequestGet>},
    {"callNativeRequestPost", guarded<centerRequestPost>},
    {"callNativeImgDownload", guarded<centerImgDownload>},
    {"callNativeCompleteGame", guarded<centerCompleteGame>},
    {"callNativeExitGame", guarded<centerExitGame>},
    {"callNativeUserId", guarded<centerUserId>},
    {"callNativeLog", guarded<centerLog>},
    {"callNativeNetRequest", guarded<centerNetRequest>},
    {"callNativeRequestTGet", guarded<centerRequestTGet>},
    {"callNativeRequestTPost", guarded<centerBodyRequest<&MessageCenter::callNativeRequestTPost>>},
    {"callNativeShare", guarded<centerShare>},
    {"callNativeImgShare", guarded<centerImgShare>},
    {"callNativeUrlShare", guarded<centerUrlShare>},
    {"callNativeShowAlert", guarded<centerShowAlert>},
    {"callNativeOssel", guarded<centerOssel>},
    {"callNativeProfile", guarded<centerQuery<&MessageCenter::callNativeProfile>>},
    {"callNativeCachePath", guarded<centerQuery<&MessageCenter::callNativeCachePath>>},
    {"callNativeGetUserPoint", guarded<centerQuery<&MessageCenter::callNativeGetUserPoint>>},
    {"callNativeGetUserPointRemainToday",
     guarded<centerQuery<&MessageCenter::callNativeGetUserPointRemainToday>>},
    {"callNativeGetShowPointRemainToast",
     guarded<centerQuery<&MessageCenter::callNativeGetShowPointRemainToast>>},
    {"callNativeSetShowPointRemainToast",
     guarded<centerQuery<&MessageCenter::callNativeSetShowPointRemainToast>>},
    {"callNativeGetDeviceName", guarded<centerQuery<&MessageCenter::callNativeGetDeviceName>>},
    {"callNativeAddUserPoint", guarded<centerNotice<&MessageCenter::callNativeAddUserPoint>>},
    {"callNativeSetNeedResume", guarded<centerNotice<&MessageCenter::callNativeSetNeedResume>>},
    {nullptr, nullptr},
};

// ---- Typed messages ----

// A send of the router: (inner type name, table, envelope type number).
template <void (ProtoManager::*Send)(const std::string&, const Value&, const Value&)>
// ProtoManager.sendMessageToNative() from Lua; a Lua error for a bad argument.
int protoSend(lua_State* lua) {
    const std::string type = checkText(lua, 1);
    const Value message = valueAt(lua, 2);
    const Value typeNumber = valueAt(lua, 3);
    (ProtoManager::getInstance().get()->*Send)(type, message, typeNumber);
    return 0;
}

// encode(fullTypeName, table): the message's Base64 text.
int protoEncode(lua_State* lua) {
    const Value type(checkText(lua, 1));
    const Value message = valueAt(lua, 2);
    pushValue(lua, encode(type, message, Value{{"base64", true}}));
    return 1;
}

// decode(fullTypeName, base64): the message as a table.
int protoDecode(lua_State* lua) {
    const Value type(checkText(lua, 1));
    const Value data(checkText(lua, 2));
    pushValue(lua, decode(type, data, Value{{"base64", true}}));
    return 1;
}

const luaL_Reg kProto[] = {
    {"sendMessageToNative", guarded<protoSend<&ProtoManager::sendMessageToNative>>},
    {"sendMessageToH5", guarded<protoSend<&ProtoManager::sendMessageToH5>>},
    {"sendMessageToCreator", guarded<protoSend<&ProtoManager::sendMessageToCreator>>},
    {"sendMessageToServer", guarded<protoSend<&ProtoManager::sendMessageToServer>>},
    {"encode", guarded<protoEncode>},
    {"decode", guarded<protoDecode>},
    {nullptr, nullptr},
};

// ---- Sound ----

// An audio id as Lua: {engine = n}, {host = "id"}, or {host = false} when the host gave no
// id; kept as a table so every kind fits.
void pushAudioId(lua_State* lua, const SoundManager::AudioId& id) {
    lua_createtable(lua, 0, 1);
    if (id.isHost()) {
        // false stands for a host that gave no id, so that the table still names the host.
        if (id.getHostId()) {
            pushValue(lua, *id.getHostId());
        } else {
            lua_pushboolean(lua, 0);
        }
        lua_setfield(lua, -2, "host");
    } else {
        lua_pushinteger(lua, id.getEngineId());
        lua_setfield(lua, -2, "engine");
    }
}

// The audio id of a table made by pushAudioId.
SoundManager::AudioId checkAudioId(lua_State* lua, int index) {
    luaL_checktype(lua, index, LUA_TTABLE);
    lua_getfield(lua, index, "host");
    if (lua_isboolean(lua, -1)) {
        lua_pop(lua, 1);
        return SoundManager::AudioId::fromHost(std::nullopt);
    }
    if (!lua_isnil(lua, -1)) {
        const Value host = toValue(lua, -1);
        lua_pop(lua, 1);
        return SoundManager::AudioId::fromHost(host);
    }
    lua_pop(lua, 1);
    lua_getfield(lua, index, "engine");
    const auto engineId = static_cast<int>(luaL_checkinteger(lua, -1));
    lua_pop(lua, 1);
    return SoundManager::AudioId::fromEngine(engineId);
}

// SoundManager.play2d() from Lua; a Lua error for a bad argument.
int soundPlay(lua_State* lua) {
    const std::string file = readableName(lua, 1);
    const bool loop = lua_toboolean(lua, 2) != 0;
    const auto volume = static_cast<float>(luaL_optnumber(lua, 3, 1.0));
    pushAudioId(lua, SoundManager::play2d(file, loop, volume));
    return 1;
}

// A sound's finish callback that calls a held function with the id and the path.
SoundManager::FinishCallback finishCallback(ScriptRef function) {
    return [function = std::move(function)](const SoundManager::AudioId& ended, const Value* path) {
        callHeld(function, [&](lua_State* inner) {
            pushAudioId(inner, ended);
            pushValue(inner, path);
            return 2;
        });
    };
}

// playWithCallback(file, function(id, path)): the callback runs once when the sound ends.
int soundPlayWithCallback(lua_State* lua) {
    const std::string file = readableName(lua, 1);
    pushAudioId(lua, SoundManager::playWithCallback(file, finishCallback(heldFunction(lua, 2))));
    return 1;
}

// A facade function of one audio id.
template <void (*Operation)(const SoundManager::AudioId&)>
// SoundManager.pause() from Lua; a Lua error for a bad argument.
int soundOperation(lua_State* lua) {
    Operation(checkAudioId(lua, 1));
    return 0;
}

// A facade function of no argument.
template <void (*Operation)()>
// SoundManager.pauseAll() from Lua; a Lua error for a bad argument.
int soundAll(lua_State*) {
    Operation();
    return 0;
}

// SoundManager.setFinishCallback(id, function(id, path)): the callback runs once when the
// sound ends, replacing an earlier one.
int soundSetFinishCallback(lua_State* lua) {
    const SoundManager::AudioId id = checkAudioId(lua, 1);
    SoundManager::setFinishCallback(id, finishCallback(heldFunction(lua, 2)));
    return 0;
}

// SoundManager.uncache(file) from Lua.
int soundUncache(lua_State* lua) {
    SoundManager::uncache(checkText(lua, 1));
    return 0;
}

// SoundManager.getVolume(id) from Lua.
int soundGetVolume(lua_State* lua) {
    lua_pushnumber(lua, SoundManager::getVolume(checkAudioId(lua, 1)));
    return 1;
}

// SoundManager.setVolume(id, volume) from Lua.
int soundSetVolume(lua_State* lua) {
    const SoundManager::AudioId id = checkAudioId(lua, 1);
    SoundManager::setVolume(id, static_cast<float>(luaL_checknumber(lua, 2)));
    return 0;
}

// SoundManager.isLoop(id) from Lua.
int soundIsLoop(lua_State* lua) {
    lua_pushboolean(lua, SoundManager::isLoop(checkAudioId(lua, 1)) ? 1 : 0);
    return 1;
}

// SoundManager.setLoop(id, loop) from Lua.
int soundSetLoop(lua_State* lua) {
    const SoundManager::AudioId id = checkAudioId(lua, 1);
    SoundManager::setLoop(id, lua_toboolean(lua, 2) != 0);
    return 0;
}

// SoundManager.getDuration(id) from Lua: seconds.
int soundGetDuration(lua_State* lua) {
    lua_pushnumber(lua, SoundManager::getDuration(checkAudioId(lua, 1)));
    return 1;
}

// SoundManager.preload() from Lua; a Lua error for a bad argument.
int soundPreload(lua_State* lua) {
    SoundManager::preload(readableName(lua, 1));
    return 0;
}

const luaL_Reg kSound[] = {
    {"play2d", guarded<soundPlay>},
    {"playWithCallback", guarded<soundPlayWithCallback>},
    {"pause", guarded<soundOperation<&SoundManager::pause>>},
    {"resume", guarded<soundOperation<&SoundManager::resume>>},
    {"stop", guarded<soundOperation<&SoundManager::stop>>},
    {"pauseAll", guarded<soundAll<&SoundManager::pauseAll>>},
    {"resumeAll", guarded<soundAll<&SoundManager::resumeAll>>},
    {"stopAll", guarded<soundAll<&SoundManager::stopAll>>},
    {"preload", guarded<soundPreload>},
    {"setFinishCallback", guarded<soundSetFinishCallback>},
    {"uncache", guarded<soundUncache>},
    {"uncacheAll", guarded<soundAll<&SoundManager::uncacheAll>>},
    {"getVolume", guarded<soundGetVolume>},
    {"setVolume", guarded<soundSetVolume>},
    {"isLoop", guarded<soundIsLoop>},
    {"setLoop", guarded<soundSetLoop>},
    {"getDuration", guarded<soundGetDuration>},
    {nullptr, nullptr},
};

// ---- Utilities ----

// Utils.getStrPart() from Lua; a Lua error for a bad argument.
int utilsGetStrPart(lua_State* lua) {
    const std::optional<std::string> text = optText(lua, 1);
    const std::string separator = checkText(lua, 2);
    const Value after = valueAt(lua, 3);
    const std::string part = Utils::getStrPart(
        text ? std::optional<std::string_view>(*text) : std::nullopt, separator, after);
    lua_pushlstring(lua, part.data(), part.size());
    return 1;
}

// Utils.checkAppVersion() from Lua; a Lua error for a bad argument.
int utilsCheckAppVersion(lua_State* lua) {
    const Value current = valueAt(lua, 1);
    const Value required = valueAt(lua, 2);
    lua_pushboolean(lua, Utils::checkAppVersion(&current, &required) ? 1 : 0);
    return 1;
}

// Utils.utf8len() from Lua; a Lua error for a bad argument.
int utilsUtf8len(lua_State* lua) {
    lua_pushinteger(lua, static_cast<lua_Integer>(Utils::utf8len(checkText(lua, 1))));
    return 1;
}

// Utils.utf8sub() from Lua; a Lua error for a bad argument.
int utilsUtf8sub(lua_State* lua) {
    const std::string part =
        Utils::utf8sub(checkText(lua, 1), luaL_checkinteger(lua, 2), luaL_checkinteger(lua, 3));
    lua_pushlstring(lua, part.data(), part.size());
    return 1;
}

// Utils.table_unique() from Lua; a Lua error for a bad argument.
int utilsTableUnique(lua_State* lua) {
    pushValue(lua, Utils::table_unique(valueAt(lua, 1)));
    return 1;
}

// Utils.deepcopy() from Lua; a Lua error for a bad argument.
int utilsDeepcopy(lua_State* lua) {
    pushValue(lua, Utils::deepcopy(valueAt(lua, 1)));
    return 1;
}

// getDistance(x1, y1, x2, y2) and getDegree(x1, y1, x2, y2).
template <double (*Measure)(const engine::Vec2&, const engine::Vec2&)>
// Utils.getDistance() from Lua; a Lua error for a bad argument.
int utilsMeasure(lua_State* lua) {
    const auto at = [lua](int index) { return static_cast<float>(luaL_checknumber(lua, index)); };
    lua_pushnumber(lua, Measure(engine::Vec2(at(1), at(2)), engine::Vec2(at(3), at(4))));
    return 1;
}

// Utils.seekNodeByName() from Lua; a Lua error for a bad argument.
int utilsSeekNodeByName(lua_State* lua) {
    const std::shared_ptr<engine::Node> root = checkNode(lua, 1);
    const std::string name = checkText(lua, 2);
    pushNode(lua, Utils::seekNodeByName(root.get(), name));
    return 1;
}

// Utils.findLastOfPrefix(text, separator) from Lua: the text up to its last separator.
int utilsFindLastOfPrefix(lua_State* lua) {
    const std::optional<std::string> text = optText(lua, 1);
    const std::string prefix = Utils::findLastOfPrefix(
        text ? std::optional<std::string_view>(*text) : std::nullopt, checkText(lua, 2));
    lua_pushlstring(lua, prefix.data(), prefix.size());
    return 1;
}

// Utils.addTouchEventListener(widget, function(widget) [, offset]): press feedback on a
// widget, the function called after a press ended.
int utilsAddTouchEventListener(lua_State* lua) {
    const auto widget = checkNodeAs<engine::ui::Widget>(lua, 1, "Widget");
    ScriptRef function = heldFunction(lua, 2);
    const auto offset = static_cast<float>(luaL_optnumber(lua, 3, -0.1));
    Utils::addTouchEventListener(
        widget.get(),
        [function = std::move(function)](engine::Node* pressed) {
            const std::shared_ptr<engine::Node> node =
                pressed != nullptr ? pressed->shared_from_this() : nullptr;
            callHeld(function, [&node](lua_State* inner) {
                pushNode(inner, node);
                return 1;
            });
        },
        offset);
    return 0;
}

// Utils.createMaskLayer([opacity]) from Lua: a dimming layer of the visible size.
int utilsCreateMaskLayer(lua_State* lua) {
    pushNode(lua, Utils::createMaskLayer(nullptr, lua_isnoneornil(lua, 1)
                                                      ? std::nullopt
                                                      : std::optional(luaL_checknumber(lua, 1))));
    return 1;
}

// Utils.shakeNode() from Lua; a Lua error for a bad argument.
int utilsShakeNode(lua_State* lua) {
    const std::shared_ptr<engine::Node> node = checkNode(lua, 1);
    std::function<void()> done;
    if (!lua_isnoneornil(lua, 2)) {
        done = [function = heldFunction(lua, 2)] { function.callReporting(nullptr); };
    }
    Utils::shakeNode(node.get(), std::move(done));
    return 0;
}

// Utils.screenCapture() from Lua; a Lua error for a bad argument.
int utilsScreenCapture(lua_State* lua) {
    const std::shared_ptr<engine::Node> root = checkNode(lua, 1);
    pushNode(lua, Utils::screenCapture(root.get()));
    return 1;
}

// Utils.getCachedTextureInfo() from Lua; a Lua error for a bad argument.
int utilsGetCachedTextureInfo(lua_State* lua) {
    pushValue(lua, Utils::getCachedTextureInfo());
    return 1;
}

const luaL_Reg kUtils[] = {
    {"getStrPart", guarded<utilsGetStrPart>},
    {"checkAppVersion", guarded<utilsCheckAppVersion>},
    {"utf8len", guarded<utilsUtf8len>},
    {"utf8sub", guarded<utilsUtf8sub>},
    {"table_unique", guarded<utilsTableUnique>},
    {"deepcopy", guarded<utilsDeepcopy>},
    {"getDistance", guarded<utilsMeasure<&Utils::getDistance>>},
    {"getDegree", guarded<utilsMeasure<&Utils::getDegree>>},
    {"seekNodeByName", guarded<utilsSeekNodeByName>},
    {"shakeNode", guarded<utilsShakeNode>},
    {"findLastOfPrefix", guarded<utilsFindLastOfPrefix>},
    {"addTouchEventListener", guarded<utilsAddTouchEventListener>},
    {"createMaskLayer", guarded<utilsCreateMaskLayer>},
    {"screenCapture", guarded<utilsScreenCapture>},
    {"getCachedTextureInfo", guarded<utilsGetCachedTextureInfo>},
    {nullptr, nullptr},
};

// Defines a global table of functions.
void openTable(lua_State* lua, const char* name, const luaL_Reg* functions) {
    lua_newtable(lua);
    luaL_setfuncs(lua, functions, 0);
    lua_setglobal(lua, name);
}

// Registers a global function.
void openFunction(lua_State* lua, const char* name, lua_CFunction function) {
    lua_pushcfunction(lua, function);
    lua_setglobal(lua, name);
}

}  // namespace

void openFrameworkBindings(lua_State* lua) {
    openModuleBindings(lua);
    openFunction(lua, "ccprint", guarded<scriptCcprint>);
    openFunction(lua, "cclog", guarded<scriptCclog>);
    openFunction(lua, "cclogCmd", guarded<logChannel<&cclogCmd>>);
    openFunction(lua, "cclogWithLevel", guarded<scriptCclogWithLevel>);
    openFunction(lua, "cclogFatal", guarded<logChannel<&cclogFatal>>);
    openFunction(lua, "cclogError", guarded<logChannel<&cclogError>>);
    openFunction(lua, "cclogWarn", guarded<logChannel<&cclogWarn>>);
    openFunction(lua, "cclogInfo", guarded<logChannel<&cclogInfo>>);
    openFunction(lua, "cclogDebug", guarded<logChannel<&cclogDebug>>);
    openFunction(lua, "cclogTrace", guarded<logChannel<&cclogTrace>>);
    openFunction(lua, "ccLocalLog", guarded<scriptCcLocalLog>);
    openFunction(lua, "ccLocalLogFatal", guarded<logChannel<&ccLocalLogFatal>>);
    openFunction(lua, "ccLocalLogError", guarded<logChannel<&ccLocalLogError>>);
    openFunction(lua, "ccLocalLogWarn", guarded<logChannel<&ccLocalLogWarn>>);
    openFunction(lua, "ccLocalLogInfo", guarded<logChannel<&ccLocalLogInfo>>);
    openFunction(lua, "ccLocalLogDebug", guarded<logChannel<&ccLocalLogDebug>>);
    openFunction(lua, "ccLocalLogTrace", guarded<logChannel<&ccLocalLogTrace>>);
    openFunction(lua, "ccSensorLog", guarded<scriptCcSensorLog>);
    openFunction(lua, "newSensorLog", guarded<scriptNewSensorLog>);
    openFunction(lua, "ccSensorCmd", guarded<scriptCcSensorCmd>);
    openFunction(lua, "checkFileExists", guarded<scriptCheckFileExists>);
    openFunction(lua, "__G__TRACKBACK__", guarded<scriptTraceback>);
    openFunction(lua, "executeCommand", guarded<scriptExecuteCommand>);
    openFunction(lua, "executeCommandWithReturn", guarded<scriptExecuteCommandWithReturn>);
    openFunction(lua, "setMultipleTouchEnabled", guarded<scriptSetMultipleTouchEnabled>);
    openSettings(lua, "config", kConfigSettings);
    openSettings(lua, "GlobalConfig", kGlobalConfigSettings);
    lua_pushglobaltable(lua);
    pushSettingsMetatable(lua, kLaunchGlobals, false);
    lua_setmetatable(lua, -2);
    lua_pop(lua, 1);
    openTable(lua, "EventManager", kEventManager);
    openTable(lua, "MessageCenter", kMessageCenter);
    openTable(lua, "ProtoManager", kProto);
    openTable(lua, "SoundManager", kSound);
    openTable(lua, "Utils", kUtils);
}

}  // namespace playdock
