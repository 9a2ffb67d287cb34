// The runner module's entry, which the launcher calls for every command but --help.
#include "RunnerEntry.h"

#include <cstdio>

#include "CommandLine.h"
#include "Runner.h"

// The runner module's entry: the launcher's arguments in, the command's exit status out.
// The output is line-buffered, so that a pipe sees each host call as it happens.
extern "C" int playdock_runner_main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    playdock_runner::keepLaunchArguments(argv);
    const int status = playdock_runner::runCommandLine(argc, argv);
    std::fflush(stdout);
    return status;
}
