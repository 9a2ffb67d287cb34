// RGBA8 images: PNG decoding through libpng's row reader, encoding through its
// simplified writer. libpng reports errors by longjmp; every function that calls into
// it sets its own jump point and keeps only trivially destructible locals, while the
// library state is owned by an RAII holder in the caller. Decoding first checks that the
// compressed bytes left could fill the size the header claims, and stores rows as they
// arrive, so a forged or broken file costs no more memory than it really decodes to.
#include "engine/Image.h"

#include <png.h>

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "FileReading.h"
#include "base/EngineLog.h"
#include "engine/FileUtils.h"

namespace engine {

namespace {

// Files larger than this are not read (no accepted PNG comes near it).
constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;
// Deflate writes at least 2 bits for every 258 bytes it restores, so compressed data can
// never expand by more than this factor.
constexpr std::size_t kMaxDeflateRatio = 1032;
// Bytes of zlib and chunk framing that may come on top of the deflate stream.
constexpr std::size_t kFramingSlack = 64;

// The most pixel memory one decoding may take.
std::atomic<std::size_t> decodeMemoryLimit{Image::kMaxByteSize};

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

// The header's size and layout as read from the file and after conversion to RGBA8.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int passes = 1;
    // The filtered scanline bytes the compressed stream must restore for this size.
    std::size_t filteredBytes = 0;
};

// The filtered bytes of a non-interlaced image of the header's size: one filter byte and
// the packed samples per row. Interlacing only adds bytes, so this is a lower bound.
std::size_t filteredSize(png_uint_32 width, png_uint_32 height, int bitDepth, int channels) {
    const std::size_t rowBits = std::size_t{width} * static_cast<std::size_t>(bitDepth * channels);
    return std::size_t{height} * (1 + (rowBits + 7) / 8);
}

// Reads the header and sets up conversion of every colour type to 8-bit RGBA.
bool readHeader(PngReadState& state, MemorySource& source, PngLayout& layout) {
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
    layout.filteredBytes =
        filteredSize(png_get_image_width(png, info), png_get_image_height(png, info), bitDepth,
                     png_get_channels(png, info));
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
    layout.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    return png_get_rowbytes(png, info) == std::size_t{layout.width} * 4;
}

// True when the compressed bytes left after the header could restore the claimed size.
bool isPlausibleClaim(const PngLayout& layout, const MemorySource& source) {
    const std::size_t remaining = source.size - source.offset;
    return layout.filteredBytes / kMaxDeflateRatio <= remaining + kFramingSlack;
}

// Decodes one row into the next row of the buffer.
bool readNextRow(PngReadState& state, std::uint8_t* row) {
    png_structp png = state.png;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

// Takes room for a pixel store of `bytes`; throws std::bad_alloc when memory runs out or the
// decoding limit is lower.
void takePixelMemory(std::vector<std::uint8_t>& pixels, std::size_t bytes) {
    if (bytes > decodeMemoryLimit.load(std::memory_order_relaxed)) {
        throw std::bad_alloc();
    }
    pixels.reserve(bytes);
}

// Decodes a non-interlaced image, growing the pixel store one row at a time inside its
// reserved (untouched) capacity; false on any decoding error.
bool readRowsAsTheyArrive(PngReadState& state, const PngLayout& layout,
                          std::vector<std::uint8_t>& pixels) {
    const std::size_t stride = std::size_t{layout.width} * 4;
    takePixelMemory(pixels, stride * layout.height);
    for (png_uint_32 row = 0; row < layout.height; ++row) {
        pixels.resize(pixels.size() + stride);
        if (!readNextRow(state, pixels.data() + row * stride)) {
            return false;
        }
    }
    return true;
}

// Decodes every interlace pass into a full pixel store (each pass spans the whole image).
bool readInterlacedRows(PngReadState& state, const PngLayout& layout,
                        std::vector<std::uint8_t>& pixels) {
    const std::size_t stride = std::size_t{layout.width} * 4;
    takePixelMemory(pixels, stride * layout.height);
    pixels.resize(stride * layout.height);
    for (int pass = 0; pass < layout.passes; ++pass) {
        for (png_uint_32 row = 0; row < layout.height; ++row) {
            if (!readNextRow(state, pixels.data() + row * stride)) {
                return false;
            }
        }
    }
    return true;
}

// Decodes the rows of a checked header; false on a decoding error or when memory runs out.
bool readPixels(PngReadState& state, const PngLayout& layout, std::vector<std::uint8_t>& pixels) {
    try {
        return layout.passes > 1 ? readInterlacedRows(state, layout, pixels)
                                 : readRowsAsTheyArrive(state, layout, pixels);
    } catch (const std::bad_alloc&) {
        detail::warn("Image: out of memory for the pixels of a " + std::to_string(layout.width) +
                     " x " + std::to_string(layout.height) + " picture");
        return false;
    }
}

}  // namespace

void Image::setDecodeMemoryLimit(std::size_t bytes) {
    decodeMemoryLimit.store(bytes, std::memory_order_relaxed);
}

std::size_t Image::getDecodeMemoryLimit() {
    return decodeMemoryLimit.load(std::memory_order_relaxed);
}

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
    PngLayout layout;
    if (!readHeader(state, source, layout) || !isAcceptedSize(layout.width, layout.height) ||
        !isPlausibleClaim(layout, source)) {
        return false;
    }
    std::vector<std::uint8_t> pixels;
    if (!readPixels(state, layout, pixels)) {
        return false;
    }
    width_ = static_cast<int>(layout.width);
    height_ = static_cast<int>(layout.height);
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
    // The writer's worst case always fits, so one pass encodes; the pages it leaves
    // unwritten are never touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    const bool written = buffer && png_image_write_to_memory(&image, buffer.get(), &size, 0,
                                                             data_.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!written) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

bool Image::saveToPNG(const std::string& path) const {
    const auto bytes = encodePNG();
    if (!bytes) {
        return false;
    }
    return FileUtils::getInstance()->writeDataToFile(*bytes, path);
}

}  // namespace engine
