// The runner's command line: every command, its options and its help, parsed with CLI11.
// A usage error is one line on stderr with the reason (and the nearest option or command
// when the name is mistyped) and exit status 2; --help and --version exit with 0.
#pragma once

namespace playdock_runner {

// Parses argv and runs the command it names; the command's exit status.
int runCommandLine(int argc, char** argv);

}  // namespace playdock_runner
