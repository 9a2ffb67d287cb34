// The usage texts of the runner's commands: `run`, `scene`, and `decode` / `encode`.
// `playdock --help` prints the three in this order.
#pragma once

namespace playdock_runner {

// The usage text of `playdock run`, with the workspace and the exit statuses.
extern const char* const kRunUsageText;
// The usage text of `playdock scene`.
extern const char* const kSceneUsageText;
// The usage text of `playdock decode` and `playdock encode`.
extern const char* const kMessageUsageText;

}  // namespace playdock_runner
