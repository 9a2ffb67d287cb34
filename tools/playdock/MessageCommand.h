// `playdock decode` and `playdock encode`: the typed-message inspector on the command line,
// through the C interface. decode prints a Base64 envelope (or a whole "receive_message" /
// "send_message" text) as JSON; encode prints the Base64 envelope a host would send.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace playdock_runner {

// Runs `decode ...` or `encode ...` (args[0] names it); `enterWorkspace` makes the
// workspace's resources reachable and returns false, reported, when there is none. The exit
// status.
int runMessageCommand(const std::vector<std::string>& args,
                      const std::function<bool()>& enterWorkspace);

}  // namespace playdock_runner
