// The fake host application for tests. While alive it is the Java and Objective-C bridge
// implementation and the console sink, and it sets the target platform; it records every
// host call in order and answers as told. Its destructor puts back what was there before.
//
// Commands are read back the same way on every route: a key and its payload, the
// parameter text parsed as JSON (a text that is not JSON stays a string, an absent
// parameter is null). Console text (desktop "ccprint" lines, iOS "clog" of
// "CocosInterface") shows up as the command "clog", as Android carries it.
//
//   FakeHost host(engine::TargetPlatform::Android);
//   host.answerCommand("media_audio", [](const nlohmann::json&) { return "7"; });
//   ... code under test ...
//   EXPECT_THAT(host.commandKeys(), ElementsAre("sensor_log", "cocos_clog"));
//   EXPECT_THAT(keysOf(host.commandsExcept({"clog"})), ElementsAre("load_success"));
//   host.expectCommands({{"exit_game", {{"exitType", 1}, {"isShowCompleted", false}}}});
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Console.h"
#include "engine/HostBridge.h"
#include "engine/Platform.h"

namespace testsupport {

enum class HostRoute { Java, ObjC, Console };

// One recorded host call; the fields that do not apply to its route stay empty.
struct HostCall {
    HostRoute route = HostRoute::Console;
    std::string className;
    std::string method;
    std::string signature;          // Java
    std::vector<std::string> args;  // Java
    nlohmann::json dictionary;      // ObjC: the dictionary, or null for none
    std::string line;               // Console
};

// One command as the host received it.
struct HostCommand {
    std::string key;
    nlohmann::json payload;

    bool operator==(const HostCommand&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HostCommand& command);

// The keys of a list of commands, in order.
std::vector<std::string> keysOf(const std::vector<HostCommand>& commands);

// What a host method answers: `text`/`number` on the Java route, `value` on the ObjC route.
struct HostAnswer {
    bool ok = true;
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<nlohmann::json> value;

    static HostAnswer failure();
    static HostAnswer withText(std::string text);
    static HostAnswer withNumber(double number);
    static HostAnswer withValue(nlohmann::json value);
};

// The payload of a parameter text: its JSON value, or the text itself when it is no JSON.
nlohmann::json payloadFromText(std::string_view text);

class FakeHost {
public:
    using Responder = std::function<HostAnswer(const HostCall& call)>;
    using CommandReply = std::function<nlohmann::json(const nlohmann::json& payload)>;

    explicit FakeHost(engine::TargetPlatform platform = engine::TargetPlatform::Desktop);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Switches the target platform (restored by the destructor).
    void setPlatform(engine::TargetPlatform platform);

    // Every later call of the method (any class) answers this. Unanswered calls succeed
    // and return nothing.
    void answer(const std::string& method, HostAnswer answer);
    // Every later call of the method is answered by the responder.
    void answer(const std::string& method, Responder responder);
    // Every later call of the method fails, as a missing method would.
    void fail(const std::string& method);
    // Commands with this key are answered with the reply's value: as text on the Java
    // route (a JSON string as is, anything else as JSON text), as the value on ObjC.
    void answerCommand(const std::string& key, CommandReply reply);

    // Every call so far, in order.
    const std::vector<HostCall>& calls() const;
    // The calls of one route, in order.
    std::vector<HostCall> calls(HostRoute route) const;
    // The console lines, in order.
    std::vector<std::string> consoleLines() const;
    // The commands, in order, read from the calls of every route.
    std::vector<HostCommand> commands() const;
    // The commands, in order, leaving out those with the given keys (say, "clog").
    std::vector<HostCommand> commandsExcept(const std::set<std::string>& ignoredKeys) const;
    // The keys of commands().
    std::vector<std::string> commandKeys() const;
    // The payloads of the commands with this key, in order.
    std::vector<nlohmann::json> payloadsOf(std::string_view key) const;
    // The console-channel texts: the payloads of the "clog" commands.
    std::vector<std::string> printed() const;
    // Reports a test failure, at the caller's line, unless commands() equals the list.
    void expectCommands(const std::vector<HostCommand>& expected,
                        const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;
    // Forgets the recorded calls; answers stay.
    void clear();
    // Every recorded call, one per line, for failure messages.
    std::string describe() const;

private:
    engine::JavaCallResult onJavaCall(const engine::JavaCall& call);
    engine::ObjCCallResult onObjCCall(const engine::ObjCCall& call);
    void onConsoleLine(std::string_view line);
    // The answer for a recorded call: a command reply first, then the method's answer.
    HostAnswer answerFor(const HostCall& call) const;

    std::vector<HostCall> calls_;
    std::map<std::string, Responder> responders_;
    std::map<std::string, CommandReply> commandReplies_;
    engine::TargetPlatform previousPlatform_;
    engine::JavaBridge::Implementation previousJava_;
    engine::ObjCBridge::Implementation previousObjC_;
    engine::Console::Sink previousSink_;
};

}  // namespace testsupport
