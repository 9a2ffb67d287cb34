// `playdock skeleton`: loads skeleton data (JSON or binary) with its atlas, poses it from
// the setup pose or from animations played up to a time, and prints its bones, slots,
// events, animations and skins as JSON (`info`) or draws the pose into a PNG (`render`),
// for authors checking an export.
#pragma once

#include <string>
#include <vector>

namespace playdock_runner {

// The usage text of `playdock skeleton`.
extern const char* const kSkeletonUsageText;

// Runs `skeleton info FILE ATLAS [options]` or `skeleton render FILE ATLAS [options]
// --out SHOT.png` (args[0] is "skeleton"); the exit status.
int runSkeletonCommand(const std::vector<std::string>& args);

}  // namespace playdock_runner
