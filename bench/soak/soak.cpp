// Soak run of the host interface: DemoIP launched as an Android and as an iOS host, then a
// million mixed host commands (life-cycle notices, rtc_phonemes, valid and malformed typed
// envelopes, unknown commands, memory answers), a frame every 100 commands and a relaunch
// every 100,000. Every 100,000 commands it prints the heap in use (mmapped blocks included)
// and the resident size, which must stay flat after warm-up, and the log and telemetry
// records the host received. Each malformed envelope carries a sequence number
// that comes back in its "cocos_clog" record: the run checks that every one reached the
// host exactly once and in order, and exits nonzero when one did not. Then the script
// package CountingGame is launched, run for a few frames and cleaned away again and again,
// with the heap and the resident size printed every tenth of the launches, which must stay
// flat too.
// Usage: playdock_soak [commands per platform] [script launches] (defaults 1000000, 10000).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "playdock/playdock.h"

namespace {

constexpr const char* kTag = "soak-seq-";

// What the host has received of the tagged records, and every log and telemetry call.
struct Journal {
    long long nextSequence = 0;
    long long outOfOrder = 0;
    long long logRecords = 0;
    long long telemetryRecords = 0;
};
Journal journal;

// Counts one host call's text: its record kind, and the sequence number of a tagged one.
void noteHostText(std::string_view text) {
    if (text.find("sensor_log") != std::string_view::npos) {
        ++journal.telemetryRecords;
    }
    if (text.find("cocos_clog") == std::string_view::npos) {
        return;
    }
    ++journal.logRecords;
    const std::size_t at = text.find(kTag);
    if (at == std::string_view::npos) {
        return;
    }
    const long long sequence = std::atoll(text.data() + at + std::strlen(kTag));
    if (sequence != journal.nextSequence) {
        ++journal.outOfOrder;
    }
    journal.nextSequence = sequence + 1;
}

// Every Java call counts with its method, since on Android the method is the record kind
// ("sensor_log").
int javaCall(void*, const char*, const char* method, const char*, const char* const* args,
             std::size_t count, playdock_host_result*) {
    std::string text = std::string(method != nullptr ? method : "") + "\n";
    for (std::size_t index = 0; index < count; ++index) {
        text.append(args[index] != nullptr ? args[index] : "").push_back('\n');
    }
    noteHostText(text);
    return 1;
}

int objcCall(void*, const char*, const char*, const char* dictionary, playdock_host_result*) {
    noteHostText(dictionary != nullptr ? dictionary : "");
    return 1;
}

void consoleLine(void*, const char*) {}

// Standard Base64 with padding.
std::string base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        unsigned value = static_cast<unsigned char>(bytes[at]) << 16;
        value |= left > 1 ? static_cast<unsigned char>(bytes[at + 1]) << 8 : 0;
        value |= left > 2 ? static_cast<unsigned char>(bytes[at + 2]) : 0;
        out += kAlphabet[(value >> 18) & 63];
        out += kAlphabet[(value >> 12) & 63];
        out += left > 1 ? kAlphabet[(value >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[value & 63] : '=';
    }
    return out;
}

// The wire varint of a number.
std::string varint(unsigned long long number) {
    std::string out;
    do {
        const auto low = static_cast<char>(number & 0x7f);
        number >>= 7;
        out += static_cast<char>(low | (number != 0 ? 0x80 : 0));
    } while (number != 0);
    return out;
}

// A native envelope of the foreground switch, with a timestamp.
std::string switchEnvelope(long long timestamp) {
    const std::string inner = std::string("\x08\x01\x10", 3) + varint(timestamp);
    const std::string envelope = std::string("\x08\x02\x12", 3) + varint(inner.size()) + inner;
    return R"({"type":1,"payload":")" + base64(envelope) + R"(","messageId":"m"})";
}

// Sends one command the way the platform's host does.
void sendCommand(bool android, const std::string& key, const std::string& params) {
    if (!android) {
        playdock_command(key.c_str(), params.c_str());
        return;
    }
    std::string escaped;
    for (const char c : params) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    playdock_command_json((R"({"keyStr":")" + key + R"(","dataStr":")" + escaped + "\"}").c_str());
}

// Sends the command of a step of the mix; malformed envelopes take the next sequence number.
void sendMixed(bool android, long long step, long long& sequence) {
    switch (step % 7) {
        case 0:
            playdock_enter_background();
            playdock_enter_foreground();
            break;
        case 1:
            sendCommand(android, "rtc_phonemes",
                        R"({"phonemes":["a","o"],"step":)" + std::to_string(step) + "}");
            break;
        case 2:
            sendCommand(android, "receive_message", switchEnvelope(step));
            break;
        case 3:
            sendCommand(android, "receive_message",
                        "{bad " + std::string(kTag) + std::to_string(sequence++));
            break;
        case 4:
            sendCommand(android, "soak_unknown_" + std::to_string(step % 13), "x");
            break;
        case 5:
            sendCommand(android, "memory_info_callback", R"({"total":3000,"used":1200})");
            break;
        default:
            sendCommand(android, "cocos_resume", "");
            break;
    }
}

// The heap in use in kilobytes: the arena's blocks and the mmapped ones (the frame buffer,
// large pictures), which the arena count leaves out. Blocks parked in glibc's per-thread
// caches count as in use: those caches fill over the first ~15,000 script launches (about
// 100 KB) and then stay; GLIBC_TUNABLES=glibc.malloc.tcache_count=0 leaves them out.
std::size_t heapKilobytes() {
    const struct mallinfo2 info = mallinfo2();
    return (info.uordblks + info.hblkhd) / 1024;
}

// The resident size of the process in kilobytes.
long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// The launch configuration of DemoIP, with absolute folders.
std::string demoConfig() {
    const std::string root = PLAYDOCK_WORKSPACE_DIR;
    return R"({"mainScript":"DemoIPManager","path":")" + root + R"(/DemoIP","common":")" + root +
           R"(/","width":1334,"height":750,"cocosid":"demo-ip","app_version":"2.6.0",)"
           R"("log_params":{"cocosid":"demo-ip"}})";
}

// The launch configuration of the script package CountingGame, with absolute folders.
std::string scriptConfig() {
    const std::string root = PLAYDOCK_WORKSPACE_DIR;
    return R"({"mainScript":"CountingManager","path":")" + root + R"(/CountingGame","common":")" +
           root +
           R"(/","width":1334,"height":750,"cocosid":"counting-game",)"
           R"("app_version":"2.6.0","log_params":{"cocosid":"counting-game"}})";
}

// Launches the script package, runs three frames and cleans it away, `launches` times;
// false when a launch or a clean failed.
bool soakScriptLaunches(long long launches) {
    playdock_set_target_platform(PLAYDOCK_PLATFORM_ANDROID);
    const long long report = launches >= 10 ? launches / 10 : 1;
    std::printf("script launches: %lld\n%10s %12s %10s\n", launches, "launches", "heap KB",
                "RSS KB");
    const std::string config = scriptConfig();
    for (long long launch = 0; launch < launches; ++launch) {
        if (playdock_load(config.c_str()) != PLAYDOCK_OK) {
            std::fprintf(stderr, "soak: launch %lld failed: %s\n", launch, playdock_last_error());
            return false;
        }
        for (int frame = 0; frame < 3; ++frame) {
            playdock_run_frame(1.0 / 30);
        }
        if (playdock_clean() != PLAYDOCK_OK) {
            std::fprintf(stderr, "soak: clean %lld failed: %s\n", launch, playdock_last_error());
            return false;
        }
        if (launch % report == report - 1) {
            std::printf("%10lld %12zu %10ld\n", launch + 1, heapKilobytes(), residentKilobytes());
            std::fflush(stdout);
        }
    }
    return true;
}

// Runs the soak on one platform; false when a tagged record was lost, repeated or late.
bool soak(int platform, const char* name, long long commands) {
    const bool android = platform == PLAYDOCK_PLATFORM_ANDROID;
    playdock_set_target_platform(platform);
    journal = Journal{};
    long long sequence = 0;
    std::printf("%s: %lld commands\n%10s %12s %10s %10s %12s\n", name, commands, "commands",
                "heap KB", "RSS KB", "logs", "telemetry");
    for (long long step = 0; step < commands; ++step) {
        if (step % 100000 == 0) {
            playdock_load(demoConfig().c_str());
        }
        sendMixed(android, step, sequence);
        if (step % 100 == 99) {
            playdock_run_frame(1.0 / 30);
        }
        if (step % 100000 == 99999) {
            std::printf("%10lld %12zu %10ld %10lld %12lld\n", step + 1, heapKilobytes(),
                        residentKilobytes(), journal.logRecords, journal.telemetryRecords);
            std::fflush(stdout);
        }
    }
    const bool complete = journal.nextSequence == sequence && journal.outOfOrder == 0;
    std::printf(
        "%s: %lld tagged records sent, %lld received in order up to %lld, %lld out of "
        "order: %s\n",
        name, sequence, sequence - journal.outOfOrder, journal.nextSequence, journal.outOfOrder,
        complete ? "complete" : "LOST OR REPEATED");
    return complete;
}

}  // namespace

int main(int argc, char** argv) {
    const long long commands = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const long long launches = argc > 2 ? std::atoll(argv[2]) : 10000;
    playdock_set_java_static_call(javaCall, nullptr);
    playdock_set_objc_class_call(objcCall, nullptr);
    playdock_set_console_line(consoleLine, nullptr);
    if (playdock_start(1334, 750) != PLAYDOCK_OK) {
        std::fprintf(stderr, "soak: the engine did not start: %s\n", playdock_last_error());
        return 1;
    }
    const bool android = soak(PLAYDOCK_PLATFORM_ANDROID, "android", commands);
    const bool ios = soak(PLAYDOCK_PLATFORM_IPHONE, "iphone", commands);
    const bool scripts = soakScriptLaunches(launches);
    return android && ios && scripts ? 0 : 1;
}
