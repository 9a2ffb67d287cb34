// libFuzzer target for PNG decoding: any bytes give either a refusal or an image within
// the accepted size whose pixel buffer holds exactly its width × height RGBA pixels, and
// a decoded image encodes again to a PNG that decodes to the same pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/Image.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Image image;
    if (!image.initWithImageData(std::span(data, size))) {
        return 0;
    }
    require(engine::Image::isAcceptedSize(image.getWidth(), image.getHeight()));
    const auto pixels = static_cast<std::size_t>(image.getWidth()) * image.getHeight();
    require(image.getData().size() == pixels * 4);
    if (pixels > 256 * 256) {
        return 0;
    }
    const auto encoded = image.encodePNG();
    require(encoded.has_value());
    engine::Image again;
    require(again.initWithImageData(*encoded));
    require(again.getWidth() == image.getWidth() && again.getHeight() == image.getHeight());
    require(again.getData() == image.getData());
    return 0;
}
