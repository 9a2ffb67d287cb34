// `playdock decode` / `playdock encode`: a silent engine and the inspector entries.
#include "MessageCommand.h"

#include <cstdio>
#include <optional>
#include <string>

#include "Runner.h"
#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

// Exit statuses.
enum MessageStatus { kMessageDone = 0, kMessageNoWorkspace = 1, kMessageBad = 8 };

// Discards the console lines of the start-up.
void discardLine(void*, const char*) {}

// Starts the engine without a view to show and without console output.
bool startQuietly() {
    // Set before the start, so that the start-up lines do not mix with the answer on the standard
    // output.
    playdock_set_console_line(discardLine, nullptr);
    if (playdock_start(1, 1) != PLAYDOCK_OK) {
        std::fprintf(stderr, "playdock: the engine did not start: %s\n", playdock_last_error());
        return false;
    }
    return true;
}

// Prints the inspector's answer, or its error; the exit status.
int finish(int status, const char* answer, const char* what) {
    // A missing answer counts as a failure even when the status is OK, because puts() needs a
    // string.
    if (status != PLAYDOCK_OK || answer == nullptr) {
        std::fprintf(stderr, "playdock: %s: %s\n", what, playdock_last_error());
        return kMessageBad;
    }
    std::puts(answer);
    return kMessageDone;
}

// The Base64 envelope of a "receive_message" parameter record's JSON text.
std::string payloadOfParameter(const std::string& parameter) {
    // A plain text search, so it matches only when no space follows the colon. In
    // {"payload":"QUJD"} the key starts at 1 and is 11 long, so the value runs from 12 up to the
    // quote at 16. Base64 has no quotes, so the next one ends the value. Without the key the whole
    // text is returned.
    const std::string key = "\"payload\":\"";
    const std::size_t start = parameter.find(key);
    if (start == std::string::npos) {
        return parameter;
    }
    const std::size_t from = start + key.size();
    return parameter.substr(from, parameter.find('"', from) - from);
}

// Enters the workspace and starts the engine quietly; the exit status of the outcome.
int prepare() {
    if (!enterWorkspace()) {
        return kMessageNoWorkspace;
    }
    return startQuietly() ? kMessageDone : kMessageBad;
}

// The text of an optional option value; nullptr when it is absent.
const char* textOf(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

// Runs `decode` once prepared; the exit status.
int decode(const MessageOptions& options) {
    const char* answer = nullptr;
    const int status =
        playdock_message_describe(options.text.c_str(), textOf(options.direction),
                                  textOf(options.party), textOf(options.inner), &answer);
    return finish(status, answer, "cannot decode the message");
}

// Runs `encode` once prepared; the exit status.
int encode(const MessageOptions& options) {
    const char* answer = nullptr;
    const int status = playdock_message_encode(options.typeName.c_str(), options.text.c_str(),
                                               textOf(options.party), &answer);
    if (status == PLAYDOCK_OK && answer != nullptr && !options.parameter) {
        const std::string payload = payloadOfParameter(answer);
        return finish(status, payload.c_str(), "cannot encode the message");
    }
    return finish(status, answer, "cannot encode the message");
}

}  // namespace

int runDecodeCommand(const MessageOptions& options) {
    int status = prepare();
    if (status == kMessageDone) {
        status = decode(options);
    }
    playdock_shutdown();
    return status;
}

int runEncodeCommand(const MessageOptions& options) {
    int status = prepare();
    if (status == kMessageDone) {
        status = encode(options);
    }
    playdock_shutdown();
    return status;
}

}  // namespace playdock_runner
