// libFuzzer target for the host-facing C interface driven as a host drives it: the input is
// read as a sequence of calls with their arguments (start, settings, launches with a
// configuration, commands, messages, frames, touches, keys, resizes, the typed-message
// inspector, sounds by path, calls posted for the next frame, direct calls from another
// thread, clean, shutdown), and the host's callbacks answer from inside (texts, JSON,
// numbers, failures, calls back into the interface, posted calls). After every call the
// status must be one the interface defines, the last error must stay short whatever the
// input, and a probe record sent through the message center must reach the host exactly
// once while the engine runs (the engine still works and nothing is lost or repeated).
// Paths come from fixed choices only: the target never reads or writes outside its
// fixtures and a temporary folder.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "FuzzGame.h"
#include "playdock/playdock.h"

namespace {

// The longest last error accepted: messages quote long inputs shortened.
constexpr std::size_t kLongestError = 8192;
// How deep host callbacks may call back into the interface.
constexpr int kDeepestCallback = 2;

// Checks a property and stops the run when it does not hold.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// How the host's callbacks answer the framework's calls.
enum class Answer { Plain, Text, Json, Number, Failure, CallBack, Count };

// The fuzzed host: what it has received and how it answers.
struct Host {
    std::vector<std::string> records;
    Answer answer = Answer::Plain;
    std::string answerText;
    std::string callBackKey;
    int depth = 0;
    bool probing = false;
};

Host host;

// Removes the temporary folder when the process ends.
void removeScratchFolder();

// A temporary folder of this process, made once (removed at exit), with a regular file
// inside.
const std::string& scratchFolder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() /
                          ("fuzz_capi_sequence_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::FILE* file = std::fopen((path / "file").c_str(), "w");
        require(file != nullptr);
        std::fclose(file);
        return path.string();
    }();
    // Registered after the folder, so the removal runs before the folder is destroyed.
    static const bool removedAtExit = std::atexit(removeScratchFolder) == 0;
    require(removedAtExit);
    return folder;
}

void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
}

// True for a status number the interface defines.
bool known(int status) {
    return status >= PLAYDOCK_OK && status <= PLAYDOCK_QUEUE_FULL;
}

// Calls back into the interface from inside a callback: engine-changing calls must be
// refused there, commands may answer at once.
void callBack() {
    require(playdock_run_frame(0.1) == PLAYDOCK_REENTRANT_CALL);
    require(playdock_load("{}") == PLAYDOCK_REENTRANT_CALL);
    require(playdock_clean() == PLAYDOCK_REENTRANT_CALL);
    require(playdock_shutdown() == PLAYDOCK_REENTRANT_CALL);
    require(known(playdock_command(host.callBackKey.c_str(), host.answerText.c_str())));
    require(known(playdock_post_command(host.callBackKey.c_str(), host.answerText.c_str())));
}

// Records one host call and answers it as the host is set to; nonzero for success.
int answer(std::string record, playdock_host_result* result) {
    require(result != nullptr);
    host.records.push_back(std::move(record));
    if (host.probing) {
        return 1;
    }
    switch (host.answer) {
        case Answer::Text:
            playdock_host_result_set_text(result, host.answerText.c_str());
            break;
        case Answer::Json:
            playdock_host_result_set_json(result, host.answerText.c_str());
            break;
        case Answer::Number:
            playdock_host_result_set_number(result, static_cast<double>(host.answerText.size()));
            break;
        case Answer::Failure:
            return 0;
        case Answer::CallBack:
            if (host.depth < kDeepestCallback) {
                ++host.depth;
                callBack();
                --host.depth;
            }
            break;
        default:
            break;
    }
    return 1;
}

int javaCall(void*, const char* className, const char* method, const char* signature,
             const char* const* args, size_t count, playdock_host_result* result) {
    require(className != nullptr && method != nullptr && signature != nullptr);
    std::string record = std::string(className) + "|" + method;
    for (std::size_t i = 0; i < count; ++i) {
        record += "|" + std::string(args[i] != nullptr ? args[i] : "");
    }
    return answer(std::move(record), result);
}

int objcCall(void*, const char* className, const char* method, const char* dictionary,
             playdock_host_result* result) {
    require(className != nullptr && method != nullptr);
    return answer(std::string(className) + "|" + method + "|" + (dictionary ? dictionary : ""),
                  result);
}

void consoleLine(void*, const char* line) {
    require(line != nullptr);
    host.records.emplace_back(line);
}

// Registers the game package once.
void registerPackage() {
    static const bool done = [] {
        fuzzgame::registerFuzzGame();
        return true;
    }();
    require(done);
}

// Plays the fuzzed host: reads calls from the input and checks the engine after each.
class Session {
public:
    explicit Session(FuzzedDataProvider& input) : in_(input) {}

    // Runs every call the input holds, then shuts the engine down.
    void run() {
        start();
        while (in_.remaining_bytes() > 0) {
            step();
            checkHealth();
        }
        require(playdock_shutdown() == PLAYDOCK_OK);
        started_ = false;
    }

private:
    // One call chosen by the input.
    void step() {
        switch (in_.ConsumeIntegralInRange(0, 21)) {
            case 0:
                start();
                break;
            case 1:
                shutdown();
                break;
            case 2:
                load();
                break;
            case 3:
                expect(playdock_clean());
                break;
            case 4:
                command();
                break;
            case 5:
                commandJson();
                break;
            case 6:
                sendMessage();
                break;
            case 7:
                frame();
                break;
            case 8:
                touch();
                break;
            case 9:
                key();
                break;
            case 10:
                expect(playdock_resize(side(), side()));
                break;
            case 11:
                setAnswer();
                break;
            case 12:
                lifeCycle();
                break;
            case 13:
                describe();
                break;
            case 14:
                encode();
                break;
            case 15:
                paths();
                break;
            case 16:
                sound();
                break;
            case 17:
                expect(playdock_set_target_platform(in_.ConsumeIntegralInRange(-1, 5)));
                break;
            case 18:
                expect(playdock_set_drawing(in_.ConsumeBool() ? 1 : 0));
                break;
            default:
                expect(playdock_reload());
                break;
        }
    }

    // Remembers a call's status, which must be a defined one.
    void expect(int status) {
        require(known(status));
        status_ = status;
    }

    // One of some choices.
    const std::string& pick(const std::vector<std::string>& choices) {
        return choices[in_.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
    }

    // A text of the input: one of a list of meaningful ones, or any short one.
    std::string text(const std::vector<std::string>& choices) {
        return in_.ConsumeBool() ? pick(choices) : in_.ConsumeRandomLengthString(512);
    }

    // A frame side: ordinary sizes, zero, negative and huge ones.
    int side() {
        static const int sides[] = {1, 2, 17, 64, 120, 0, -5, 1 << 15};
        return in_.ConsumeBool() ? in_.ConsumeIntegralInRange(1, 256) : in_.PickValueInArray(sides);
    }

    // A coordinate or time: ordinary values and the ones that break arithmetic.
    double number() {
        static const double specials[] = {0.0,
                                          -1.0,
                                          1.0 / 30,
                                          1e9,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          std::numeric_limits<double>::max()};
        return in_.ConsumeBool() ? in_.ConsumeFloatingPointInRange(-200.0, 400.0)
                                 : in_.PickValueInArray(specials);
    }

    // Installs the callbacks (a shutdown dropped them) and starts the engine.
    void start() {
        require(playdock_set_java_static_call(javaCall, nullptr) == PLAYDOCK_OK);
        require(playdock_set_objc_class_call(objcCall, nullptr) == PLAYDOCK_OK);
        require(playdock_set_console_line(consoleLine, nullptr) == PLAYDOCK_OK);
        const int width = side();
        const int height = side();
        expect(playdock_start(width, height));
        started_ = started_ || status_ == PLAYDOCK_OK;
        if (started_) {
            require(playdock_set_drawing(0) == PLAYDOCK_OK);
        }
    }

    // Stops the engine.
    void shutdown() {
        expect(playdock_shutdown());
        require(status_ == PLAYDOCK_OK);
        started_ = false;
    }

    // A launch with a configuration naming the linked package, or any text.
    void load() {
        static const std::vector<std::string> scripts = {
            "FuzzManager", "FuzzGame.src.FuzzManager", "Missing", "", "a\\u0000b", "../x"};
        std::string config = in_.ConsumeRandomLengthString(1024);
        if (in_.ConsumeBool()) {
            config = R"({"mainScript": ")" + text(scripts) + R"(", "path": "/FuzzGame", )" +
                     R"("cocosId": ")" + in_.ConsumeRandomLengthString(32) + R"(", "x": )" +
                     (config.empty() ? std::string("0") : config) + "}";
        }
        expect(playdock_load(config.c_str()));
    }

    // The keys the framework and the game handle, for commands and messages.
    static const std::vector<std::string>& keys() {
        static const std::vector<std::string> list = {"frame_rate",
                                                      "frame_dt",
                                                      "cocos_resume",
                                                      "exit_cocos",
                                                      "isPaused",
                                                      "load",
                                                      "mirel_debug_log",
                                                      "network_response",
                                                      "receive_message",
                                                      "scene_transition",
                                                      "image_download_callback",
                                                      "event_come_to_background",
                                                      "memory_info_callback",
                                                      "send_message"};
        return list;
    }

    // A host command on the iOS route.
    void command() {
        const std::string key = text(keys());
        const std::string params = in_.ConsumeRandomLengthString(512);
        expect(playdock_command(key.c_str(), in_.ConsumeBool() ? params.c_str() : nullptr));
    }

    // A host command on the Android route: a record of key and data, or any text.
    void commandJson() {
        std::string json = in_.ConsumeRandomLengthString(512);
        if (in_.ConsumeBool()) {
            json = R"({"keyStr": ")" + text(keys()) + R"(", "dataStr": )" + json + "}";
        }
        expect(playdock_command_json(json.c_str()));
    }

    // A message to the message center, its value read when there is one.
    void sendMessage() {
        const std::string key = text(keys());
        const std::string message = in_.ConsumeRandomLengthString(512);
        const char* value = nullptr;
        expect(playdock_send_message(key.c_str(), in_.ConsumeBool() ? message.c_str() : nullptr,
                                     in_.ConsumeBool() ? &value : nullptr));
        if (value != nullptr) {
            require(std::strlen(value) < (1u << 20));
        }
    }

    // Runs a frame, then reads the frame drawn, whose every row must be there.
    void frame() {
        expect(playdock_run_frame(number()));
        playdock_frame_info info{};
        const int status = playdock_frame(&info);
        require(known(status));
        if (status != PLAYDOCK_OK) {
            require(info.pixels == nullptr && info.width == 0 && info.height == 0);
            return;
        }
        require(info.width > 0 && info.height > 0 && info.stride >= 4 * info.width);
        const std::size_t last = static_cast<std::size_t>(info.height - 1) * info.stride +
                                 static_cast<std::size_t>(info.width) * 4 - 1;
        volatile unsigned char touched = info.pixels[0] ^ info.pixels[last];
        (void)touched;
    }

    // A touch of any phase (defined or not) at any place.
    void touch() {
        const int phase = in_.ConsumeIntegralInRange(-1, 4);
        const int id = in_.ConsumeIntegral<int>();
        expect(
            playdock_touch(phase, id, static_cast<float>(number()), static_cast<float>(number())));
    }

    // A key (defined or not) pressed or released.
    void key() {
        expect(playdock_key(in_.ConsumeIntegralInRange(-1, 11), in_.ConsumeBool() ? 1 : 0));
    }

    // A call posted for the next frame.
    void post() {
        switch (in_.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                const std::string key = text(keys());
                const std::string params = in_.ConsumeRandomLengthString(512);
                expect(playdock_post_command(key.c_str(),
                                             in_.ConsumeBool() ? params.c_str() : nullptr));
                break;
            }
            case 1:
                expect(playdock_post_command_json(in_.ConsumeRandomLengthString(512).c_str()));
                break;
            case 2: {
                const int phase = in_.ConsumeIntegralInRange(-1, 4);
                const int id = in_.ConsumeIntegral<int>();
                expect(playdock_post_touch(phase, id, static_cast<float>(number()),
                                           static_cast<float>(number())));
                break;
            }
            case 3:
                expect(playdock_post_key(in_.ConsumeIntegralInRange(-1, 11),
                                         in_.ConsumeBool() ? 1 : 0));
                break;
            default:
                expect(playdock_post_notice(in_.ConsumeIntegralInRange(-1, 3)));
                break;
        }
    }

    // Direct calls from another thread: refused while the engine runs, changing nothing; a
    // posted one is taken.
    void fromAnotherThread() {
        int direct = PLAYDOCK_OK;
        int posted = PLAYDOCK_OK;
        std::thread other([&direct, &posted] {
            direct = playdock_run_frame(0.1);
            posted = playdock_post_notice(PLAYDOCK_NOTICE_ENTER_FOREGROUND);
        });
        other.join();
        require(known(direct) && known(posted));
        require(!started_ || direct == PLAYDOCK_WRONG_THREAD);
        status_ = posted;
    }

    // Changes how the host answers the framework's calls.
    void setAnswer() {
        host.answer =
            static_cast<Answer>(in_.ConsumeIntegralInRange(0, static_cast<int>(Answer::Count) - 1));
        host.callBackKey = text(keys());
        host.answerText = in_.ConsumeRandomLengthString(256);
    }

    // A life-cycle notice.
    void lifeCycle() {
        switch (in_.ConsumeIntegralInRange(0, 2)) {
            case 0:
                expect(playdock_enter_background());
                break;
            case 1:
                expect(playdock_enter_foreground());
                break;
            default:
                expect(playdock_exit());
                break;
        }
    }

    // A text through the typed-message inspector.
    void describe() {
        static const std::vector<std::string> directions = {"source", "target", "sideways"};
        static const std::vector<std::string> parties = {"native", "h5", "creator", "server", "x"};
        const std::string message = in_.ConsumeRandomLengthString(512);
        const std::string direction = text(directions);
        const std::string party = text(parties);
        const std::string inner = in_.ConsumeRandomLengthString(64);
        const char* json = nullptr;
        expect(playdock_message_describe(message.c_str(),
                                         in_.ConsumeBool() ? direction.c_str() : nullptr,
                                         in_.ConsumeBool() ? party.c_str() : nullptr,
                                         in_.ConsumeBool() ? inner.c_str() : nullptr, &json));
        require(status_ != PLAYDOCK_OK || json != nullptr);
    }

    // A value encoded by the typed-message inspector.
    void encode() {
        static const std::vector<std::string> types = {"", "Nope", "a.b.C"};
        const std::string type = text(types);
        const std::string value = in_.ConsumeRandomLengthString(512);
        const std::string source = in_.ConsumeRandomLengthString(16);
        const char* json = nullptr;
        expect(playdock_message_encode(type.c_str(), value.c_str(),
                                       in_.ConsumeBool() ? source.c_str() : nullptr, &json));
        require(status_ != PLAYDOCK_OK || json != nullptr);
    }

    // Search and writable paths from fixed choices: the resources, the fixtures, a
    // temporary folder, a folder that does not exist, a regular file, none.
    void paths() {
        const std::vector<std::string> choices = {
            PLAYDOCK_RESOURCE_DIR,       PLAYDOCK_TEST_DATA_DIR,    scratchFolder(),
            scratchFolder() + "/absent", scratchFolder() + "/file", ""};
        if (in_.ConsumeBool()) {
            const std::string& writable = pick(choices);
            expect(playdock_set_writable_path(in_.ConsumeBool() ? writable.c_str() : nullptr));
            return;
        }
        std::vector<const char*> list;
        for (std::size_t count = in_.ConsumeIntegralInRange<std::size_t>(0, 3); count > 0;
             --count) {
            list.push_back(in_.ConsumeBool() ? pick(choices).c_str() : nullptr);
        }
        expect(playdock_set_search_paths(list.data(), list.size()));
    }

    // A sound by path: played, measured or controlled.
    void sound() {
        static const std::vector<std::string> sounds = {
            std::string(PLAYDOCK_RESOURCE_DIR) + "/sounds/tone.ogg", "sounds/tone.mp3",
            "sounds/absent.ogg", ""};
        const std::string& path = pick(sounds);
        switch (in_.ConsumeIntegralInRange(0, 2)) {
            case 0: {
                int id = -1;
                expect(playdock_audio_play(path.c_str(), in_.ConsumeBool() ? 1 : 0, &id));
                break;
            }
            case 1: {
                double seconds = 0;
                expect(playdock_audio_file_duration(path.c_str(), &seconds));
                require(status_ != PLAYDOCK_OK || (seconds >= 0 && seconds < 3600));
                break;
            }
            default:
                expect(playdock_audio_control(in_.ConsumeIntegralInRange(-1, 8),
                                              in_.ConsumeIntegralInRange(-1, 6)));
                break;
        }
    }

    // The engine after a call: a short last error, and while it runs a probe record
    // that reaches the host exactly once.
    void checkHealth() {
        require(std::strlen(playdock_last_error()) <= kLongestError);
        const std::string token = "probe " + std::to_string(++probes_);
        host.records.clear();
        host.probing = true;
        const int status = playdock_send_message("mirel_debug_log", token.c_str(), nullptr);
        host.probing = false;
        require(status == (started_ ? PLAYDOCK_OK : PLAYDOCK_NOT_STARTED));
        if (!started_) {
            return;
        }
        int seen = 0;
        for (const std::string& record : host.records) {
            seen += record.find(token) != std::string::npos ? 1 : 0;
        }
        require(seen == 1);
    }

    FuzzedDataProvider& in_;
    int status_ = PLAYDOCK_OK;
    bool started_ = false;
    unsigned probes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    registerPackage();
    host = Host{};
    FuzzedDataProvider input(data, size);
    Session(input).run();
    return 0;
}
