// The launch: one launch configuration in, the game module's manager up, performed on the
// module manager of the launch.
#pragma once

#include <string_view>

namespace playdock {

class CocosManager;

// Brings the game module of a launch configuration up on the module manager: the bridge,
// the decoded record, the launch telemetry and summary, the search paths, the resumed
// director, then the game manager of "<game folder>.src.<mainScript>" (state GMLOADING,
// then GMLOADED). Throws when the text is no JSON object, the module is missing or its
// creation fails; the steps done by then stay done.
void launchGameModule(CocosManager& manager, std::string_view configText);

}  // namespace playdock
