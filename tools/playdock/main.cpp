// playdock: the desktop runner's launcher. It answers --help itself and opens the runner
// module (libplaydock-runner.so, with the framework behind it) for every other command, so
// that asking for the usage starts no framework. The module is found through the
// executable's run path: the build folder the launcher lies in, or the installed
// <prefix>/lib. The launcher links nothing but the C library.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "RunnerEntry.h"
#include "Usage.h"

namespace {

// The exit status when the runner module cannot be opened: the engine did not start.
constexpr int kNoRunner = 8;

// Whether the first argument asks for the usage texts.
bool asksForHelp(int argc, char** argv) {
    if (argc < 2) {
        return false;
    }
    const char* first = argv[1];
    return std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 ||
           std::strcmp(first, "help") == 0;
}

// Prints the usage of every command on the output stream.
void printUsage() {
    std::fputs(playdock_runner::kRunUsageText, stdout);
    std::fputs(playdock_runner::kSceneUsageText, stdout);
    std::fputs(playdock_runner::kMessageUsageText, stdout);
}

// The runner module's entry; nullptr, reported, when the module cannot be opened or has none.
playdock_runner::RunnerEntry openRunner() {
    void* module = dlopen(PLAYDOCK_RUNNER_MODULE, RTLD_LAZY | RTLD_GLOBAL);
    void* entry = module != nullptr ? dlsym(module, playdock_runner::kRunnerEntryName) : nullptr;
    if (entry == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "playdock: cannot open the runner module %s: %s\n",
                     PLAYDOCK_RUNNER_MODULE, reason != nullptr ? reason : "no entry");
        return nullptr;
    }
    return reinterpret_cast<playdock_runner::RunnerEntry>(entry);
}

}  // namespace

// `playdock --help`, or any other command through the runner module; the exit status.
int main(int argc, char** argv) {
    if (asksForHelp(argc, argv)) {
        printUsage();
        return 0;
    }
    const playdock_runner::RunnerEntry entry = openRunner();
    return entry != nullptr ? entry(argc, argv) : kNoRunner;
}
