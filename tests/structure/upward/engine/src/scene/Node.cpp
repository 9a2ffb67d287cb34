// The node.
#include "engine/Node.h"
