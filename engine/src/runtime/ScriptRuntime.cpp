// The remembered memory-collector tuning; nothing else reads it.
#include "engine/ScriptRuntime.h"

namespace engine {

namespace {

// Both numbers are only stored and handed back. The setters accept any int, negative ones
// included, and 0 is both the starting value and the one resetCollectorTuning() restores.
int collectorPause = 0;
int collectorStepMultiplier = 0;

}  // namespace

void ScriptRuntime::setCollectorPause(int pause) {
    collectorPause = pause;
}

int ScriptRuntime::getCollectorPause() {
    return collectorPause;
}

void ScriptRuntime::setCollectorStepMultiplier(int stepMultiplier) {
    collectorStepMultiplier = stepMultiplier;
}

int ScriptRuntime::getCollectorStepMultiplier() {
    return collectorStepMultiplier;
}

void ScriptRuntime::resetCollectorTuning() {
    collectorPause = 0;
    collectorStepMultiplier = 0;
}

}  // namespace engine
