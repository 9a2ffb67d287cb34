// A basic type that reaches up into the scene graph.
#include "engine/Node.h"
