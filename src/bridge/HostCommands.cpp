// The outbound host commands (executeCommand, executeCommandWithReturn, the INF calls) and
// the console channel, each handed to the host route of the current target platform.
#include "bridge/NativeInterFace.h"

#include "bridge/internal/HostRoute.h"
#include "core/GlobalConfig.h"
#include "engine/FileUtils.h"

namespace playdock {

std::optional<Value> executeCommand(const std::string& key,
                                    std::optional<std::string_view> params) {
    return bridge::hostRoute().execute(key, params);
}

std::optional<Value> executeCommandWithReturn(const std::string& key,
                                              std::optional<std::string_view> params) {
    // The desktop route has no host to ask and gives nullopt, so callers must handle an absent
    // answer.
    return bridge::hostRoute().executeWithReturn(key, params);
}

void INFExitGame(std::optional<std::string_view> params) {
    // The route's exit takes no parameters; params travel only with the exit_game command sent
    // after it.
    bridge::hostRoute().exit();
    executeCommand("exit_game", params);
}

void INFReportException(std::string_view stack, const Value& message) {
    bridge::hostRoute().reportException(stack, message);
}

void INFTestLuaCallJava(const Value*) {
    bridge::hostRoute().testCall();
}

namespace detail {

bool consoleSilenced() {
    return globalConfig().DISABLE_LOG;
}

void printText(std::string_view text) {
    // Does not look at DISABLE_LOG itself; a caller tests consoleSilenced() first, which also
    // spares building the text.
    bridge::hostRoute().print(text);
}

}  // namespace detail

void ccdump(const Value*, std::string_view, int) {}

void checkFileExists(const std::string& fileName, const std::vector<std::string>& relativePaths) {
    // Created as an array so that an empty list of search or relative paths still sends [] rather
    // than null.
    Value paths = Value::array();
    for (const std::string& searchPath : engine::FileUtils::getInstance()->getSearchPaths()) {
        for (const std::string& relativePath : relativePaths) {
            // No separator is added, so a search path has to bring its own trailing slash. Two
            // search paths and three relative ones give six entries, grouped by search path.
            paths.push_back(searchPath + relativePath);
        }
    }
    executeCommand("check_file", writeJson({{"fileName", fileName}, {"paths", paths}}));
}

void setMultipleTouchEnabled(std::optional<bool> enabled) {
    // An absent flag sends an empty object, which the host can tell from an explicit false.
    Value parameter = Value::object();
    if (enabled) {
        parameter["enabled"] = *enabled;
    }
    executeCommand("set_multiple_touch_enabled", writeJson(parameter));
}

}  // namespace playdock
