// The runner module's entry: the one name the launcher looks up in libplaydock-runner.so.
#pragma once

namespace playdock_runner {

// The entry's type: the launcher's argc and argv in, the exit status out.
using RunnerEntry = int (*)(int argc, char** argv);

// The entry's symbol name.
constexpr const char* kRunnerEntryName = "playdock_runner_main";

}  // namespace playdock_runner

// Runs the command that argv[1] names (run, scene, decode, encode, new); the exit status.
extern "C" int playdock_runner_main(int argc, char** argv);
