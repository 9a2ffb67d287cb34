// playdock: the desktop runner's launcher. It answers --help itself and opens the runner
// module (libplaydock-runner.so, with the framework behind it) for every other command, so
// that asking for the usage starts no framework. The module lies beside the launcher in the
// build tree, or in the library folder of the installed prefix (<prefix>/bin/../lib). The
// launcher links nothing but the C library.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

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

// Writes the folder of the running executable into `folder`; false when it is unknown.
bool launcherFolder(char (&folder)[PATH_MAX]) {
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    if (length <= 0) {
        return false;
    }
    folder[length] = '\0';
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr) {
        return false;
    }
    *slash = '\0';
    return true;
}

// Writes the path of the runner module into `path`: beside the launcher, else in the
// installed library folder; false, reported, when neither holds it.
bool findRunner(char (&path)[PATH_MAX]) {
    char folder[PATH_MAX];
    if (!launcherFolder(folder)) {
        std::fputs("playdock: cannot find the launcher's own folder\n", stderr);
        return false;
    }
    const int beside = std::snprintf(path, sizeof path, "%s/%s", folder, PLAYDOCK_RUNNER_MODULE);
    if (beside > 0 && beside < PATH_MAX && access(path, F_OK) == 0) {
        return true;
    }
    const int installed = std::snprintf(path, sizeof path, "%s/../%s/%s", folder,
                                        PLAYDOCK_RUNNER_LIBDIR, PLAYDOCK_RUNNER_MODULE);
    if (installed > 0 && installed < PATH_MAX && access(path, F_OK) == 0) {
        return true;
    }
    std::fprintf(stderr, "playdock: cannot find the runner module %s in %s or in %s/../%s\n",
                 PLAYDOCK_RUNNER_MODULE, folder, folder, PLAYDOCK_RUNNER_LIBDIR);
    return false;
}

// The runner module's entry; nullptr, reported, when the module cannot be opened or has none.
playdock_runner::RunnerEntry openRunner() {
    char path[PATH_MAX];
    if (!findRunner(path)) {
        return nullptr;
    }
    // Lazy binding, as a program linked to the module would start.
    void* module = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
    void* entry = module != nullptr ? dlsym(module, playdock_runner::kRunnerEntryName) : nullptr;
    if (entry == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "playdock: cannot open the runner module %s: %s\n", path,
                     reason != nullptr ? reason : "no entry");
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
