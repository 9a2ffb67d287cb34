// `run --watch`: the folders whose changes relaunch the game, watched with inotify. Every
// folder below the watched ones is watched too (build folders "CMakeFiles" and hidden
// folders aside); folders made later are added as they appear.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace playdock_runner {

// What changed since the last look.
struct Change {
    // The first file that changed.
    std::filesystem::path file;
    // A shared library changed: the game's plugin, which cannot be swapped in a process.
    bool library = false;
};

class Watcher {
public:
    // Watches the folders (missing ones are left out); nullopt, with the reason, when
    // inotify refuses.
    static std::optional<Watcher> watch(const std::vector<std::filesystem::path>& folders,
                                        std::string& error);
    Watcher(Watcher&& other) noexcept;
    Watcher& operator=(Watcher&&) = delete;
    Watcher(const Watcher&) = delete;
    ~Watcher();

    // Waits up to `timeout` for a change and then for the burst of writes of one save to
    // end; nullopt when nothing changed.
    std::optional<Change> wait(std::chrono::milliseconds timeout);

private:
    explicit Watcher(int descriptor) : descriptor_(descriptor) {}
    // Watches a folder and every folder below it.
    void add(const std::filesystem::path& folder);
    // Reads the events that are there; whether any was a change of a file.
    bool drain(std::optional<Change>& change);

    int descriptor_;
    std::map<int, std::filesystem::path> folders_;
};

}  // namespace playdock_runner
