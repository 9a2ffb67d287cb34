// Writes RGBA pixels as a PNG file, for the runner's screenshots of frames and of its
// window: both go through this one writer, so equal pixels give equal files.
#pragma once

#include <filesystem>

namespace playdock_runner {

// Writes width x height pixels of four bytes (R, G, B, A, top row first, rows `stride`
// bytes apart) to `file`; false when the file cannot be written.
bool writePng(const std::filesystem::path& file, int width, int height, int stride,
              const unsigned char* pixels);

}  // namespace playdock_runner
