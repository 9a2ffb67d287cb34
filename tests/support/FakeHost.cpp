// The fake host: recording, answering, and reading commands back from recorded calls.
#include "FakeHost.h"

#include <sstream>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The payload of a dictionary's "params" member: absent is null, a text is parsed.
nlohmann::json payloadFromMember(const nlohmann::json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end()) {
        return nullptr;
    }
    // A text member is parsed and other kinds are copied as they are, so "params": "{\"a\":1}" and
    // "params": {"a":1} give the same payload.
    return member->is_string() ? payloadFromText(member->get<std::string>()) : *member;
}

// A command from a key and its parameter text; console text ("clog") is never parsed.
HostCommand commandFromText(std::string key, std::string_view parameter) {
    // Without this exception, a console text 12 would become the number 12, and printed(), which
    // reads each "clog" payload as a string, would throw.
    nlohmann::json payload =
        key == "clog" ? nlohmann::json(std::string(parameter)) : payloadFromText(parameter);
    return HostCommand{std::move(key), std::move(payload)};
}

// The command an Android call carries: the generic message methods and the two methods of
// their own ("load_success" without payload, "sensor_log").
std::optional<HostCommand> commandOfJavaCall(const HostCall& call) {
    const auto& args = call.args;
    // The argument count is checked before args[0] and args[1] are read. A call with another count
    // stays in the record but counts as no command.
    if ((call.method == "receiveLuaMessage" || call.method == "receiveLuaMessageWithReturnValue") &&
        args.size() == 2) {
        return commandFromText(args[0], args[1]);
    }
    if (call.method == "load_success" && args.empty()) {
        return HostCommand{"load_success", nullptr};
    }
    if (call.method == "sensor_log" && args.size() == 1) {
        return commandFromText("sensor_log", args[0]);
    }
    return std::nullopt;
}

// The command of a {"cmd", "params"} dictionary, as iOS and desktop lines carry it.
std::optional<HostCommand> commandOfDictionary(const nlohmann::json& dictionary) {
    // The order of these tests matters: operator[] on a const object requires the key to exist.
    // The is_object() test also turns away the discarded value that a failed parse yields.
    if (!dictionary.is_object() || !dictionary.contains("cmd") || !dictionary["cmd"].is_string()) {
        return std::nullopt;
    }
    std::string key = dictionary["cmd"].get<std::string>();
    if (key == "clog") {
        // Whatever "params" holds, the payload ends up a string, as printed() requires: a text
        // stays as it is, {"a":1} becomes its JSON text, and an explicit null becomes "null".
        const auto& params = dictionary.value("params", nlohmann::json(""));
        return HostCommand{key, params.is_string() ? params : nlohmann::json(params.dump())};
    }
    return HostCommand{std::move(key), payloadFromMember(dictionary, "params")};
}

// The command an iOS call carries: "CocosView" commands and "CocosInterface" console text.
std::optional<HostCommand> commandOfObjCCall(const HostCall& call) {
    if (call.className == "CocosView" &&
        (call.method == "executeCommand" || call.method == "executeReturnableCommand")) {
        return commandOfDictionary(call.dictionary);
    }
    if (call.className == "CocosInterface" && call.method == "clog" &&
        call.dictionary.is_object()) {
        const auto& log = call.dictionary.value("log", nlohmann::json(""));
        return HostCommand{"clog", log.is_string() ? log : nlohmann::json(log.dump())};
    }
    return std::nullopt;
}

// The command of a desktop line: "<tag>\t<rest>" for the two command tags and "ccprint".
std::optional<HostCommand> commandOfConsoleLine(const HostCall& call) {
    // Only the first tab separates the tag, so tabs in the remainder survive: "ccprint\ta\tb"
    // gives the text "a\tb".
    const std::size_t tab = call.line.find('\t');
    if (tab == std::string::npos) {
        return std::nullopt;
    }
    const std::string tag = call.line.substr(0, tab);
    // The view points into call.line, so it needs no copy and stays valid throughout this
    // function. With the tab as last character, tab + 1 equals the length, which substr still
    // accepts.
    const std::string_view rest = std::string_view(call.line).substr(tab + 1);
    if (tag == "ccprint") {
        return HostCommand{"clog", std::string(rest)};
    }
    if (tag == "executeCommand" || tag == "executeCommandWithReturn") {
        // With exceptions turned off, malformed JSON comes back as a discarded value, and
        // commandOfDictionary answers nullopt for it. The line is then simply no command.
        return commandOfDictionary(nlohmann::json::parse(rest, nullptr, false));
    }
    return std::nullopt;
}

// The command a call carries, if it carries one.
std::optional<HostCommand> commandOf(const HostCall& call) {
    // Commands are not stored but derived from the call on demand. Both commands() and answerFor()
    // come through here, so answerCommand() matches the same keys that a test reads back.
    switch (call.route) {
        case HostRoute::Java:
            return commandOfJavaCall(call);
        case HostRoute::ObjC:
            return commandOfObjCCall(call);
        case HostRoute::Console:
            return commandOfConsoleLine(call);
    }
    return std::nullopt;
}

// The route's name in failure messages.
const char* routeName(HostRoute route) {
    switch (route) {
        case HostRoute::Java:
            return "Java";
        case HostRoute::ObjC:
            return "ObjC";
        case HostRoute::Console:
            return "Console";
    }
    return "?";
}

// One recorded call as one readable line.
std::string describeCall(const HostCall& call) {
    std::ostringstream out;
    out << routeName(call.route) << ' ';
    switch (call.route) {
        case HostRoute::Java:
            // Dumping the arguments as a JSON array quotes them and escapes line breaks, so the
            // bounds of each argument stay visible and the call stays on one line.
            out << call.className << '.' << call.method << ' ' << call.signature << ' '
                << nlohmann::json(call.args).dump();
            break;
        case HostRoute::ObjC:
            out << call.className << '.' << call.method << ' ' << call.dictionary.dump();
            break;
        case HostRoute::Console:
            out << call.line;
            break;
    }
    return out.str();
}

// A list of commands, one indented line each.
std::string describeCommands(const std::vector<HostCommand>& commands) {
    std::ostringstream out;
    for (const auto& command : commands) {
        out << "  " << command << '\n';
    }
    return out.str();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const HostCommand& command) {
    // The payload is printed as JSON so that a mismatch in kind shows: the string "7" appears with
    // quotes and the number 7 without.
    return out << '{' << command.key << ", " << command.payload.dump() << '}';
}

std::vector<std::string> keysOf(const std::vector<HostCommand>& commands) {
    std::vector<std::string> keys;
    for (const auto& command : commands) {
        keys.push_back(command.key);
    }
    return keys;
}

HostAnswer HostAnswer::failure() {
    return HostAnswer{false, std::nullopt, std::nullopt, std::nullopt};
}

HostAnswer HostAnswer::withText(std::string text) {
    return HostAnswer{true, std::move(text), std::nullopt, std::nullopt};
}

// Only the Java route hands the number on. Given to an Objective-C call, this answer means success
// without a value, because onObjCCall reads just ok and value.
HostAnswer HostAnswer::withNumber(double number) {
    return HostAnswer{true, std::nullopt, number, std::nullopt};
}

HostAnswer HostAnswer::withValue(nlohmann::json value) {
    return HostAnswer{true, std::nullopt, std::nullopt, std::move(value)};
}

nlohmann::json payloadFromText(std::string_view text) {
    // Parsing without exceptions lets plain text fall back to a string: 7 becomes a number,
    // {"a":1} an object, and hello stays "hello". The text null becomes a null payload, the same
    // as an absent parameter.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json(std::string(text)) : parsed;
}

// The initializers save the current platform, bridges and sink before the body replaces them; the
// destructor depends on that order. The installed lambdas capture this, so the hooks are tied to
// this object's address and lifetime.
FakeHost::FakeHost(engine::TargetPlatform platform)
    : previousPlatform_(engine::Platform::getTargetPlatform()),
      previousJava_(engine::JavaBridge::getImplementation()),
      previousObjC_(engine::ObjCBridge::getImplementation()),
      previousSink_(engine::Console::getSink()) {
    engine::Platform::setTargetPlatform(platform);
    engine::JavaBridge::setImplementation(
        [this](const engine::JavaCall& call) { return onJavaCall(call); });
    engine::ObjCBridge::setImplementation(
        [this](const engine::ObjCCall& call) { return onObjCCall(call); });
    engine::Console::setSink([this](std::string_view line) { onConsoleLine(line); });
}

// Nested hosts must be destroyed in reverse order of creation. An inner host has saved the outer
// one's lambdas, and putting them back after the outer host is gone would leave hooks pointing at
// a dead object.
FakeHost::~FakeHost() {
    engine::Platform::setTargetPlatform(previousPlatform_);
    engine::JavaBridge::setImplementation(std::move(previousJava_));
    engine::ObjCBridge::setImplementation(std::move(previousObjC_));
    engine::Console::setSink(std::move(previousSink_));
}

void FakeHost::setPlatform(engine::TargetPlatform platform) {
    engine::Platform::setTargetPlatform(platform);
}

void FakeHost::answer(const std::string& method, HostAnswer answer) {
    // A fixed answer is wrapped as a responder that returns a copy on each call. One map thus
    // serves both overloads and fail(), and the latest registration for a method replaces the
    // earlier one.
    responders_[method] = [answer](const HostCall&) { return answer; };
}

void FakeHost::answer(const std::string& method, Responder responder) {
    responders_[method] = std::move(responder);
}

void FakeHost::fail(const std::string& method) {
    answer(method, HostAnswer::failure());
}

void FakeHost::answerCommand(const std::string& key, CommandReply reply) {
    commandReplies_[key] = std::move(reply);
}

// The reference is to the live record: further host calls extend it and may move its elements, and
// clear() empties it. Copy what has to outlast those.
const std::vector<HostCall>& FakeHost::calls() const {
    return calls_;
}

std::vector<HostCall> FakeHost::calls(HostRoute route) const {
    std::vector<HostCall> selected;
    for (const auto& call : calls_) {
        if (call.route == route) {
            selected.push_back(call);
        }
    }
    return selected;
}

std::vector<std::string> FakeHost::consoleLines() const {
    std::vector<std::string> lines;
    for (const auto& call : calls(HostRoute::Console)) {
        lines.push_back(call.line);
    }
    return lines;
}

std::vector<HostCommand> FakeHost::commands() const {
    std::vector<HostCommand> found;
    for (const auto& call : calls_) {
        // Calls that carry no command are skipped, so positions in this list need not match
        // positions in calls().
        if (auto command = commandOf(call)) {
            found.push_back(std::move(*command));
        }
    }
    return found;
}

std::vector<HostCommand> FakeHost::commandsExcept(const std::set<std::string>& ignoredKeys) const {
    std::vector<HostCommand> kept = commands();
    // commands() returns a fresh list, so erasing from it leaves the recorded calls untouched.
    std::erase_if(kept,
                  [&](const HostCommand& command) { return ignoredKeys.contains(command.key); });
    return kept;
}

std::vector<std::string> FakeHost::commandKeys() const {
    return keysOf(commands());
}

std::vector<nlohmann::json> FakeHost::payloadsOf(std::string_view key) const {
    std::vector<nlohmann::json> payloads;
    for (const auto& command : commands()) {
        if (command.key == key) {
            payloads.push_back(command.payload);
        }
    }
    return payloads;
}

std::vector<std::string> FakeHost::printed() const {
    std::vector<std::string> texts;
    for (const auto& payload : payloadsOf("clog")) {
        // get<std::string>() throws for any other kind. This holds because each path that produces
        // a "clog" command stores its payload as a string.
        texts.push_back(payload.get<std::string>());
    }
    return texts;
}

void FakeHost::expectCommands(const std::vector<HostCommand>& expected, const char* file,
                              int line) const {
    const auto actual = commands();
    // The comparison covers order, length and payloads. JSON equality compares numbers by value,
    // so a payload of 1 equals 1.0, while "1" differs from both.
    if (actual == expected) {
        return;
    }
    // The failure is non-fatal, so the test goes on. The raw calls are added because one that
    // could not be read as a command is absent from the "actual" list.
    ADD_FAILURE_AT(file, line) << "host commands differ\nexpected:\n"
                               << describeCommands(expected) << "actual:\n"
                               << describeCommands(actual) << "calls:\n"
                               << describe();
}

void FakeHost::clear() {
    calls_.clear();
}

std::string FakeHost::describe() const {
    std::string text;
    for (const auto& call : calls_) {
        text += "  " + describeCall(call) + '\n';
    }
    return text;
}

engine::JavaCallResult FakeHost::onJavaCall(const engine::JavaCall& call) {
    HostCall recorded;
    recorded.route = HostRoute::Java;
    recorded.className = call.className;
    recorded.method = call.methodName;
    recorded.signature = call.signature;
    recorded.args = call.args;
    // The call is recorded before it is answered, so a responder that inspects the host finds its
    // own call there, and calls it makes itself come later in the record. The vector gets a copy:
    // a nested call may reallocate calls_, while the local one handed to answerFor stays valid.
    calls_.push_back(recorded);
    const HostAnswer answer = answerFor(recorded);
    return engine::JavaCallResult{answer.ok, answer.text, answer.number};
}

engine::ObjCCallResult FakeHost::onObjCCall(const engine::ObjCCall& call) {
    HostCall recorded;
    recorded.route = HostRoute::ObjC;
    recorded.className = call.className;
    recorded.method = call.methodName;
    recorded.dictionary = call.arguments;
    calls_.push_back(recorded);
    const HostAnswer answer = answerFor(recorded);
    return engine::ObjCCallResult{answer.ok, answer.value};
}

void FakeHost::onConsoleLine(std::string_view line) {
    HostCall recorded;
    recorded.route = HostRoute::Console;
    recorded.line = std::string(line);
    // Console output expects no reply, so nothing is looked up and the local record can be moved
    // into the list.
    calls_.push_back(std::move(recorded));
}

HostAnswer FakeHost::answerFor(const HostCall& call) const {
    // The command key is tried before the method name, since one generic method carries many
    // commands. A key with a reply therefore still succeeds after fail("receiveLuaMessage"), while
    // other keys sent through that method fail.
    if (auto command = commandOf(call)) {
        if (auto reply = commandReplies_.find(command->key); reply != commandReplies_.end()) {
            // The reply runs from a copy because it may register a new reply for its own key,
            // which would otherwise destroy the function while it is executing.
            const CommandReply replyCopy = reply->second;
            nlohmann::json value = replyCopy(command->payload);
            // Both forms are filled so that each route can take its own: the number 7 and the
            // string "7" both give the text 7, but value keeps their kind. The text must be made
            // before value is moved away.
            std::string text = value.is_string() ? value.get<std::string>() : value.dump();
            return HostAnswer{true, std::move(text), std::nullopt, std::move(value)};
        }
    }
    if (auto responder = responders_.find(call.method); responder != responders_.end()) {
        // Copied for the same reason as a command reply: the responder may replace its own entry
        // while it runs.
        const Responder responderCopy = responder->second;
        return responderCopy(call);
    }
    return HostAnswer{};
}

}  // namespace testsupport
