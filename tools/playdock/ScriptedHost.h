// The scripted host: the runner playing an Android, iOS or desktop host through the C
// interface. It installs that platform's route (the Java static call, the Objective-C
// class call, or the desktop console), answers the host methods the framework calls as a
// real host would (the built-in answers below) or as the script's rules say, sends the
// script's timed actions and the answers' replies at their simulated times, and records
// every host call in its transcript.
//
// Built-in answers: "media_audio" plays through the engine's audio and sends the play's
// completion key when it ends; "memory_info" answers its callback key with memory figures
// ("figures" of a rule add to them); "report_request" answers "report_response" after
// "after" seconds (0.5) with the request's "cocosId" and "fields"; "network_request" and
// "image_download" answer through the message center ("file" of a rule: the answer record,
// or the downloaded image); the message center's queries return small fixed values. A rule
// with "returns" or "reply" answers only that way; a rule with "ignore" answers nothing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostScript.h"
#include "Transcript.h"
#include "playdock/playdock.h"

namespace playdock_runner {

class ScriptedHost {
public:
    // `workspace` is the folder that relative files of the script's rules are read from,
    // and that the transcript writes as "<workspace>"; `scriptFolder` is where files named
    // by rules are looked for first. Without `answering` the host answers nothing (the
    // bare desktop build): it only sends the timed actions and records. Without `recording`
    // it keeps no transcript (when nothing writes or compares one); it prints the same.
    ScriptedHost(HostKind kind, HostScript script, std::filesystem::path workspace,
                 std::filesystem::path scriptFolder, bool answering = true, bool recording = true);
    // Takes its callbacks out of the C interface again.
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // Installs the platform, the route's callbacks, the audio completion callback and,
    // with `simulatedClock`, a calendar clock that follows the simulated time from the
    // script's epoch. False, reported on stderr, when the C interface refuses one.
    bool install(bool simulatedClock);
    // Sends every action and reply due by `now` (simulated seconds since the launch), in
    // time order; calls made by the framework from now on are stamped `now`.
    void beforeFrame(double now);
    // Does one action to the framework now, through the host's route, and records it.
    void perform(const HostAction& action);
    // What the runner hears of each command the framework sends, before it is answered.
    using CommandObserver =
        std::function<void(const std::string& key, const std::optional<std::string>& params)>;
    // Calls `observer` for every command from now on.
    void observeCommands(CommandObserver observer) { observer_ = std::move(observer); }
    // With `quiet`, no host call is printed on stdout (the transcript still records them).
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // Whether the framework has sent "exit_game".
    bool gameExited() const { return exited_; }
    // The transcript of every host call so far (empty without recording).
    const Transcript& transcript() const { return transcript_; }

private:
    struct Sound {
        std::string path;
        std::string completionKey;
    };
    struct Pending {
        double at;
        std::size_t order;
        HostAction action;
    };

    // The C interface's callbacks, with the host as user data: the Java static call, the
    // Objective-C class call, the console line, the calendar clock and a sound's end.
    static int onJava(void* self, const char* className, const char* method, const char* signature,
                      const char* const* args, std::size_t count, playdock_host_result* result);
    static int onObjC(void* self, const char* className, const char* method, const char* dictionary,
                      playdock_host_result* result);
    static void onConsole(void* self, const char* line);
    static double onClock(void* self);
    static void onAudioFinished(void* self, int audioId, const char* path);

    // A Java static call: the answer, or nullopt when the host has no such method.
    std::optional<std::optional<Json>> javaCall(const std::string& className,
                                                const std::string& method,
                                                const std::vector<std::string>& args);
    // An Objective-C class call: the answer, or nullopt when the host has no such method.
    std::optional<std::optional<Json>> objcCall(const std::string& className,
                                                const std::string& method, const Json& dictionary);
    // One command the framework sent: what the host method returns (nothing for none), with
    // its replies scheduled.
    std::optional<Json> answer(const std::string& key, const std::optional<std::string>& params);
    // The built-in answer of a key.
    std::optional<Json> builtInAnswer(const std::string& key, const Json& payload,
                                      const AnswerRule* rule);
    // "media_audio": plays, measures, pauses, resumes or stops through the engine's audio;
    // the audio id of a play, or a duration.
    std::optional<Json> answerAudio(const Json& request);
    // "memory_info": the figures under the request's callback key.
    void answerMemory(const Json& request, const AnswerRule* rule);
    // "report_request": "report_response" with the request's "cocosId", after a delay.
    void answerReport(const Json& request, const AnswerRule* rule);
    // "network_request": "network_response" to the message center, from the rule's file.
    void answerNetwork(const Json& request, const AnswerRule* rule);
    // "image_download": "image_download_callback" to the message center.
    void answerImage(const Json& payload, const AnswerRule* rule);
    // The text of a file named by a rule's "file"; nullopt when there is none or it is
    // unreadable (reported).
    std::optional<std::string> ruleFile(const AnswerRule* rule);
    // The full path of a file named by a rule.
    std::filesystem::path ruleFilePath(const std::string& name) const;

    // Queues an action `after` seconds from now.
    void schedule(double after, HostAction action);
    // A command in the host's form: `NCLMessage` JSON on Android, key and params elsewhere.
    void performCommand(const HostAction& action);
    // A life-cycle notice: the `NCL` entries on Android, their commands elsewhere.
    void performLifecycle(HostAction::Kind kind);
    // A key pressed and released.
    void performKey(const HostAction& action);
    // A tap (a touch down and up) or one touch phase.
    void performTouch(const HostAction& action);
    // Records one call into the framework.
    void recordEntry(const char* entry, Json args);
    // Records one host call the framework made, unless its key is omitted, and prints it.
    // `log` is the text of a console line ("clog").
    void recordCall(Json entry, const std::string& key, const std::string& log);
    // Whether the transcript leaves out a key; a console line ("clog") is left out with the
    // command it echoes too.
    bool omitted(const std::string& key, const std::string& log) const;

    HostKind kind_;
    HostScript script_;
    std::filesystem::path workspace_;
    std::filesystem::path scriptFolder_;
    Transcript transcript_;
    std::vector<Pending> pending_;
    std::size_t nextOrder_ = 0;
    std::map<int, Sound> sounds_;
    double now_ = 0;
    int nextTouchId_ = 1;
    bool exited_ = false;
    bool answering_ = true;
    bool recording_ = true;
    bool quiet_ = false;
    CommandObserver observer_;
};

}  // namespace playdock_runner
