// The runner's PNG writer, on libpng's simplified interface.
#include "PngFile.h"

#include <png.h>

namespace playdock_runner {

bool writePng(const std::filesystem::path& file, int width, int height, int stride,
              const unsigned char* pixels) {
    // Each pixel takes four bytes, so a width of 100 needs a stride of at least 400; a larger one
    // means padded rows.
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) {
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The zero keeps the samples as they are, and the positive stride means the top row comes
    // first.
    const int written = png_image_write_to_file(&image, file.c_str(), 0, pixels, stride, nullptr);
    png_image_free(&image);
    return written != 0;
}

}  // namespace playdock_runner
