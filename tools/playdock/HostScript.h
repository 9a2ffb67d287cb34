// The scripted host's script: JSON lines that say what the host does and when (commands,
// message-center messages, life-cycle notices, touches, keys) and how it answers the host
// methods the framework calls (rules keyed by command key). The runner's `--command` and
// `--tap` options are shorthands of such lines.
//
//   {"at": 1.0, "command": "cocos_pause"}                   a host command at 1 s
//   {"at": 2.0, "command": "k", "params": {"a": 1}, "form": "ncl"}
//   {"at": 1.5, "tap": [640, 360]}                          a touch down and up
//   {"on": "memory_info", "figures": {"usedMemory": 100}}   parameters of a built-in answer
//   {"on": "profile", "returns": {"name": "Ann"}}           what a host method returns
//   {"on": "k", "when": {"a": 1}, "reply": {"after": 0.5, "command": "k_done"}}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace playdock_runner {

using Json = nlohmann::json;

// The host the runner plays; it chooses the route of every host call.
enum class HostKind { Desktop, Android, IOS };

// The kind named "desktop", "android" or "ios"; nullopt for any other name.
std::optional<HostKind> hostKindNamed(std::string_view name);
// The name of a kind, as hostKindNamed() reads it.
const char* hostKindName(HostKind kind);

// Something the host does to the framework.
struct HostAction {
    enum class Kind { Command, MessageCenter, Background, Foreground, ExitCocos, Tap, Touch, Key };
    Kind kind = Kind::Command;
    // The command or message key; the key name for Key ("back").
    std::string key;
    // The parameter text; none when the line gives none.
    std::optional<std::string> params;
    // Whether the script gave the parameter as a JSON object or list rather than a text
    // (the Android form then carries it as such in "dataStr").
    bool structuredParams = false;
    // "ncl" (the Android JSON form) or "handle" (the key/params form); empty for the
    // host's own form.
    std::string form;
    // Touch phase ("began", "moved", "ended", "cancelled") and touch id.
    std::string phase;
    int touchId = 0;
    // View coordinates in pixels from the top left.
    double x = 0;
    double y = 0;
};

// An action and the simulated time it is due at (seconds since the launch; for a reply,
// seconds after the command it answers).
struct TimedAction {
    double at = 0;
    HostAction action;
};

// How the host answers one command key.
struct AnswerRule {
    std::string on;
    // Members the command's parameter must have, compared as JSON; null matches every one.
    Json when;
    // Answer nothing at all, not even the built-in answer.
    bool ignore = false;
    // What the host method returns; replaces the built-in return value.
    std::optional<Json> returns;
    // Commands sent back; given, they replace the built-in replies.
    std::optional<std::vector<TimedAction>> replies;
    // The whole line, for the parameters of the built-in answers ("figures", "fields",
    // "after", "file").
    Json line;
};

struct HostScript {
    std::vector<TimedAction> timeline;
    std::vector<AnswerRule> rules;
    // Command keys left out of the transcript and of the printed calls.
    std::vector<std::string> omitted;
    // The simulated date at the launch, in seconds since the Unix epoch.
    std::optional<double> epoch;

    // Adds one line; false, with the reason, when it is malformed. Blank lines and lines
    // starting with "#" are skipped.
    bool addLine(std::string_view line, std::string& error);
    // Adds every line of a script text; false, with "line N: reason", at the first bad one.
    bool addText(std::string_view text, std::string& error);
    // Adds a timed action, keeping the timeline in time order (stable).
    void addAction(TimedAction action);
    // The first rule for a command whose parameter parses to `payload`; nullptr for none.
    const AnswerRule* ruleFor(std::string_view key, const Json& payload) const;
};

// The `--command T:KEY[:PARAM]` shorthand as a timed action; nullopt when malformed.
std::optional<TimedAction> commandShorthand(std::string_view text);
// The `--tap T:X,Y` shorthand as a timed action; nullopt when malformed.
std::optional<TimedAction> tapShorthand(std::string_view text);

// The payload of a parameter text: its JSON value, or the text itself when it is no JSON.
Json payloadOf(std::string_view text);

// The payload of a command line's text, as payloadOf gives it. The framework's usual form,
// {"cmd":"...","params":"..."} with texts of printable ASCII, is read without the JSON
// parser; any other text goes through payloadOf.
Json commandPayloadOf(std::string_view text);

}  // namespace playdock_runner
