// Writing a frame as a PNG file with libpng's simplified interface.
#include "Screenshot.h"

#include <png.h>

#include <cstring>

namespace playdock::runner {

bool saveFrameToPNG(const playdock_frame_info& frame, const std::string& path) {
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
        return false;
    }
    png_image image;
    // libpng reads version and opaque on entry, so the structure is zeroed first; leftover bytes
    // would pass for a live state pointer.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // The 0 turns off conversion to 8 bits, and RGBA has no colormap, hence the nullptr.
    const int written =
        png_image_write_to_file(&image, path.c_str(), 0, frame.pixels, frame.stride, nullptr);
    png_image_free(&image);
    return written != 0;
}

}  // namespace playdock::runner
