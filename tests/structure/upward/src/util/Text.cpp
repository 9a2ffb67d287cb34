// A utility that reaches up into the core.
#include "core/Settings.h"
