// The constraints' solvers: each changes the world transforms (and applied local
// transforms) of the bones its constraint moves, from the settings the skeleton holds.
#pragma once

#include "engine/skeleton/Skeleton.h"

namespace engine::skeleton::detail {

// Bends the constraint's one or two bones so the chain's tip reaches its target.
void applyIkConstraint(Skeleton& skeleton, int constraint);
// Moves the constraint's bones towards its target's transform.
void applyTransformConstraint(Skeleton& skeleton, int constraint);
// Places the constraint's bones along the path its slot shows; nothing when the slot
// shows no path.
void applyPathConstraint(Skeleton& skeleton, int constraint);
// Moves the constraint's bone by its spring, simulated up to the skeleton's time as the
// mode says.
void applyPhysicsConstraint(Skeleton& skeleton, int constraint, Physics physics);

}  // namespace engine::skeleton::detail
