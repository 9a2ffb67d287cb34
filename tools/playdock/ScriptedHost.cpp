// The scripted host: the platform routes, the built-in answers and the timed actions.
#include "ScriptedHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Inputs.h"

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;

// The Android host's interface class, in its slash and its dot form.
constexpr const char* kInterfaceClass =
    "com/tovik/android/lumba/dp/service/cocos/CocosV2NativeInterface";
constexpr const char* kInterfaceClassDots =
    "com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface";

// The simulated date at the launch when the script gives none: 2024-01-01 00:00 UTC.
constexpr double kDefaultEpoch = 1704067200;
// Seconds after the request that the built-in report answer comes.
constexpr double kReportDelay = 0.5;
// Frame times are sums of doubles: an action due within this much of now is due now.
constexpr double kTimeTolerance = 1e-6;

// The memory figures of the built-in answer, in megabytes.
const Json& defaultMemoryFigures() {
    // Built on first use and shared after that; merged() takes its base by value, so a rule's
    // figures change a copy. The figures agree with each other: 2900 used and 1196 free make 4096,
    // and 180 used and 332 free make 512.
    static const Json figures = {
        {"memorySize", 4096},   {"usedMemory", 2900},   {"freeMemory", 1196}, {"appMaxMemory", 512},
        {"appUsedMemory", 180}, {"appFreeMemory", 332}, {"cocosTimes", 1},    {"lowMemory", false}};
    return figures;
}

// What the message center's queries return when the script says nothing.
const Json& defaultQueryAnswers() {
    // The keys are command keys: builtInAnswer returns the value found under the key at once and
    // schedules no reply. A key added here answers only if no branch of builtInAnswer takes it
    // first.
    static const Json answers = {{"profile", {{"userId", "desktop-user"}, {"nickname", "Player"}}},
                                 {"user_id", "desktop-user"},
                                 {"get_device_name", "playdock desktop"},
                                 {"get_user_point", 0},
                                 {"get_user_point_remain_today", 10},
                                 {"get_show_point_remain_toast", false}};
    return answers;
}

// The object members of `extra` over those of `base`.
Json merged(Json base, const Json* extra) {
    // No member, or one that is not an object, leaves the base as it is.
    if (extra != nullptr && extra->is_object()) {
        for (const auto& [name, value] : extra->items()) {
            // The merge is shallow: a member replaces the whole value of the same name, nested
            // objects included, and a name that the base lacks is added.
            base[name] = value;
        }
    }
    return base;
}

// A rule's member, or nullptr.
const Json* ruleMember(const AnswerRule* rule, const char* name) {
    // The check has to come before the lookup below, because operator[] on a constant Json object
    // must not be given a missing name. The pointer returned points into the rule itself and lives
    // only as long as the rule does.
    if (rule == nullptr || !rule->line.contains(name)) {
        return nullptr;
    }
    return &rule->line[name];
}

// A rule's delay member; the fallback when absent or no number of seconds.
double ruleDelay(const AnswerRule* rule, double fallback) {
    const Json* after = ruleMember(rule, "after");
    // Zero counts as a given delay, so "after": 0 brings the report answer in without its usual
    // half second, while -1 or "2" gives the fallback.
    return after != nullptr && after->is_number() && after->get<double>() >= 0
               ? after->get<double>()
               : fallback;
}

// A text member of an object; "" when absent or no text.
std::string textMember(const Json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || !object[name].is_string()) {
        return "";
    }
    return object[name].get<std::string>();
}

// A number written as a host writes it: at most 6 significant digits.
std::string numberText(double number) {
    // For example 2.5 gives "2.5" and 12.3456789 gives "12.3457"; even a negative number with a
    // three-digit exponent fits the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

// An audio id of a request: the "id" text or number; nullopt when there is none.
std::optional<int> audioIdOf(const Json& request) {
    if (!request.is_object() || !request.contains("id")) {
        return std::nullopt;
    }
    const Json& id = request["id"];
    if (id.is_number_integer()) {
        return id.get<int>();
    }
    // std::stoi throws when the text does not begin with a number and when the number does not fit
    // an int; both count as no id, so a bad request cannot throw through the C callback from here.
    try {
        return id.is_string() ? std::optional<int>(std::stoi(id.get<std::string>())) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The simulated time as written: whole milliseconds.
double stamp(double seconds) {
    // For example 1.0166667 becomes 1017 / 1000 = 1.017, which keeps the rounding noise of summed
    // frame times out of the transcript.
    return std::round(seconds * 1000) / 1000;
}

// Hands an answer to the framework through the C interface's result setters.
void giveResult(const std::optional<Json>& value, playdock_host_result* result) {
    // The result is left untouched here, so a JSON null and a missing value look the same to the
    // caller.
    if (!value || value->is_null()) {
        return;
    }
    if (value->is_string()) {
        playdock_host_result_set_text(result, value->get_ref<const std::string&>().c_str());
    } else if (value->is_number() || value->is_boolean()) {
        // Json does not count a boolean as a number, so it is tested for separately and passed as
        // 1 or 0.
        playdock_host_result_set_number(
            result, value->is_boolean() ? (value->get<bool>() ? 1 : 0) : value->get<double>());
    } else {
        playdock_host_result_set_json(result, value->dump().c_str());
    }
}

// The text a Java String result carries: texts unchanged, other values as JSON text.
std::optional<Json> asJavaText(const std::optional<Json>& value) {
    // For example 10 becomes "10" and false becomes "false", so that giveResult takes its text
    // branch. A null stays null instead of turning into the text "null".
    if (!value || value->is_null() || value->is_string()) {
        return value;
    }
    return Json(value->dump());
}

// A C string argument, "" for NULL.
std::string textOf(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// The command key that a console line of the bridge echoes ("lua -> native success: k",
// "lua -> native failed: cmd = k, ret = ..."); "" for any other line.
std::string echoedKey(const std::string& log) {
    for (const std::string_view prefix : {"lua -> native success: ", "lua -> native failed: "}) {
        if (log.starts_with(prefix)) {
            std::string rest = log.substr(prefix.size());
            if (rest.starts_with("cmd = ")) {
                // In "cmd = share, ret = 1" the comma is at 11, and 11 - 6 = 5 characters from
                // position 6 give "share". Without a comma the whole rest is the key.
                rest = rest.substr(6, rest.find(',') == std::string::npos ? std::string::npos
                                                                          : rest.find(',') - 6);
            }
            return rest;
        }
    }
    return "";
}

// Prints one line on standard output.
void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// Reports a refusal of the C interface on stderr.
void reportRefusal(const char* what, int status) {
    if (status != PLAYDOCK_OK) {
        std::fprintf(stderr, "playdock: %s refused: %s\n", what, playdock_last_error());
    }
}

}  // namespace

// The transcript is built from the member workspace_, since the parameter of that name has been
// moved from by then. Members are initialized in the order of their declaration, so workspace_
// must stay declared before transcript_.
ScriptedHost::ScriptedHost(HostKind kind, HostScript script, fs::path workspace,
                           fs::path scriptFolder, bool answering, bool recording)
    : kind_(kind),
      script_(std::move(script)),
      workspace_(std::move(workspace)),
      scriptFolder_(std::move(scriptFolder)),
      transcript_(workspace_.string()),
      answering_(answering),
      recording_(recording) {
    // The script's timeline goes into the same queue as later replies. Scheduling in list order
    // gives actions of equal time ascending order numbers, so they run in the order listed.
    for (TimedAction& timed : script_.timeline) {
        schedule(timed.at, std::move(timed.action));
    }
    // The actions were moved out above, so the emptied entries are dropped and pending_ is their
    // one owner.
    script_.timeline.clear();
}

// The callbacks were registered with this object's address; they are taken back here so that the
// framework does not call into a destroyed host.
ScriptedHost::~ScriptedHost() {
    playdock_set_java_static_call(nullptr, nullptr);
    playdock_set_objc_class_call(nullptr, nullptr);
    playdock_set_console_line(nullptr, nullptr);
    playdock_set_audio_finished(nullptr, nullptr);
    playdock_set_clock(nullptr, nullptr);
}

// Registers this object's address with the framework, so the host must stay where it is until its
// destructor takes the callbacks back. The iOS and the desktop kind both get the Objective-C
// route; only Android gets the Java route.
bool ScriptedHost::install(bool simulatedClock) {
    const int platform = kind_ == HostKind::Android ? PLAYDOCK_PLATFORM_ANDROID
                         : kind_ == HostKind::IOS   ? PLAYDOCK_PLATFORM_IPHONE
                                                    : PLAYDOCK_PLATFORM_DESKTOP;
    const bool android = kind_ == HostKind::Android;
    // The braces evaluate their calls from left to right, so the platform is set first. All the
    // calls are made even if one is refused; the loop below then reports the first refusal and
    // returns false.
    const int statuses[] = {
        playdock_set_target_platform(platform),
        playdock_set_java_static_call(android ? onJava : nullptr, this),
        playdock_set_objc_class_call(android ? nullptr : onObjC, this),
        playdock_set_console_line(onConsole, this),
        playdock_set_audio_finished(onAudioFinished, this),
        playdock_set_clock(simulatedClock ? onClock : nullptr, this),
    };
    for (const int status : statuses) {
        if (status != PLAYDOCK_OK) {
            reportRefusal("installing the host", status);
            return false;
        }
    }
    return true;
}

// Sets the time that schedule, onClock and the transcript use, then performs what is due. It has
// to run before each frame with the run's time in seconds, or scheduled actions stay waiting and
// the simulated clock stands still.
void ScriptedHost::beforeFrame(double now) {
    now_ = now;
    // Actions that these ones bring about wait for the next frame, so that a reply that
    // answers itself cannot hold the frame up for ever.
    const std::size_t endOrder = nextOrder_;
    while (!pending_.empty()) {
        // pending_ is not kept sorted, so the earliest action is searched for each time; of two
        // with the same time, the one scheduled first wins.
        const auto first = std::min_element(
            pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
                return a.at < b.at || (a.at == b.at && a.order < b.order);
            });
        // An action scheduled during this loop has an order of endOrder or more. If 7 was the next
        // order at the start, a reply numbered 7 ends the loop even if its delay is 0.
        if (first->at > now_ + kTimeTolerance || first->order >= endOrder) {
            break;
        }
        // The action is moved out and erased before it is performed, because performing it can
        // call schedule, which may grow pending_ and invalidate the iterator.
        const HostAction action = std::move(first->action);
        pending_.erase(first);
        perform(action);
    }
}

// Answers a static Java call and logs it. The outer optional of the answer says whether the host
// has such a method, which becomes the return value 1 or 0; the inner one holds the value, if the
// method gives any.
int ScriptedHost::onJava(void* self, const char* className, const char* method,
                         const char* signature, const char* const* args, std::size_t count,
                         playdock_host_result* result) {
    auto* host = static_cast<ScriptedHost*>(self);
    std::vector<std::string> texts;
    for (std::size_t index = 0; index < count; ++index) {
        texts.push_back(textOf(args[index]));
    }
    // For the message methods the command key is the first argument; any other method is known by
    // its own name. This key is what the script's omitted list is compared with.
    const std::string key = textOf(method).starts_with("receiveLuaMessage") && !texts.empty()
                                ? texts[0]
                                : textOf(method);
    const std::optional<std::optional<Json>> answer =
        host->javaCall(textOf(className), textOf(method), texts);
    Json entry = {{"route", "java"},
                  {"class", textOf(className)},
                  {"method", textOf(method)},
                  {"signature", textOf(signature)},
                  {"args", texts},
                  {"answer", {{"ok", answer.has_value()}}}};
    if (answer && *answer) {
        entry["answer"]["returns"] = **answer;
        giveResult(*answer, result);
    }
    // The call is recorded after it was answered, so the entry can hold the answer. The replies
    // that answer schedules are performed later, in beforeFrame, so their entries still follow
    // this one.
    host->recordCall(std::move(entry), key, key == "clog" && texts.size() > 1 ? texts[1] : "");
    return answer.has_value() ? 1 : 0;
}

// The counterpart of onJava for Objective-C class calls, with the same nested answer. The
// arguments come as one dictionary in JSON text; NULL means a method without an argument, which
// the selector shows by having no colon.
int ScriptedHost::onObjC(void* self, const char* className, const char* method,
                         const char* dictionary, playdock_host_result* result) {
    auto* host = static_cast<ScriptedHost*>(self);
    const Json argument = dictionary != nullptr ? payloadOf(dictionary) : Json();
    const std::optional<std::optional<Json>> answer =
        host->objcCall(textOf(className), textOf(method), argument);
    Json entry = {{"route", "objc"},
                  {"class", textOf(className)},
                  {"method", textOf(method)},
                  {"selector", textOf(method) + (dictionary != nullptr ? ":" : "")},
                  {"args", dictionary != nullptr ? Json::array({argument}) : Json::array()},
                  {"answer", {{"ok", answer.has_value()}}}};
    if (answer && *answer) {
        entry["answer"]["returns"] = **answer;
        giveResult(*answer, result);
    }
    const bool clog = textOf(className) == "CocosInterface" && textOf(method) == "clog";
    // A clog call is listed under the key "clog" with its log text, so that omitted can look into
    // the text for an echoed command; other calls use the "cmd" member of their dictionary.
    host->recordCall(std::move(entry), clog ? "clog" : textMember(argument, "cmd"),
                     clog ? textMember(argument, "log") : "");
    return answer.has_value() ? 1 : 0;
}

void ScriptedHost::onConsole(void* self, const char* line) {
    auto* host = static_cast<ScriptedHost*>(self);
    const std::string text = textOf(line);
    const std::size_t tab = text.find('\t');
    // A line reads as a tag, a tab and the rest. Without a tab the tag is empty and matches none
    // of the names below, so the uses of tab + 1 are reached only when a tab was found.
    const std::string tag = tab == std::string::npos ? std::string() : text.substr(0, tab);
    std::string key = tag == "ccprint" ? "clog" : "";
    const std::string log = tag == "ccprint" ? text.substr(tab + 1) : "";
    const bool isCommand = tag == "executeCommand" || tag == "executeCommandWithReturn";
    Json command;
    if (isCommand) {
        command = commandPayloadOf(std::string_view(text).substr(tab + 1));
        key = textMember(command, "cmd");
        const std::optional<std::string> params =
            command.is_object() && command.contains("params") && command["params"].is_string()
                ? std::optional<std::string>(command["params"].get<std::string>())
                : std::nullopt;
        // A command that arrives as a console line has no way to receive a result, so the returned
        // value is dropped; only replies that are scheduled reach the game.
        host->answer(key, params);
    }
    if (!host->quiet_ && !host->omitted(key, log)) {
        printLine(text);
    }
    // A console line is only ever recorded, never printed again: without a transcript
    // there is nothing to build.
    if (host->recording_) {
        // The command is moved into the entry, which is possible because its key and params were
        // copied out above.
        Json entry = isCommand ? Json{{"route", "console"},
                                      {"method", tag},
                                      {"args", Json::array({std::move(command)})}}
                               : Json{{"route", "console"}, {"line", text}};
        host->recordCall(std::move(entry), key, log);
    }
}

// Seconds since 1970: at 2.5 seconds into a run without an epoch in the script the clock says
// 1704067202.5. As now_ is set by beforeFrame, the time stands still within a frame.
double ScriptedHost::onClock(void* self) {
    const auto* host = static_cast<ScriptedHost*>(self);
    return host->script_.epoch.value_or(kDefaultEpoch) + host->now_;
}

void ScriptedHost::onAudioFinished(void* self, int audioId, const char*) {
    auto* host = static_cast<ScriptedHost*>(self);
    const auto sound = host->sounds_.find(audioId);
    // Only sounds that answerAudio started and that were not stopped since are in the map, so a
    // stopped sound gets no completion command.
    if (sound == host->sounds_.end()) {
        return;
    }
    if (!sound->second.completionKey.empty()) {
        HostAction completion;
        completion.key = sound->second.completionKey;
        // The id is sent as text because the play request also returned it as text, and the game
        // can compare the two.
        completion.params =
            Json({{"id", std::to_string(audioId)}, {"path", sound->second.path}}).dump();
        // A delay of 0 queues the command for a later beforeFrame instead of calling into the game
        // from within the audio callback.
        host->schedule(0, std::move(completion));
    }
    host->sounds_.erase(sound);
}

std::optional<std::optional<Json>> ScriptedHost::javaCall(const std::string& className,
                                                          const std::string& method,
                                                          const std::vector<std::string>& args) {
    // An empty outer optional makes onJava return 0, as for a class or method that the host does
    // not have. The number of arguments is part of the match below.
    if (className != kInterfaceClass && className != kInterfaceClassDots) {
        return std::nullopt;
    }
    if ((method == "receiveLuaMessage" || method == "receiveLuaMessageWithReturnValue") &&
        args.size() == 2) {
        const std::optional<Json> value = answer(args[0], args[1]);
        // Both branches have the type std::optional<Json>, so std::nullopt here fills the inner
        // optional: the call succeeded and has no value. It does not mean the unknown method that
        // the last line of this function reports.
        return method == "receiveLuaMessage" ? std::nullopt : asJavaText(value);
    }
    if (method == "load_success" && args.empty()) {
        answer("load_success", std::nullopt);
        return std::optional<Json>();
    }
    if (method == "sensor_log" && args.size() == 1) {
        answer("sensor_log", args[0]);
        return std::optional<Json>();
    }
    if ((method == "_exitGame" || method == "getPoint") && args.empty()) {
        // getPoint always gives its caller a value: 0 when the script has none or the host is not
        // answering. _exitGame drops whatever the script returns.
        const std::optional<Json> value = answer(method, std::nullopt);
        return method == "getPoint" ? std::optional<Json>(value.value_or(Json(0)))
                                    : std::optional<Json>();
    }
    return std::nullopt;
}

std::optional<std::optional<Json>> ScriptedHost::objcCall(const std::string& className,
                                                          const std::string& method,
                                                          const Json& dictionary) {
    if (className == "CocosView" &&
        (method == "executeCommand" || method == "executeReturnableCommand")) {
        // Params that are not text are treated as absent. A call without a dictionary arrives as a
        // null Json, for which contains is false, so it takes the same way.
        const std::optional<std::string> params =
            dictionary.contains("params") && dictionary["params"].is_string()
                ? std::optional<std::string>(dictionary["params"].get<std::string>())
                : std::nullopt;
        // The result is wrapped in the outer optional, so the call counts as handled even when the
        // command is ignored or has no value.
        return answer(textMember(dictionary, "cmd"), params);
    }
    if (className == "CocosView" && method == "end") {
        return std::optional<Json>();
    }
    // Log lines and exception reports are accepted without passing through answer, so neither the
    // observer nor the script's rules see them.
    if ((className == "CocosInterface" && method == "clog") ||
        (className == "CocosReporter" && method == "reportException")) {
        return std::optional<Json>();
    }
    return std::nullopt;
}

// All routes bring their commands here. A matching rule is tried first and the built-in answers
// last; the value returned is the immediate result, while replies are queued with schedule.
std::optional<Json> ScriptedHost::answer(const std::string& key,
                                         const std::optional<std::string>& params) {
    // The exit flag and the observer come before the answering_ test, so they work even for a host
    // that only listens. Once set here, exited_ stays set through later commands.
    exited_ = exited_ || key == "exit_game";
    if (observer_) {
        observer_(key, params);
    }
    if (!answering_) {
        return std::nullopt;
    }
    const Json payload = params ? payloadOf(*params) : Json();
    const AnswerRule* rule = script_.ruleFor(key, payload);
    // An ignored command gets neither a value nor a reply, and the built-in answer is held back as
    // well.
    if (rule != nullptr && rule->ignore) {
        return std::nullopt;
    }
    // A rule with returns or replies replaces the built-in answer completely: one with replies
    // alone returns no value, one with returns alone sends nothing later.
    if (rule != nullptr && (rule->returns || rule->replies)) {
        for (const TimedAction& reply : rule->replies.value_or(std::vector<TimedAction>())) {
            // The action is copied, not moved, so the rule keeps its replies for the next matching
            // command.
            schedule(reply.at, reply.action);
        }
        return rule->returns;
    }
    // A rule with neither is not lost: its members, such as "after", "figures", "fields" or
    // "file", adjust the built-in answer.
    return builtInAnswer(key, payload, rule);
}

// Sound requests and the default queries give their value at once. The memory, report, network and
// image requests return nothing and schedule a message instead, which the game gets in a later
// beforeFrame.
std::optional<Json> ScriptedHost::builtInAnswer(const std::string& key, const Json& payload,
                                                const AnswerRule* rule) {
    if (key == "media_audio") {
        return answerAudio(payload);
    }
    if (key == "memory_info") {
        answerMemory(payload, rule);
    } else if (key == "report_request") {
        answerReport(payload, rule);
    } else if (key == "network_request") {
        answerNetwork(payload, rule);
    } else if (key == "image_download") {
        answerImage(payload, rule);
    } else if (defaultQueryAnswers().contains(key)) {
        return defaultQueryAnswers()[key];
    }
    return std::nullopt;
}

std::optional<Json> ScriptedHost::answerAudio(const Json& request) {
    const std::string operation = textMember(request, "operation");
    const std::string path = textMember(request, "path");
    if (operation == "play") {
        int id = 0;
        const bool loop = request.is_object() && request.value("loop", false) == true;
        const int status = playdock_audio_play(path.c_str(), loop ? 1 : 0, &id);
        if (status != PLAYDOCK_OK) {
            reportRefusal("the sound", status);
            return std::nullopt;
        }
        // Kept so that onAudioFinished can find the completion command by the id. An empty key
        // means that the game asked for none.
        sounds_[id] = {path, textMember(request, "playCompletionCallback")};
        return Json(std::to_string(id));
    }
    if (operation == "duration") {
        double seconds = 0;
        const int status = playdock_audio_file_duration(path.c_str(), &seconds);
        reportRefusal("the sound's length", status);
        return status == PLAYDOCK_OK ? std::optional<Json>(numberText(seconds)) : std::nullopt;
    }
    static const std::map<std::string, int> kOperations = {{"pause", PLAYDOCK_AUDIO_PAUSE},
                                                           {"resume", PLAYDOCK_AUDIO_RESUME},
                                                           {"stop", PLAYDOCK_AUDIO_STOP},
                                                           {"pauseAll", PLAYDOCK_AUDIO_PAUSE_ALL},
                                                           {"resumeAll", PLAYDOCK_AUDIO_RESUME_ALL},
                                                           {"stopAll", PLAYDOCK_AUDIO_STOP_ALL}};
    const auto known = kOperations.find(operation);
    const std::optional<int> id = audioIdOf(request);
    // The single operations need an id; those ending in "All" do without and pass 0. An unknown
    // operation, or one whose id is missing, does nothing.
    if (known != kOperations.end() && (id || operation.ends_with("All"))) {
        reportRefusal("the sound operation", playdock_audio_control(id.value_or(0), known->second));
        if (operation == "stop") {
            // The id is present here: "stop" does not end in "All", so the condition above
            // required one. Erasing the entry keeps a stopped sound from sending its completion
            // command.
            sounds_.erase(*id);
        } else if (operation == "stopAll") {
            sounds_.clear();
        }
    }
    return std::nullopt;
}

void ScriptedHost::answerMemory(const Json& request, const AnswerRule* rule) {
    const std::string callbackKey = textMember(request, "callbackKey");
    // The request itself names the command that carries the reply, so without a callbackKey there
    // is nothing to send.
    if (callbackKey.empty()) {
        return;
    }
    HostAction reply;
    reply.key = callbackKey;
    // With the figures {"lowMemory": true} and "after": 1, the game gets all the default figures
    // with only lowMemory changed, one second after the request.
    reply.params = merged(defaultMemoryFigures(), ruleMember(rule, "figures")).dump();
    schedule(ruleDelay(rule, 0), std::move(reply));
}

void ScriptedHost::answerReport(const Json& request, const AnswerRule* rule) {
    Json fields = {{"rewardGoldNum", 2}, {"totalGoldNum", 12}};
    // The request's cocosId is handed back with its type unchanged. The rule's fields are merged
    // after it and can therefore replace it.
    if (request.is_object() && request.contains("cocosId")) {
        fields["cocosId"] = request["cocosId"];
    }
    HostAction reply;
    reply.key = "report_response";
    reply.params = merged(std::move(fields), ruleMember(rule, "fields")).dump();
    schedule(ruleDelay(rule, kReportDelay), std::move(reply));
}

void ScriptedHost::answerNetwork(const Json& request, const AnswerRule* rule) {
    // This record is also what goes out when the rule's file cannot be read.
    Json record = {{"code", 404}, {"message", "the host script has no answer for this request"}};
    if (const std::optional<std::string> text = ruleFile(rule)) {
        record = payloadOf(*text);
        // A file holding an object is the whole record, so it can set its own code; anything else
        // becomes the data of a successful one, as a list [1, 2] gives {"code": 200, "data": [1,
        // 2]}.
        if (!record.is_object()) {
            record = {{"code", 200}, {"data", std::move(record)}};
        }
    }
    // The key of the request is echoed so that the response can be matched to it. A file that has
    // its own key keeps it, and a request without one gets an empty text.
    if (!record.contains("key")) {
        record["key"] = request.is_object() ? request.value("key", Json("")) : Json("");
    }
    HostAction reply;
    reply.kind = HostAction::Kind::MessageCenter;
    reply.key = "network_response";
    reply.params = record.dump();
    schedule(ruleDelay(rule, 0), std::move(reply));
}

void ScriptedHost::answerImage(const Json& payload, const AnswerRule* rule) {
    // The payload may be the bare address as text or an object with a "url" member.
    const std::string url =
        payload.is_string() ? payload.get<std::string>() : textMember(payload, "url");
    const Json* file = ruleMember(rule, "file");
    // Without a file in the rule the callback still comes, with an empty imagePath. Whether a
    // named file exists is not checked here.
    const std::string imagePath = file != nullptr && file->is_string()
                                      ? ruleFilePath(file->get<std::string>()).string()
                                      : std::string();
    HostAction reply;
    reply.kind = HostAction::Kind::MessageCenter;
    reply.key = "image_download_callback";
    reply.params = Json({{"imageUrl", url}, {"imagePath", imagePath}}).dump();
    schedule(ruleDelay(rule, 0), std::move(reply));
}

fs::path ScriptedHost::ruleFilePath(const std::string& name) const {
    const fs::path given(name);
    if (given.is_absolute()) {
        return given;
    }
    std::error_code error;
    // The script's folder goes before the workspace when both have the file. If neither has it,
    // the workspace path is returned and the reader has to deal with the missing file. The
    // error_code form turns a failed lookup into false instead of an exception.
    return fs::exists(scriptFolder_ / given, error) ? scriptFolder_ / given : workspace_ / given;
}

std::optional<std::string> ScriptedHost::ruleFile(const AnswerRule* rule) {
    const Json* file = ruleMember(rule, "file");
    // No file in the rule is a normal case and stays silent; only a file that is named but
    // unreadable is reported.
    if (file == nullptr || !file->is_string()) {
        return std::nullopt;
    }
    const fs::path path = ruleFilePath(file->get<std::string>());
    std::optional<std::string> text = readTextFile(path);
    if (!text) {
        std::fprintf(stderr, "playdock: the host script's file %s cannot be read\n", path.c_str());
    }
    return text;
}

void ScriptedHost::schedule(double after, HostAction action) {
    // The delay counts from now_, so 0.5 scheduled at time 2 is due at 2.5. The order number grows
    // with each call; beforeFrame needs that to settle ties and to tell new actions from old ones.
    pending_.push_back({now_ + after, nextOrder_++, std::move(action)});
}

void ScriptedHost::perform(const HostAction& action) {
    switch (action.kind) {
        case HostAction::Kind::Command:
            performCommand(action);
            break;
        case HostAction::Kind::MessageCenter:
            // The entry is recorded before the framework is called, as in the other perform
            // methods, so it stands in the transcript ahead of the calls the game makes in
            // response.
            recordEntry("sendMessage", {action.key, action.params ? Json(*action.params) : Json()});
            reportRefusal(
                "the message",
                playdock_send_message(action.key.c_str(),
                                      action.params ? action.params->c_str() : nullptr, nullptr));
            break;
        case HostAction::Kind::Background:
        case HostAction::Kind::Foreground:
        case HostAction::Kind::ExitCocos:
            performLifecycle(action.kind);
            break;
        case HostAction::Kind::Key:
            performKey(action);
            break;
        // The remaining kinds are the touches and the tap, which performTouch tells apart.
        default:
            performTouch(action);
            break;
    }
}

void ScriptedHost::performCommand(const HostAction& action) {
    // An action's own form decides; only an empty one falls back on the host kind, which means the
    // JSON message for Android and the plain key and params for the others.
    const bool ncl = action.form == "ncl" || (action.form.empty() && kind_ == HostKind::Android);
    if (ncl) {
        Json message = {{"keyStr", action.key}};
        if (action.params) {
            // With structuredParams the params {"id": 1} are embedded as an object; otherwise
            // dataStr is a text that holds that JSON. Without params the message has no dataStr at
            // all.
            message["dataStr"] =
                action.structuredParams ? payloadOf(*action.params) : Json(*action.params);
        }
        recordEntry("NCLMessage", Json::array({message.dump()}));
        reportRefusal("the command", playdock_command_json(message.dump().c_str()));
        return;
    }
    recordEntry("handleCommand", {action.key, action.params ? Json(*action.params) : Json()});
    reportRefusal(
        "the command",
        playdock_command(action.key.c_str(), action.params ? action.params->c_str() : nullptr));
}

void ScriptedHost::performLifecycle(HostAction::Kind kind) {
    static const std::map<HostAction::Kind, std::pair<const char*, const char*>> kNotices = {
        {HostAction::Kind::Background, {"NCLEnterBackground", "event_come_to_background"}},
        {HostAction::Kind::Foreground, {"NCLEnterForeground", "event_come_to_foreground"}},
        {HostAction::Kind::ExitCocos, {"NCLExitCocos", "exit_cocos"}}};
    // at() throws for any kind not in the table, so a new lifecycle kind in perform needs a row
    // here too.
    const auto& [entry, command] = kNotices.at(kind);
    // Only the Android host has separate entry points for these events. The others send a command
    // without a form, which performCommand therefore passes as a plain key.
    if (kind_ != HostKind::Android) {
        HostAction notice;
        notice.key = command;
        performCommand(notice);
        return;
    }
    recordEntry(entry, Json::array());
    const int status = kind == HostAction::Kind::Background   ? playdock_enter_background()
                       : kind == HostAction::Kind::Foreground ? playdock_enter_foreground()
                                                              : playdock_exit();
    reportRefusal(entry, status);
}

void ScriptedHost::performKey(const HostAction& action) {
    static const std::map<std::string, int> kKeys = {
        {"back", PLAYDOCK_KEY_BACK},     {"menu", PLAYDOCK_KEY_MENU},
        {"escape", PLAYDOCK_KEY_ESCAPE}, {"enter", PLAYDOCK_KEY_ENTER},
        {"space", PLAYDOCK_KEY_SPACE},   {"backspace", PLAYDOCK_KEY_BACKSPACE},
        {"left", PLAYDOCK_KEY_LEFT},     {"right", PLAYDOCK_KEY_RIGHT},
        {"up", PLAYDOCK_KEY_UP},         {"down", PLAYDOCK_KEY_DOWN}};
    recordEntry("key", Json::array({action.key}));
    const auto key = kKeys.find(action.key);
    // An unknown name is reported and not sent, though the transcript already holds its entry.
    if (key == kKeys.end()) {
        std::fprintf(stderr, "playdock: unknown key %s\n", action.key.c_str());
        return;
    }
    // Press and release are both sent here, so the two fall before the same frame.
    reportRefusal("the key", playdock_key(key->second, 1));
    reportRefusal("the key", playdock_key(key->second, 0));
}

void ScriptedHost::performTouch(const HostAction& action) {
    static const std::map<std::string, int> kPhases = {{"began", PLAYDOCK_TOUCH_BEGAN},
                                                       {"moved", PLAYDOCK_TOUCH_MOVED},
                                                       {"ended", PLAYDOCK_TOUCH_ENDED},
                                                       {"cancelled", PLAYDOCK_TOUCH_CANCELLED}};
    const auto x = static_cast<float>(action.x);
    const auto y = static_cast<float>(action.y);
    if (action.kind == HostAction::Kind::Tap) {
        // Each tap takes the next id, so successive taps are different touches. Its beginning and
        // end are sent together, before the same frame.
        const int id = nextTouchId_++;
        recordEntry("tap", {action.x, action.y});
        reportRefusal("the touch", playdock_touch(PLAYDOCK_TOUCH_BEGAN, id, x, y));
        reportRefusal("the touch", playdock_touch(PLAYDOCK_TOUCH_ENDED, id, x, y));
        return;
    }
    recordEntry("touch", {action.phase, action.touchId, action.x, action.y});
    // at() throws for a word outside the table, so action.phase must be one of its four phases by
    // the time it gets here. The touchId from the script joins the phases of one finger.
    reportRefusal("the touch", playdock_touch(kPhases.at(action.phase), action.touchId, x, y));
}

void ScriptedHost::recordEntry(const char* entry, Json args) {
    if (!recording_) {
        return;
    }
    transcript_.record(
        {{"t", stamp(now_)}, {"dir", "in"}, {"entry", entry}, {"args", std::move(args)}});
}

void ScriptedHost::recordCall(Json entry, const std::string& key, const std::string& log) {
    // An omitted call is left out of both the printed output and the transcript.
    if (omitted(key, log)) {
        return;
    }
    // onConsole has already printed its own lines. The time and the direction are added further
    // down, so the printed line has only the route, the method and the arguments, parted by tabs.
    if (!quiet_ && entry["route"] != "console") {
        printLine(std::string(entry["route"].get<std::string>()) + "\t" +
                  entry["method"].get<std::string>() + "\t" + entry["args"].dump());
    }
    if (!recording_) {
        return;
    }
    entry["t"] = stamp(now_);
    entry["dir"] = "out";
    transcript_.record(std::move(entry));
}

bool ScriptedHost::omitted(const std::string& key, const std::string& log) const {
    const auto listed = [this](const std::string& name) {
        // An empty name matches nothing, so a call or line without a key cannot be omitted by an
        // empty item in the list.
        return !name.empty() && std::find(script_.omitted.begin(), script_.omitted.end(), name) !=
                                    script_.omitted.end();
    };
    // If "memory_info" is listed, the log line "lua -> native success: memory_info" is left out
    // along with the command itself.
    return listed(key) || (key == "clog" && listed(echoedKey(log)));
}

}  // namespace playdock_runner
