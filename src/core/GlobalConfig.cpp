// The settings module `GlobalConfig`: the one table of its current values.
#include "core/GlobalConfig.h"

namespace playdock {

GlobalConfig& globalConfig() {
    static GlobalConfig settings;
    return settings;
}

}  // namespace playdock
