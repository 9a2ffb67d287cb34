// The scripted host's script: reading its JSON lines and the option shorthands.
#include "HostScript.h"

#include <algorithm>
#include <cmath>

#include "Inputs.h"

namespace playdock_runner {

namespace {

// The largest coordinate a touch may have, in pixels.
constexpr double kLargestCoordinate = 1e6;

// A time member (seconds, finite, not negative); `fallback` when absent, nullopt when bad.
std::optional<double> timeMember(const Json& line, const char* name,
                                 std::optional<double> fallback) {
    // Callers choose what absence means: "after" passes 0.0 and so means at once, while "at"
    // passes nullopt, which makes a missing time as bad as a wrong one.
    if (!line.contains(name)) {
        return fallback;
    }
    const Json& value = line[name];
    // The type is tested first because get<double> throws for a value that is not a number.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0) {
        return std::nullopt;
    }
    return value.get<double>();
}

// The parameter text of a line's "params": a text unchanged, another value as its JSON
// text, none when absent or null.
std::optional<std::string> paramsOf(const Json& line) {
    // The text "5" and the number 5 both give 5, and an object gives its JSON text. What the value
    // was before is lost here; readAction notes separately whether it was an object or a list.
    const auto found = line.find("params");
    if (found == line.end() || found->is_null()) {
        return std::nullopt;
    }
    return found->is_string() ? found->get<std::string>() : found->dump();
}

// A coordinate member; nullopt when it is no number in range.
std::optional<double> coordinateOf(const Json& value) {
    // The limit applies to the absolute value, so negative coordinates are accepted, and 1e6
    // itself is still allowed.
    if (!value.is_number() || std::abs(value.get<double>()) > kLargestCoordinate) {
        return std::nullopt;
    }
    return value.get<double>();
}

// The touch of a "tap": [x, y] line.
bool readTap(const Json& tap, HostAction& action, std::string& error) {
    // The size is tested before the elements are read. The action is written only once both
    // numbers have passed, so the dereferences below cannot meet an empty optional.
    if (!tap.is_array() || tap.size() != 2 || !coordinateOf(tap[0]) || !coordinateOf(tap[1])) {
        error = "\"tap\" must be [x, y] with numbers";
        return false;
    }
    action.kind = HostAction::Kind::Tap;
    action.x = *coordinateOf(tap[0]);
    action.y = *coordinateOf(tap[1]);
    return true;
}

// The touch of a "touch": phase line with "id", "x" and "y".
bool readTouch(const Json& line, HostAction& action, std::string& error) {
    // Reading a missing member of a const Json with [] is undefined, so this relies on readAction
    // having found "touch" first.
    const Json& phase = line["touch"];
    static const std::vector<std::string> kPhases = {"began", "moved", "ended", "cancelled"};
    if (!phase.is_string() ||
        std::find(kPhases.begin(), kPhases.end(), phase.get<std::string>()) == kPhases.end()) {
        error = "\"touch\" must be one of began, moved, ended, cancelled";
        return false;
    }
    // Each contains must stand before the [] that reads the same member. An "id" may be missing,
    // which gives finger 0 below, but 1.5 or a text is refused.
    if (!line.contains("x") || !line.contains("y") || !coordinateOf(line["x"]) ||
        !coordinateOf(line["y"]) || (line.contains("id") && !line["id"].is_number_integer())) {
        error = "a touch needs numbers \"x\" and \"y\" (and a whole \"id\")";
        return false;
    }
    action.kind = HostAction::Kind::Touch;
    action.phase = phase.get<std::string>();
    action.touchId = line.value("id", 0);
    action.x = *coordinateOf(line["x"]);
    action.y = *coordinateOf(line["y"]);
    return true;
}

// A "lifecycle" line: "background", "foreground" or "exit".
bool readLifecycle(const Json& notice, HostAction& action, std::string& error) {
    // A value that is not a text becomes the empty name, which matches none of the three and ends
    // in the same error.
    const std::string name = notice.is_string() ? notice.get<std::string>() : "";
    if (name == "background") {
        action.kind = HostAction::Kind::Background;
    } else if (name == "foreground") {
        action.kind = HostAction::Kind::Foreground;
    } else if (name == "exit") {
        action.kind = HostAction::Kind::ExitCocos;
    } else {
        error = "\"lifecycle\" must be background, foreground or exit";
        return false;
    }
    return true;
}

// A key text member ("command", "message_center", "key") that must not be empty.
bool readKey(const Json& value, const char* name, HostAction& action, std::string& error) {
    // `name` serves only the error message; whichever member the text came from, it is stored in
    // `key`.
    if (!value.is_string() || value.get<std::string>().empty()) {
        error = std::string("\"") + name + "\" must be a text that is not empty";
        return false;
    }
    action.key = value.get<std::string>();
    return true;
}

// The command form of a line: "ncl", "handle" or none.
bool readForm(const Json& line, HostAction& action, std::string& error) {
    // Without "form" the action keeps the default it was created with.
    if (!line.contains("form")) {
        return true;
    }
    const Json& form = line["form"];
    if (!form.is_string() || (form != "ncl" && form != "handle")) {
        error = "\"form\" must be \"ncl\" or \"handle\"";
        return false;
    }
    action.form = form.get<std::string>();
    return true;
}

// The action of a timed line, whatever its time member is called.
bool readAction(const Json& line, HostAction& action, std::string& error) {
    // Parameters are read for every kind of line, before the kind is known, so a tap line with
    // "params" carries them as well.
    action.params = paramsOf(line);
    // `params` holds only text, so this flag records that the script gave an object or a list and
    // not a text that merely looks like one.
    action.structuredParams = line.contains("params") && line["params"].is_structured();
    // The order decides when a line has several of these members: one with both "command" and
    // "tap" is read as a command and its tap is ignored.
    if (line.contains("command")) {
        action.kind = HostAction::Kind::Command;
        return readKey(line["command"], "command", action, error) && readForm(line, action, error);
    }
    if (line.contains("message_center")) {
        action.kind = HostAction::Kind::MessageCenter;
        return readKey(line["message_center"], "message_center", action, error);
    }
    if (line.contains("lifecycle")) {
        return readLifecycle(line["lifecycle"], action, error);
    }
    if (line.contains("tap")) {
        return readTap(line["tap"], action, error);
    }
    if (line.contains("touch")) {
        return readTouch(line, action, error);
    }
    if (line.contains("key")) {
        action.kind = HostAction::Kind::Key;
        return readKey(line["key"], "key", action, error);
    }
    error = "a timed line needs one of command, message_center, lifecycle, tap, touch, key";
    return false;
}

// The replies of a rule: "reply" as one object or a list of them, each timed by "after".
bool readReplies(const Json& reply, std::vector<TimedAction>& replies, std::string& error) {
    // A single reply is wrapped into a list of one so that the loop handles both shapes. An empty
    // list passes and yields no replies.
    const Json list = reply.is_array() ? reply : Json::array({reply});
    for (const Json& entry : list) {
        // An entry that is not an object gets an empty optional, so it ends in the same error as a
        // bad time. The test also keeps timeMember from looking for a member in a number or a
        // text.
        const std::optional<double> after =
            entry.is_object() ? timeMember(entry, "after", 0.0) : std::optional<double>();
        TimedAction timed;
        if (!after) {
            error = "each reply must be an object with a time \"after\" of seconds, not negative";
            return false;
        }
        // `at` holds the delay from "after" here, not a time on the script's timeline. Replies
        // keep their order in the list and are not sorted by delay.
        timed.at = *after;
        if (!readAction(entry, timed.action, error)) {
            error = "reply: " + error;
            return false;
        }
        replies.push_back(std::move(timed));
    }
    return true;
}

// An answer rule line ("on").
bool readRule(const Json& line, AnswerRule& rule, std::string& error) {
    if (!line["on"].is_string() || line["on"].get<std::string>().empty()) {
        error = "\"on\" must be a command key";
        return false;
    }
    rule.on = line["on"].get<std::string>();
    // A missing "when" becomes null, which matches accepts for any payload.
    rule.when = line.value("when", Json());
    if (!rule.when.is_null() && !rule.when.is_object()) {
        error = "\"when\" must be an object of members to match";
        return false;
    }
    rule.ignore = line.value("ignore", false);
    if (line.contains("returns")) {
        rule.returns = line["returns"];
    }
    if (line.contains("reply")) {
        // The list is created before it is read, so "reply": [] leaves an empty list in the rule,
        // which differs from a rule without "reply".
        rule.replies.emplace();
        if (!readReplies(line["reply"], *rule.replies, error)) {
            return false;
        }
    }
    rule.line = line;
    return true;
}

// Whether every member of `wanted` is in `payload` with an equal value.
bool matches(const Json& wanted, const Json& payload) {
    // Null asks for nothing and matches even a payload that is plain text. An empty object also
    // names no members, but it still requires the payload to be an object.
    if (wanted.is_null()) {
        return true;
    }
    if (!payload.is_object()) {
        return false;
    }
    // Members of the payload that `wanted` does not name are ignored: {"id":1} matches
    // {"id":1,"x":2}. Nested values are compared whole, so an extra member inside one of them
    // prevents the match.
    for (const auto& [name, value] : wanted.items()) {
        const auto found = payload.find(name);
        if (found == payload.end() || *found != value) {
            return false;
        }
    }
    return true;
}

// The settings line: "epoch" and "omit".
bool readSettings(const Json& line, HostScript& script, std::string& error) {
    // Both settings may stand on one line. A later "epoch" replaces an earlier one and may be
    // negative, while "omit" lists from several lines add up.
    if (line.contains("epoch")) {
        if (!line["epoch"].is_number() || !std::isfinite(line["epoch"].get<double>())) {
            error = "\"epoch\" must be a number of seconds";
            return false;
        }
        script.epoch = line["epoch"].get<double>();
    }
    if (line.contains("omit")) {
        const Json& keys = line["omit"];
        // The whole list is checked before the first key is added, so a bad entry leaves the
        // omitted keys unchanged.
        if (!keys.is_array() || !std::all_of(keys.begin(), keys.end(),
                                             [](const Json& key) { return key.is_string(); })) {
            error = "\"omit\" must be a list of command keys";
            return false;
        }
        for (const Json& key : keys) {
            script.omitted.push_back(key.get<std::string>());
        }
    }
    return true;
}

}  // namespace

std::optional<HostKind> hostKindNamed(std::string_view name) {
    if (name == "desktop") {
        return HostKind::Desktop;
    }
    if (name == "android") {
        return HostKind::Android;
    }
    if (name == "ios") {
        return HostKind::IOS;
    }
    return std::nullopt;
}

const char* hostKindName(HostKind kind) {
    // These are the names hostKindNamed reads, so a new kind has to be added in both; until then
    // it would be called "desktop" here.
    switch (kind) {
        case HostKind::Android:
            return "android";
        case HostKind::IOS:
            return "ios";
        default:
            return "desktop";
    }
}

Json payloadOf(std::string_view text) {
    // Parsing without exceptions marks a failure as discarded. The text 5 thus becomes a number,
    // while hello, which is no JSON, becomes the JSON text "hello".
    Json value = Json::parse(text, nullptr, false);
    return value.is_discarded() ? Json(std::string(text)) : value;
}

namespace {

// The character a one-letter JSON escape stands for; 0 for any other letter.
char shortEscape(char letter) {
    switch (letter) {
        case '"':
        case '\\':
        case '/':
            return letter;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

// True for a byte that a JSON text may hold as it is and that reads the same in any
// decoding: printable ASCII other than the quote and the backslash.
bool isPlainByte(char byte) {
    // Bytes from 0x80 up are excluded whether char is signed or not: as negative values they fail
    // the first comparison, as large ones the second.
    return byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\';
}

// Reads a JSON text from the front of `text` (its opening quote already taken) through its
// closing quote; nullopt when it holds anything but plain bytes and one-letter escapes.
std::optional<std::string> takePlainText(std::string_view& text) {
    std::string value;
    for (std::size_t start = 0;;) {
        std::size_t stop = start;
        while (stop < text.size() && isPlainByte(text[stop])) {
            ++stop;
        }
        // One more byte must follow the stop: the letter of an escape, or whatever comes after the
        // closing quote. In a command text at least the final brace does. `text` is left untouched
        // on each failure.
        if (stop + 1 >= text.size()) {
            return std::nullopt;
        }
        // Plain bytes are copied as a block, escapes one at a time. For a\nb" the block a is
        // copied, the escape adds a line feed, start moves from 0 to 3, and the block b is copied
        // before the quote ends the text.
        value.append(text.substr(start, stop - start));
        if (text[stop] == '"') {
            text.remove_prefix(stop + 1);
            return value;
        }
        const char escaped = text[stop] == '\\' ? shortEscape(text[stop + 1]) : 0;
        if (escaped == 0) {
            return std::nullopt;
        }
        value += escaped;
        // The backslash and its letter are both passed over.
        start = stop + 2;
    }
}

// Takes `prefix` off the front of `text`; false when the text does not start with it.
bool takePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

}  // namespace

Json commandPayloadOf(std::string_view text) {
    std::string_view rest = text;
    // This is a short way for the exact spelling {"cmd":"...","params":"..."}, without spaces and
    // in that order. It must give the same value as the full parser would. "params" stays a text,
    // even when it holds JSON itself.
    if (takePrefix(rest, R"({"cmd":")")) {
        std::optional<std::string> cmd = takePlainText(rest);
        if (cmd && takePrefix(rest, R"(,"params":")")) {
            std::optional<std::string> params = takePlainText(rest);
            // Only the closing brace may be left. A further member or a trailing space sends the
            // text to the full parser.
            if (params && rest == "}") {
                return Json{{"cmd", std::move(*cmd)}, {"params", std::move(*params)}};
            }
        }
    }
    // The parser gets the whole `text`, since `rest` may already have lost its front.
    return payloadOf(text);
}

bool HostScript::addLine(std::string_view text, std::string& error) {
    // The carriage return counts as a blank, so an empty line of a file with Windows line ends is
    // skipped too.
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos || text[start] == '#') {
        return true;
    }
    Json line;
    try {
        // Unlike payloadOf, this lets the parser throw, because the error message needs the byte
        // where it failed.
        line = Json::parse(text);
    } catch (const Json::parse_error& failure) {
        error = "not JSON at byte " + std::to_string(failure.byte) + ": " + failure.what();
        return false;
    }
    if (!line.is_object()) {
        error = "a line must be a JSON object";
        return false;
    }
    // "on" is tested before "at", so a line with both is an answer rule. A rule is stored only
    // when it has been read completely.
    if (line.contains("on")) {
        AnswerRule rule;
        if (!readRule(line, rule, error)) {
            return false;
        }
        rules.push_back(std::move(rule));
        return true;
    }
    if (line.contains("at")) {
        TimedAction timed;
        const std::optional<double> at = timeMember(line, "at", std::nullopt);
        if (!at) {
            error = "\"at\" must be a number of seconds, not negative";
            return false;
        }
        timed.at = *at;
        if (!readAction(line, timed.action, error)) {
            return false;
        }
        addAction(std::move(timed));
        return true;
    }
    // Settings are considered last: "epoch" or "omit" on a line that also has "on" or "at" is not
    // read.
    if (line.contains("epoch") || line.contains("omit")) {
        return readSettings(line, *this, error);
    }
    error = "a line needs \"at\" (an action), \"on\" (an answer), \"epoch\" or \"omit\"";
    return false;
}

bool HostScript::addText(std::string_view text, std::string& error) {
    std::size_t number = 1;
    while (!text.empty()) {
        // Without a further line break `end` is npos, and substr takes all that is left as the
        // last line.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Reading stops at the first bad line, and what the lines before it added stays in the
        // script.
        if (!addLine(line, error)) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
        // After a final line break the rest is empty and the loop ends, so no extra line is
        // counted.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
    }
    return true;
}

void HostScript::addAction(TimedAction action) {
    // upper_bound finds the first action that is strictly later, so actions with equal times keep
    // the order in which they were added: a new 2 goes behind 1, 2, 2 and before 3. The search
    // needs a sorted timeline, so additions should go through this method.
    const auto later =
        std::upper_bound(timeline.begin(), timeline.end(), action.at,
                         [](double at, const TimedAction& queued) { return at < queued.at; });
    timeline.insert(later, std::move(action));
}

const AnswerRule* HostScript::ruleFor(std::string_view key, const Json& payload) const {
    // The first match wins, so a rule with a "when" must stand before a general one for the same
    // key. The result points into `rules` and is no copy.
    for (const AnswerRule& rule : rules) {
        if (rule.on == key && matches(rule.when, payload)) {
            return &rule;
        }
    }
    return nullptr;
}

std::optional<TimedAction> commandShorthand(std::string_view text) {
    const std::size_t timeEnd = text.find(':');
    if (timeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> at = secondsFrom(text.substr(0, timeEnd));
    // Only the first two colons separate: "2:open:a:b" gives the time 2, the key "open" and the
    // parameter "a:b".
    const std::string_view rest = text.substr(timeEnd + 1);
    const std::size_t keyEnd = rest.find(':');
    TimedAction timed;
    timed.action.key = std::string(rest.substr(0, keyEnd));
    // The time and the key are judged together here; "2:" and "2::x" have an empty key and are
    // refused.
    if (!at || timed.action.key.empty()) {
        return std::nullopt;
    }
    timed.at = *at;
    // "2:open:" gives an empty parameter, whereas "2:open" gives none.
    if (keyEnd != std::string_view::npos) {
        timed.action.params = std::string(rest.substr(keyEnd + 1));
    }
    return timed;
}

std::optional<TimedAction> tapShorthand(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The comma is sought only after the colon, so one inside the time does not count. Without a
    // colon the search starts at 0, and the test below refuses the text anyway.
    const std::size_t comma = text.find(',', colon == std::string_view::npos ? 0 : colon);
    if (colon == std::string_view::npos || comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<double> at = secondsFrom(text.substr(0, colon));
    // For "1.5:100,20" the colon is at 3 and the comma at 7, so the length is 7 - 3 - 1 = 3 and x
    // is read from "100".
    const std::optional<double> x = numberFrom(text.substr(colon + 1, comma - colon - 1));
    const std::optional<double> y = numberFrom(text.substr(comma + 1));
    // The coordinate limit is the same as for taps in a script, so both ways of giving a tap
    // accept the same range.
    if (!at || !x || !y || std::abs(*x) > kLargestCoordinate || std::abs(*y) > kLargestCoordinate) {
        return std::nullopt;
    }
    TimedAction timed;
    timed.at = *at;
    timed.action.kind = HostAction::Kind::Tap;
    timed.action.x = *x;
    timed.action.y = *y;
    return timed;
}

}  // namespace playdock_runner
