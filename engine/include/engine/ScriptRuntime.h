// The scripting runtime's settings that game code may still tune. The engine runs native
// code with no garbage collector, so the memory-collector tuning changes nothing: the
// values are only remembered, so callers and tests can read back what was asked for.
#pragma once

#include "engine/Export.h"

namespace engine {

class PLAYDOCK_API ScriptRuntime {
public:
    // Remembers the collector pause (percent of memory growth before a new cycle).
    static void setCollectorPause(int pause);
    // The last collector pause set; 0 when none was.
    static int getCollectorPause();
    // Remembers the collector step multiplier (collection speed relative to allocation).
    static void setCollectorStepMultiplier(int stepMultiplier);
    // The last step multiplier set; 0 when none was.
    static int getCollectorStepMultiplier();
    // Forgets both values (tests).
    static void resetCollectorTuning();
};

}  // namespace engine
