// `playdock decode` / `playdock encode`: options, a silent engine, and the inspector entries.
#include "MessageCommand.h"

#include <cstdio>
#include <optional>
#include <string>

#include "Usage.h"
#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

// Exit statuses.
enum MessageStatus {
    kMessageDone = 0,
    kMessageNoWorkspace = 1,
    kMessageUsage = 2,
    // Covers both an engine that did not start and an inspector error; the line on the error
    // stream tells them apart.
    kMessageBad = 8
};

// What the options say.
struct MessageOptions {
    // Set together with party by a single --source or --target, so both are present or both
    // absent.
    std::optional<std::string> direction;
    std::optional<std::string> party;
    std::optional<std::string> inner;
    bool parameter = false;
    std::vector<std::string> operands;
};

// Whether a name is one of the parties a direction has.
bool knownParty(const std::string& direction, const std::string& party) {
    // The server is accepted as a target but not as a source.
    return party == "native" || party == "h5" || party == "creator" ||
           (direction == "target" && party == "server");
}

// The options of the command; nullopt when they make no sense.
std::optional<MessageOptions> parseMessageOptions(const std::vector<std::string>& args) {
    MessageOptions options;
    const bool decoding = args[0] == "decode";
    for (std::size_t index = 1; index < args.size(); ++index) {
        const std::string& option = args[index];
        const bool hasValue = index + 1 < args.size();
        // Taken once only: in "decode --source h5 --target native X" the second option falls
        // through to the operands, which makes three of them, and the count check below rejects
        // the line.
        if ((option == "--source" || (option == "--target" && decoding)) && hasValue &&
            !options.direction) {
            options.direction = option == "--source" ? "source" : "target";
            options.party = args[++index];
            if (!knownParty(*options.direction, *options.party)) {
                return std::nullopt;
            }
        } else if (option == "--inner" && decoding && hasValue) {
            options.inner = args[++index];
        } else if (option == "--parameter" && !decoding) {
            options.parameter = true;
        } else {
            // An option that does not apply to the command lands here too, so "encode --target
            // native A B" ends with four operands instead of two and gets the usage text.
            options.operands.push_back(option);
        }
    }
    if (options.operands.size() != (decoding ? 1u : 2u)) {
        return std::nullopt;
    }
    return options;
}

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

}  // namespace

int runMessageCommand(const std::vector<std::string>& args,
                      const std::function<bool()>& enterWorkspace) {
    const std::optional<MessageOptions> options = parseMessageOptions(args);
    if (!options) {
        std::fputs(kMessageUsageText, stderr);
        return kMessageUsage;
    }
    // Comes after the option check, so a usage error leaves the working directory alone, and
    // before the engine starts.
    if (!enterWorkspace()) {
        return kMessageNoWorkspace;
    }
    if (!startQuietly()) {
        return kMessageBad;
    }
    const char* answer = nullptr;
    // An absent option becomes a null pointer; a present one points into options, which outlives
    // the calls below.
    const auto text = [](const std::optional<std::string>& value) {
        return value ? value->c_str() : nullptr;
    };
    if (args[0] == "decode") {
        const int status =
            playdock_message_describe(options->operands[0].c_str(), text(options->direction),
                                      text(options->party), text(options->inner), &answer);
        return finish(status, answer, "cannot decode the message");
    }
    const int status = playdock_message_encode(
        options->operands[0].c_str(), options->operands[1].c_str(), text(options->party), &answer);
    // Without --parameter only the envelope is printed. A failed call skips this block, so the
    // finish() below reports it.
    if (status == PLAYDOCK_OK && answer != nullptr && !options->parameter) {
        const std::string payload = payloadOfParameter(answer);
        return finish(status, payload.c_str(), "cannot encode the message");
    }
    return finish(status, answer, "cannot encode the message");
}

}  // namespace playdock_runner
