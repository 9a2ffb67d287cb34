// The inotify watcher of `run --watch`.
#include "Watcher.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace playdock_runner {

namespace {

namespace fs = std::filesystem;

// The events that mean a file has new content, or a folder came or went.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

// How long the writes of one save may follow each other.
constexpr std::chrono::milliseconds kBurst{8};

// Whether a folder is left out: a build system's own or a hidden one.
bool skipped(const fs::path& folder) {
    const std::string name = folder.filename().string();
    // The length test keeps the folder "." watchable, while ".git" is left out.
    return name == "CMakeFiles" || (name.size() > 1 && name[0] == '.');
}

// Whether the descriptor has something to read within the time.
bool readable(int descriptor, std::chrono::milliseconds timeout) {
    // A failed or interrupted poll gives -1 and so counts as nothing to read.
    pollfd waiting{descriptor, POLLIN, 0};
    return poll(&waiting, 1, static_cast<int>(timeout.count())) > 0;
}

}  // namespace

std::optional<Watcher> Watcher::watch(const std::vector<fs::path>& folders, std::string& error) {
    // IN_NONBLOCK lets drain() read until the queue is empty without hanging; IN_CLOEXEC keeps the
    // descriptor out of programs the process executes.
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("inotify: ") + std::strerror(errno);
        return std::nullopt;
    }
    // From here the Watcher owns the descriptor, so the early return below closes it as well.
    Watcher watcher(descriptor);
    for (const fs::path& folder : folders) {
        watcher.add(folder);
    }
    if (watcher.folders_.empty()) {
        error = "none of the folders to watch exists";
        return std::nullopt;
    }
    return watcher;
}

Watcher::Watcher(Watcher&& other) noexcept
    : descriptor_(other.descriptor_), folders_(std::move(other.folders_)) {
    // The moved-from object must not close the descriptor that now belongs to this one.
    other.descriptor_ = -1;
}

Watcher::~Watcher() {
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void Watcher::add(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error) || skipped(folder)) {
        return;
    }
    // inotify does not look into subfolders, so each folder gets a watch of its own; folders_ maps
    // the watch number back to the path, because events carry only the number and a bare name.
    const int watch = inotify_add_watch(descriptor_, folder.c_str(), kEvents);
    if (watch < 0) {
        return;
    }
    folders_[watch] = folder;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_directory(error)) {
            add(entry->path());
        }
    }
}

bool Watcher::drain(std::optional<Change>& change) {
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    // One read may return several events of different lengths; the loop ends when the non-blocking
    // read finds none left.
    for (ssize_t length; (length = read(descriptor_, buffer, sizeof buffer)) > 0;) {
        for (ssize_t offset = 0; offset < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char* name = buffer + offset + sizeof event;
            offset += static_cast<ssize_t>(sizeof event + event.len);
            const auto folder = folders_.find(event.wd);
            // An event without a name concerns the watched folder itself, such as the end of its
            // watch.
            if (folder == folders_.end() || event.len == 0) {
                continue;
            }
            // The name is padded with null bytes up to event.len, so its length is measured.
            const fs::path file = folder->second / std::string(name, strnlen(name, event.len));
            if (event.mask & IN_ISDIR) {
                // A folder that has just appeared gets its watches here; for a deleted one add()
                // returns at once. Neither counts as a file change.
                add(file);
                continue;
            }
            changed = true;
            if (!change) {
                change = Change{file, false};
            }
            // A library takes the place of an ordinary file reported earlier, and nothing replaces
            // it afterwards: main.lua, then game.so gives game.so with `library` set.
            if (file.extension() == ".so" && !change->library) {
                change = Change{file, true};
            }
        }
    }
    return changed;
}

// Folder events alone also end the wait with nullopt, possibly before the timeout. After a file
// change, each further event within kBurst prolongs the wait, so the writes of one save come back
// as a single change.
std::optional<Change> Watcher::wait(std::chrono::milliseconds timeout) {
    std::optional<Change> change;
    if (!readable(descriptor_, timeout)) {
        return std::nullopt;
    }
    drain(change);
    while (change && readable(descriptor_, kBurst)) {
        drain(change);
    }
    return change;
}

}  // namespace playdock_runner
