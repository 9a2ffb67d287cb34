// `playdock decode` and `playdock encode`: the typed-message inspector on the command line,
// through the C interface. decode prints a Base64 envelope (or a whole "receive_message" /
// "send_message" text) as JSON; encode prints the Base64 envelope a host would send.
#pragma once

#include <optional>
#include <string>

namespace playdock_runner {

// What the options of decode and encode say.
struct MessageOptions {
    // "source" or "target", with the party named.
    std::optional<std::string> direction;
    std::optional<std::string> party;
    // decode: the inner message's name within a target's package.
    std::optional<std::string> inner;
    // encode: print the whole "receive_message" parameter.
    bool parameter = false;
    // encode: the inner message's full type name.
    std::string typeName;
    // decode: the text to decode; encode: the inner message's JSON value.
    std::string text;
};

// Runs `decode`; the exit status.
int runDecodeCommand(const MessageOptions& options);
// Runs `encode`; the exit status.
int runEncodeCommand(const MessageOptions& options);

}  // namespace playdock_runner
