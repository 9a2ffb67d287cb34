// The settings module `config`: the one table of its current values and the rule of the
// design-resolution callback.
#include "core/config.h"

namespace playdock {

std::optional<DesignResolutionOverride> designResolutionRule(const engine::Size& frameSize) {
    const float ratio = frameSize.width / frameSize.height;
    if (ratio <= 1.34f) {
        return DesignResolutionOverride{"FIXED_WIDTH"};
    }
    return std::nullopt;
}

Config& config() {
    static Config settings;
    return settings;
}

}  // namespace playdock
