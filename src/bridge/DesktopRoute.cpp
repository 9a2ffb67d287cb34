// The desktop route: commands and console lines go to the engine's console, tab-separated
// after the name of the call; there is no host to answer. The end of a game still goes to
// the view's class method, as on iOS.
#include "base/internal/ScratchText.h"
#include "bridge/internal/HostRoute.h"
#include "engine/Console.h"

namespace playdock::bridge {

namespace {

// Prints the name of a call, a tab and the command's dictionary.
void printCommand(std::string_view call, std::string_view key,
                  std::optional<std::string_view> params) {
    ScratchText line;
    line->append(call).append(1, '\t');
    appendCommandDictionary(*line, key, params);
    engine::Console::print(*line);
}

// Prints "executeCommand", a tab and the dictionary of a command carrying the record.
void printRecordCommand(std::string_view key, RecordWriter record) {
    ScratchText line;
    line->append("executeCommand\t");
    appendCommandDictionary(*line, key, record);
    engine::Console::print(*line);
}

class DesktopRoute final : public HostRoute {
public:
    // Prints "executeCommand\t{cmd, params}"; no answer.
    std::optional<Value> execute(const std::string& key,
                                 std::optional<std::string_view> params) const override {
        printCommand("executeCommand", key, params);
        return std::nullopt;
    }

    // Prints "executeCommandWithReturn\t{cmd, params}"; no answer.
    std::optional<Value> executeWithReturn(const std::string& key,
                                           std::optional<std::string_view> params) const override {
        printCommand("executeCommandWithReturn", key, params);
        return std::nullopt;
    }

    // Prints "executeCommand\t{cmd, params}" with the record written once, escaped in place.
    void executeRecord(const std::string& key, RecordWriter record) const override {
        printRecordCommand(key, record);
    }

    // Prints "ccprint\t<text>".
    void print(std::string_view text) const override {
        ScratchText line;
        line->append("ccprint\t").append(text);
        engine::Console::print(*line);
    }

    // CocosView's "end".
    void exit() const override { endCocosView(); }

    // CocosReporter's reportException with {"stack", "message"}.
    void reportException(std::string_view stack, const Value& message) const override {
        reportToCocosReporter(stack, message);
    }
};

}  // namespace

const HostRoute& desktopRoute() {
    static const DesktopRoute route;
    return route;
}

}  // namespace playdock::bridge
