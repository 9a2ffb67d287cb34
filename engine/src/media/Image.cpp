// RGBA8 images: PNG decoding through libpng's row reader, encoding through its
// simplified writer. libpng reports errors by longjmp; every function that calls into
// it sets its own jump point and keeps only trivially destructible locals, while the
// library state is owned by an RAII holder in the caller.
#include "engine/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <fstream>
#include <new>

#include "FileReading.h"

namespace engine {

namespace {

// Files larger than this are not read (no accepted PNG comes near it).
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

// The bytes being decoded and how far the decoder has read.
struct MemorySource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
};

// Feeds libpng from memory; a read past the end is a decoding error.
void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset) {
        png_error(png, "truncated data");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Ends decoding at the caller's jump point without printing anything.
[[noreturn]] void raiseDecodingError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// Drops libpng's warnings (ancillary chunk trouble does not stop decoding).
void ignoreWarning(png_structp, png_const_charp) {}

// Owns libpng's read state for one decoding.
class PngReadState {
public:
    PngReadState() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, raiseDecodingError,
                                     ignoreWarning);
        if (png != nullptr) {
            info = png_create_info_struct(png);
        }
    }
    ~PngReadState() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    PngReadState(const PngReadState&) = delete;
    PngReadState& operator=(const PngReadState&) = delete;

    bool isReady() const { return png != nullptr && info != nullptr; }

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Reads the header and sets up conversion of every colour type to 8-bit RGBA.
bool readHeader(PngReadState& state, MemorySource& source, png_uint_32& width, png_uint_32& height,
                int& passes) {
    png_structp png = state.png;
    png_infop info = state.info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_set_user_limits(png, Image::kMaxDimension, Image::kMaxDimension);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (hasTransparency) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_scale_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return png_get_rowbytes(png, info) == std::size_t{width} * 4;
}

// Decodes every row (all interlace passes) into a buffer of height rows of width * 4.
bool readRows(PngReadState& state, std::uint8_t* pixels, png_uint_32 width, png_uint_32 height,
              int passes) {
    png_structp png = state.png;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    const std::size_t stride = std::size_t{width} * 4;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 row = 0; row < height; ++row) {
            png_read_row(png, pixels + row * stride, nullptr);
        }
    }
    return true;
}

}  // namespace

bool Image::isAcceptedSize(long long width, long long height) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
        return false;
    }
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 <= kMaxByteSize;
}

bool Image::initWithImageFile(const std::string& path) {
    const auto bytes = media::readWholeFile(path, kMaxFileSize);
    return bytes && initWithImageData(std::span(
                        reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
}

bool Image::initWithImageData(std::span<const std::uint8_t> data) {
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
        return false;
    }
    PngReadState state;
    if (!state.isReady()) {
        return false;
    }
    MemorySource source{data.data(), data.size(), 0};
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    if (!readHeader(state, source, width, height, passes) || !isAcceptedSize(width, height)) {
        return false;
    }
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(std::size_t{width} * height * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!readRows(state, pixels.data(), width, height, passes)) {
        return false;
    }
    width_ = static_cast<int>(width);
    height_ = static_cast<int>(height);
    data_ = std::move(pixels);
    return true;
}

bool Image::initWithRawData(std::span<const std::uint8_t> rgba, int width, int height) {
    if (!isAcceptedSize(width, height) ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        return false;
    }
    data_.assign(rgba.begin(), rgba.end());
    width_ = width;
    height_ = height;
    return true;
}

bool Image::initWithSize(int width, int height, Color4B fill) {
    if (!isAcceptedSize(width, height)) {
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    data_.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        data_[i * 4] = fill.r;
        data_[i * 4 + 1] = fill.g;
        data_[i * 4 + 2] = fill.b;
        data_[i * 4 + 3] = fill.a;
    }
    width_ = width;
    height_ = height;
    return true;
}

Color4B Image::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Color4B::TRANSPARENT;
    }
    const std::uint8_t* p = &data_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Color4B color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = &data_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

std::optional<std::vector<std::uint8_t>> Image::encodePNG() const {
    if (isEmpty()) {
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, data_.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(size);
    const bool written =
        png_image_write_to_memory(&image, bytes.data(), &size, 0, data_.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

bool Image::saveToPNG(const std::string& path) const {
    const auto bytes = encodePNG();
    if (!bytes) {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
    return static_cast<bool>(file.flush());
}

}  // namespace engine
