// Finding the workspace and the game packages in it.
#include "Workspace.h"

#include <algorithm>
#include <cstdlib>

#include "Suggest.h"

namespace playdock_runner {

namespace fs = std::filesystem;

std::optional<fs::path> findWorkspace() {
    // A set, non-empty variable decides alone: if it names no folder, the result is nullopt and
    // the places below are not tried.
    if (const char* chosen = std::getenv("PLAYDOCK_WORKSPACE"); chosen != nullptr && *chosen) {
        return fs::is_directory(chosen) ? std::optional<fs::path>(fs::absolute(chosen))
                                        : std::nullopt;
    }
    std::error_code error;
    // Resolves symbolic links, so a launcher started through a link still searches beside its real
    // file.
    const fs::path program = fs::canonical("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    // For /b/tools/playdock/playdock the first candidate is /b/examples; for /usr/bin/playdock the
    // second is /usr/share/playdock.
    for (const fs::path& candidate : {program.parent_path() / ".." / ".." / "examples",
                                      program.parent_path() / ".." / "share" / "playdock"}) {
        // With the error argument, a missing candidate counts as false instead of throwing.
        if (fs::is_directory(candidate / "src", error)) {
            return fs::canonical(candidate, error);
        }
    }
    return std::nullopt;
}

std::vector<std::string> packagesIn(const fs::path& workspace) {
    std::vector<std::string> packages;
    std::error_code error;
    // An unreadable workspace gives an empty list. increment() resets the error, so a failed check
    // in the body does not end the listing.
    for (fs::directory_iterator entry(workspace, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // A folder "chess" counts if it holds config.json or libchess.so.
        if (entry->is_directory(error) &&
            (fs::exists(entry->path() / "config.json", error) ||
             fs::exists(entry->path() / ("lib" + name + ".so"), error))) {
            packages.push_back(name);
        }
    }
    // Directory order is unspecified; sorting keeps the hint's list stable.
    std::sort(packages.begin(), packages.end());
    return packages;
}

std::string packagesHint(const fs::path& workspace, const std::string& wanted) {
    const std::vector<std::string> packages = packagesIn(workspace);
    if (packages.empty()) {
        return "the workspace " + workspace.string() + " holds no game package";
    }
    std::string list;
    for (const std::string& name : packages) {
        list += (list.empty() ? "" : ", ") + name;
    }
    return "the workspace " + workspace.string() + " has the packages " + list +
           didYouMean(wanted, packages);
}

}  // namespace playdock_runner
