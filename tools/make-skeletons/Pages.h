// The atlas page images of the shipped skeletons, painted from simple shapes.
#pragma once

#include "engine/Image.h"

namespace makeskeletons {

// The test arm's 64 x 64 page: "upper" and "gold-upper" (32 x 16, white and orange with a
// red, green, blue and yellow 4 x 4 corner at the top-left, top-right, bottom-left and
// bottom-right), "lower" (the same picture as "upper", stored turned at 32, 0) and "hand"
// (16 x 16 at 48, 0, cyan left half, magenta right half).
engine::Image armPage();

// DemoIP's character page, 256 x 128: body, head, arm and leg pictures.
engine::Image characterPage();

}  // namespace makeskeletons
