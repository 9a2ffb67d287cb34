// The runner's screenshots: a frame read through the C interface, written as a PNG file.
#pragma once

#include <string>

#include "playdock/playdock.h"

namespace playdock::runner {

// Writes the frame's RGBA pixels as an 8-bit RGBA PNG file; false when it cannot.
bool saveFrameToPNG(const playdock_frame_info& frame, const std::string& path);

}  // namespace playdock::runner
