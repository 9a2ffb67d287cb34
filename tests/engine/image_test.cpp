// PNG decoding of every colour type and bit depth, encoding round trips, and the clean
// rejection of empty, corrupt, truncated and oversized input.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Image.h"
#include "media_test_util.h"

namespace {

using engine::Color4B;
using engine::Image;
using Bytes = std::vector<std::uint8_t>;

// A minimal independent PNG writer for test inputs: unfiltered rows, stored (uncompressed)
// deflate blocks, optional Adam7 interlacing, any colour type and bit depth.
class PngWriter {
public:
    // Describes one PNG to write. Nothing is checked, so the caller has to choose a depth and
    // colour type that PNG allows together and deliver samples to match.
    struct Layout {
        // The defaults let a case name only width, height, depth and colour type, as in {5, 3, 1,
        // 0}.
        Layout(int w, int h, int depth, int type, bool interlace = false, Bytes plte = {},
               Bytes trns = {})
            : width(w),
              height(h),
              bitDepth(depth),
              colorType(type),
              interlaced(interlace),
              palette(std::move(plte)),
              transparency(std::move(trns)) {}

        int width;
        int height;
        // Bits per sample, not per pixel: RGBA at depth 8 takes 32 bits per pixel.
        int bitDepth;
        // PNG's own numbers: 0 is gray, 2 RGB, 3 palette, 4 gray with alpha, 6 RGBA.
        int colorType;
        bool interlaced;
        Bytes palette;       // RGB triples, for colour type 3
        Bytes transparency;  // raw tRNS chunk contents
    };
    // The samples of pixel (x, y), one value per channel at the layout's bit depth.
    using Samples = std::function<std::vector<std::uint32_t>(int x, int y)>;

    // Puts the chunks in the order PNG demands: header first, palette before transparency, both
    // before the pixels, and the end chunk last.
    static Bytes write(const Layout& layout, const Samples& samples) {
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes header;
        appendBigEndian(header, static_cast<std::uint32_t>(layout.width));
        appendBigEndian(header, static_cast<std::uint32_t>(layout.height));
        // With width and height this makes the 13 header bytes. The two zeros are the compression
        // and filter methods, for which PNG defines no other value.
        header.insert(header.end(), {static_cast<std::uint8_t>(layout.bitDepth),
                                     static_cast<std::uint8_t>(layout.colorType), 0, 0,
                                     static_cast<std::uint8_t>(layout.interlaced ? 1 : 0)});
        appendChunk(png, "IHDR", header);
        // Left out when empty, so gray and RGB files carry no palette chunk.
        if (!layout.palette.empty()) {
            appendChunk(png, "PLTE", layout.palette);
        }
        if (!layout.transparency.empty()) {
            appendChunk(png, "tRNS", layout.transparency);
        }
        appendChunk(png, "IDAT", storedZlib(scanlines(layout, samples)));
        appendChunk(png, "IEND", {});
        return png;
    }

    // The bitwise CRC-32 that PNG uses: it starts with all bits set, takes the low bit first and
    // inverts the result.
    static std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            for (int bit = 0; bit < 8; ++bit) {
                // Subtracting the low bit from 0 gives a mask of all ones or all zeros, so the
                // polynomial is applied only when the bit shifted out was 1.
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
        }
        return ~crc;
    }

    // Each cast keeps the low 8 bits, so 258 is written as 0, 0, 1, 2.
    static void appendBigEndian(Bytes& out, std::uint32_t value) {
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                    static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }

    static void appendChunk(Bytes& png, const char* type, const Bytes& data) {
        // The length counts the data alone, while the checksum below covers the type and the data
        // but not the length.
        appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
        // Exactly four characters are taken, so the type must have at least four.
        Bytes body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        appendBigEndian(png, crc32(body.data(), body.size()));
    }

private:
    // Packs one row's samples into bytes. Every row starts a new byte, and values must fit the
    // depth, or they would spill into the bits of their neighbours.
    static Bytes packRow(const std::vector<std::uint32_t>& values, int bitDepth) {
        Bytes row;
        if (bitDepth == 16) {
            for (std::uint32_t v : values) {
                // 16-bit samples are stored with the high byte first.
                row.push_back(static_cast<std::uint8_t>(v >> 8));
                row.push_back(static_cast<std::uint8_t>(v));
            }
            return row;
        }
        // Starting at 8 says that the current byte is full, so the first value opens one; an empty
        // row therefore stays empty.
        int used = 8;
        for (std::uint32_t v : values) {
            if (used == 8) {
                row.push_back(0);
                used = 0;
            }
            used += bitDepth;
            // The leftmost pixel takes the highest bits. At depth 2 the values 1, 2, 3 add 64, 32
            // and 12, which makes 108, and the lowest two bits stay 0.
            row.back() |= static_cast<std::uint8_t>(v << (8 - used));
        }
        return row;
    }

    static Bytes scanlines(const Layout& layout, const Samples& samples) {
        // Each pass is first column, first row, column step and row step. Together the seven
        // passes visit every pixel once.
        static constexpr std::array<std::array<int, 4>, 7> kAdam7 = {{{0, 0, 8, 8},
                                                                      {4, 0, 8, 8},
                                                                      {0, 4, 4, 8},
                                                                      {2, 0, 4, 4},
                                                                      {0, 2, 2, 4},
                                                                      {1, 0, 2, 2},
                                                                      {0, 1, 1, 2}}};
        // Without interlacing there is one pass that visits every pixel in reading order.
        const std::vector<std::array<int, 4>> passes =
            layout.interlaced ? std::vector<std::array<int, 4>>(kAdam7.begin(), kAdam7.end())
                              : std::vector<std::array<int, 4>>{{0, 0, 1, 1}};
        Bytes data;
        for (const auto& [x0, y0, dx, dy] : passes) {
            // A pass without columns must add nothing. Otherwise the row loop would still write
            // filter bytes for its rows, and the decoder would take them for pixels. With a width
            // of 4, for instance, the second pass is skipped. A pass without rows needs no such
            // check, as its loop never runs.
            if (x0 >= layout.width) {
                continue;
            }
            for (int y = y0; y < layout.height; y += dy) {
                std::vector<std::uint32_t> values;
                for (int x = x0; x < layout.width; x += dx) {
                    const auto pixel = samples(x, y);
                    values.insert(values.end(), pixel.begin(), pixel.end());
                }
                // Each row begins with its filter type; 0 means that the bytes are stored as they
                // are.
                data.push_back(0);
                const Bytes row = packRow(values, layout.bitDepth);
                data.insert(data.end(), row.begin(), row.end());
            }
        }
        return data;
    }

    // Wraps the rows as a zlib stream without compressing them, so the file length grows evenly
    // with the number of rows.
    static Bytes storedZlib(const Bytes& raw) {
        // The zlib header for deflate data; read as one number, 0x7801 is a multiple of 31, as
        // zlib requires.
        Bytes out = {0x78, 0x01};
        std::size_t offset = 0;
        // The body runs once even for empty input, since a deflate stream needs a final block.
        do {
            // A stored block has a 16-bit length, so longer data is split. A 1024 x 1024 RGBA
            // image has 1024 rows of 4097 bytes, 4195328 in all, which takes 64 full blocks and a
            // last one of 1088 bytes.
            const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
            const bool last = offset + length == raw.size();
            // The lowest bit marks the final block, and the zero bits above it select the stored
            // type.
            out.push_back(last ? 1 : 0);
            // The length and its complement go low byte first, the opposite of PNG's own numbers.
            out.insert(
                out.end(),
                {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                 static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
            out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                       raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
            offset += length;
        } while (offset < raw.size());
        // Adler-32 over the uncompressed bytes. The first sum starts at 1 and is updated before it
        // is added to the second: the single byte 1 gives 2 and 2, so 0x00020002. Taking the
        // remainder at each step keeps both below 65521 and out of overflow.
        std::uint32_t a = 1;
        std::uint32_t b = 0;
        for (std::uint8_t byte : raw) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        appendBigEndian(out, (b << 16) | a);
        return out;
    }
};

// One decoding case: how the file is written and what every pixel must decode to.
struct DecodeCase {
    const char* name;
    PngWriter::Layout layout;
    PngWriter::Samples samples;
    // States the result at 8 bits per channel whatever the depth of the file, apart from any
    // decoder code.
    std::function<Color4B(int x, int y)> expected;
};

// Keeps the low 8 bits; the cases are sized so that their values stay within 0 to 255 and nothing
// wraps.
std::uint8_t byteOf(int value) {
    return static_cast<std::uint8_t>(value);
}

std::vector<DecodeCase> decodeCases() {
    const Bytes palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    // Holds its own copy of the palette, because the functions built from it are called after
    // decodeCases() has returned.
    const auto paletteColor = [palette](int index, std::uint8_t alpha) {
        return Color4B(palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2], alpha);
    };
    return {
        {"gray1",
         {5, 3, 1, 0},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t((x + y) % 2)}; },
         [](int x, int y) {
             // One bit has to spread over the full range, so 1 becomes 255 and not 1.
             const auto v = byteOf((x + y) % 2 * 255);
             return Color4B(v, v, v, 255);
         }},
        {"gray2",
         {6, 2, 2, 0},
         [](int x, int) { return std::vector<std::uint32_t>{std::uint32_t(x % 4)}; },
         [](int x, int) {
             // 85 is 255 / 3, so the largest 2-bit value, 3, becomes exactly 255.
             const auto v = byteOf(x % 4 * 85);
             return Color4B(v, v, v, 255);
         }},
        {"gray4",
         {7, 2, 4, 0},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t(x * 2 + y)}; },
         [](int x, int y) {
             // 17 is 255 / 15. The largest sample here is 6 * 2 + 1 = 13, which gives 221.
             const auto v = byteOf((x * 2 + y) * 17);
             return Color4B(v, v, v, 255);
         }},
        {"gray8",
         {4, 4, 8, 0},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t(x * 60 + y)}; },
         [](int x, int y) {
             const auto v = byteOf(x * 60 + y);
             return Color4B(v, v, v, 255);
         }},
        {"gray16",
         {3, 2, 16, 0},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t((x * 70 + y) * 257)}; },
         [](int x, int y) {
             // Multiplying by 257 repeats a byte in both halves: 141 becomes 0x8D8D, and reducing
             // that to 8 bits gives 141 again however it is rounded.
             const auto v = byteOf(x * 70 + y);
             return Color4B(v, v, v, 255);
         }},
        {"gray8 with colour key",
         {4, 1, 8, 0, false, {}, {0, 7}},
         [](int x, int) { return std::vector<std::uint32_t>{x == 2 ? 7u : 100u}; },
         [](int x, int) { return x == 2 ? Color4B(7, 7, 7, 0) : Color4B(100, 100, 100, 255); }},
        {"gray-alpha8",
         {3, 3, 8, 4},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 80), std::uint32_t(y * 100)};
         },
         [](int x, int y) {
             const auto v = byteOf(x * 80);
             return Color4B(v, v, v, byteOf(y * 100));
         }},
        {"gray-alpha16",
         {2, 2, 16, 4},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 200 * 257),
                                               std::uint32_t((y * 50 + 1) * 257)};
         },
         [](int x, int y) {
             const auto v = byteOf(x * 200);
             return Color4B(v, v, v, byteOf(y * 50 + 1));
         }},
        {"rgb8",
         {4, 3, 8, 2},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 50), std::uint32_t(y * 70), 33};
         },
         [](int x, int y) { return Color4B(byteOf(x * 50), byteOf(y * 70), 33, 255); }},
        {"rgb16",
         {2, 2, 16, 2},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 250 * 257),
                                               std::uint32_t(y * 9 * 257), 4 * 257};
         },
         [](int x, int y) { return Color4B(byteOf(x * 250), byteOf(y * 9), 4, 255); }},
        {"rgb8 with colour key",
         {3, 1, 8, 2, false, {}, {0, 1, 0, 2, 0, 3}},
         [](int x, int) {
             // The key holds three 16-bit numbers, 1, 2 and 3, and all three channels have to
             // match.
             return x == 1 ? std::vector<std::uint32_t>{1, 2, 3}
                           : std::vector<std::uint32_t>{9, 9, 9};
         },
         [](int x, int) { return x == 1 ? Color4B(1, 2, 3, 0) : Color4B(9, 9, 9, 255); }},
        {"rgba8",
         {5, 2, 8, 6},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 40), 5, std::uint32_t(y * 90),
                                               std::uint32_t(x * 60)};
         },
         [](int x, int y) { return Color4B(byteOf(x * 40), 5, byteOf(y * 90), byteOf(x * 60)); }},
        {"rgba16",
         {2, 2, 16, 6},
         [](int x, int y) {
             return std::vector<std::uint32_t>{std::uint32_t(x * 255 * 257), 0,
                                               std::uint32_t(y * 17 * 257), 128 * 257};
         },
         [](int x, int y) { return Color4B(byteOf(x * 255), 0, byteOf(y * 17), 128); }},
        {"palette1",
         {9, 2, 1, 3, false, palette, {}},
         [](int x, int) { return std::vector<std::uint32_t>{std::uint32_t(x % 2)}; },
         [paletteColor](int x, int) { return paletteColor(x % 2, 255); }},
        {"palette2 with alpha",
         {5, 2, 2, 3, false, palette, {0, 128}},
         [](int x, int) { return std::vector<std::uint32_t>{std::uint32_t(x % 4)}; },
         [paletteColor](int x, int) {
             // A palette's transparency lists one alpha per entry and may be shorter than the
             // palette; entries 2 and 3 have none here and are opaque.
             const int i = x % 4;
             return paletteColor(i, i == 0 ? 0 : i == 1 ? 128 : 255);
         }},
        {"palette4",
         {3, 3, 4, 3, false, palette, {}},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t((x + y) % 4)}; },
         [paletteColor](int x, int y) { return paletteColor((x + y) % 4, 255); }},
        {"palette8 with alpha",
         {4, 2, 8, 3, false, palette, {255, 255, 7}},
         [](int x, int) { return std::vector<std::uint32_t>{std::uint32_t(x)}; },
         [paletteColor](int x, int) { return paletteColor(x, x == 2 ? 7 : 255); }},
        {"rgba8 interlaced",
         {11, 9, 8, 6, true},
         [](int x, int y) {
             // At 11 x 9 all seven passes have pixels, and each channel varies by position, so a
             // pixel put in the wrong place shows up.
             return std::vector<std::uint32_t>{std::uint32_t(x * 20), std::uint32_t(y * 25),
                                               std::uint32_t(x + y), 255 - std::uint32_t(x)};
         },
         [](int x, int y) {
             return Color4B(byteOf(x * 20), byteOf(y * 25), byteOf(x + y), byteOf(255 - x));
         }},
        {"gray2 interlaced",
         {5, 5, 2, 0, true},
         [](int x, int y) { return std::vector<std::uint32_t>{std::uint32_t((x * y) % 4)}; },
         [](int x, int y) {
             const auto v = byteOf((x * y) % 4 * 85);
             return Color4B(v, v, v, 255);
         }},
    };
}

// Straight means that colour is not multiplied by alpha, which the transparent pixels with a
// colour of their own would reveal.
TEST(ImageDecodeTest, EveryColourTypeAndBitDepthDecodesToStraightRgba8) {
    for (const DecodeCase& decodeCase : decodeCases()) {
        SCOPED_TRACE(decodeCase.name);
        const Bytes png = PngWriter::write(decodeCase.layout, decodeCase.samples);
        Image image;
        // Fatal checks, because the pixel loops below rely on a decoded image of the right size.
        ASSERT_TRUE(image.initWithImageData(png));
        ASSERT_EQ(image.getWidth(), decodeCase.layout.width);
        ASSERT_EQ(image.getHeight(), decodeCase.layout.height);
        ASSERT_EQ(image.getData().size(),
                  std::size_t(decodeCase.layout.width * decodeCase.layout.height * 4));
        for (int y = 0; y < image.getHeight(); ++y) {
            for (int x = 0; x < image.getWidth(); ++x) {
                ASSERT_EQ(image.getPixel(x, y), decodeCase.expected(x, y))
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(ImageEncodeTest, RoundTripKeepsStraightAlphaExactly) {
    media_test::ScratchFolder folder;
    Image original;
    ASSERT_TRUE(original.initWithSize(17, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 17; ++x) {
            // The alpha runs from 0 to 244. At (0, 1) it is 1 with a green of 50, which
            // multiplying by alpha and dividing again would lose.
            original.setPixel(x, y,
                              Color4B(byteOf(x * 15), byteOf(y * 50), 77, byteOf(x * 15 + y)));
        }
    }
    const auto encoded = original.encodePNG();
    ASSERT_TRUE(encoded.has_value());
    Image fromBytes;
    ASSERT_TRUE(fromBytes.initWithImageData(*encoded));
    EXPECT_EQ(fromBytes.getData(), original.getData());

    const std::string path = folder.file("round.png");
    ASSERT_TRUE(original.saveToPNG(path));
    Image fromFile;
    ASSERT_TRUE(fromFile.initWithImageFile(path));
    EXPECT_EQ(fromFile.getWidth(), 17);
    EXPECT_EQ(fromFile.getData(), original.getData());
}

TEST(ImageEncodeTest, EncodingMatchesTheLibraryWriterByteForByte) {
    const Image original = media_test::patternImage(13, 11);
    png_image reference{};
    // libpng refuses the structure unless its version is set first.
    reference.version = PNG_IMAGE_VERSION;
    reference.width = 13;
    reference.height = 11;
    reference.format = PNG_FORMAT_RGBA;
    // An upper bound for any content, so one call is enough. The call replaces it with the true
    // size, to which the buffer is cut afterwards.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(reference);
    Bytes expected(size);
    // The zeros ask for no reduction to 8 bits and for rows without gaps, and no colour map is
    // passed.
    ASSERT_TRUE(png_image_write_to_memory(&reference, expected.data(), &size, 0,
                                          original.getData().data(), 0, nullptr));
    png_image_free(&reference);
    expected.resize(size);
    EXPECT_EQ(original.encodePNG(), expected);
}

TEST(ImageEncodeTest, EmptyImageOrUnwritablePathFails) {
    media_test::ScratchFolder folder;
    EXPECT_FALSE(Image().encodePNG().has_value());
    EXPECT_FALSE(Image().saveToPNG(folder.file("empty.png")));
    // Saving does not create missing folders.
    EXPECT_FALSE(
        media_test::solidImage(2, 2, Color4B::WHITE).saveToPNG(folder.file("missing/dir/x.png")));
}

// A PNG header claiming the given size, with a correct checksum and a tiny image body.
Bytes pngClaimingSize(std::uint32_t width, std::uint32_t height) {
    // A real 1 x 1 file supplies everything except the header.
    Bytes png = PngWriter::write({1, 1, 8, 6}, [](int, int) {
        return std::vector<std::uint32_t>{1, 2, 3, 4};
    });
    Bytes header;
    PngWriter::appendBigEndian(header, width);
    PngWriter::appendBigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Bytes rebuilt(png.begin(), png.begin() + 8);
    PngWriter::appendChunk(rebuilt, "IHDR", header);
    // Skips the signature and the old header chunk: 4 bytes of length, 4 of type, 13 of data and 4
    // of checksum make 25. The new header has a valid checksum, so the decoder gets as far as
    // judging the size.
    rebuilt.insert(rebuilt.end(), png.begin() + 8 + 25, png.end());
    return rebuilt;
}

TEST(ImageDecodeTest, BadInputFailsAndLeavesTheImageUnchanged) {
    const Bytes valid = PngWriter::write({6, 4, 8, 6}, [](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t(x), std::uint32_t(y), 1, 255};
    });
    Bytes badChecksum = valid;
    // Header data starts at byte 16, after the 8-byte signature, the length and the type, so byte
    // 20 is the first byte of the height.
    badChecksum[20] ^= 0x01;  // inside IHDR's data
    Bytes badPixels = valid;
    // The end chunk takes the last 12 bytes and the IDAT checksum the 4 before it. 20 from the end
    // is thus the first byte of the Adler-32 sum that closes the pixel data.
    badPixels[badPixels.size() - 20] ^= 0xFF;  // inside IDAT
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"signature only", Bytes(valid.begin(), valid.begin() + 8)},
        {"not a png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"header checksum", badChecksum},
        {"image data checksum", badPixels},
        {"wider than the limit", pngClaimingSize(100000, 1)},
        {"width and height overflow the byte size", pngClaimingSize(0x7FFFFFFF, 0x7FFFFFFF)},
        {"within side limits but over the byte cap",
         pngClaimingSize(Image::kMaxDimension, Image::kMaxDimension)},
        {"zero width", pngClaimingSize(0, 1)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Starts as a filled image, so a decoder that changed its target before it was sure of
        // success would be noticed by size or colour.
        Image image = media_test::solidImage(2, 3, Color4B::WHITE);
        EXPECT_FALSE(image.initWithImageData(bytes));
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(image.getHeight(), 3);
        EXPECT_EQ(image.getPixel(1, 1), Color4B::WHITE);
    }
}

TEST(ImageDecodeTest, BadInputTouchesNoMoreMemoryThanItsDecodedRows) {
    constexpr int kSide = 1024;  // 4 MiB of pixels when whole
    const Bytes whole = PngWriter::write({kSide, kSide, 8, 6}, [](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t(x & 255), std::uint32_t(y & 255),
                                          std::uint32_t((x ^ y) & 255), 255};
    });
    // The first claims 64 MiB of pixels with hardly any data. The second ends after about an
    // eighth of its rows, since stored data is as long as the rows it holds.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"a tiny file claiming 4096 x 4096", pngClaimingSize(4096, 4096)},
        {"a file cut after an eighth of its rows",
         Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 8))},
    };
    // The same faults at a size that needs no memory to speak of run the decoder's code
    // once first, so the pages of that code (and, under an emulator, its translation) are
    // not counted as memory the input made us touch.
    const Bytes small = PngWriter::write({64, 64, 8, 6}, [](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t(x), std::uint32_t(y), 0, 255};
    });
    for (const Bytes& warmUp :
         {pngClaimingSize(16, 16), Bytes(small.begin(), small.begin() + small.size() / 8)}) {
        Image image;
        EXPECT_FALSE(image.initWithImageData(warmUp));
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Image image;
        // Starts as true, so the check below also fails if the decoder was never run.
        bool decoded = true;
        const long growth =
            media_test::peakGrowthKiB([&] { decoded = image.initWithImageData(bytes); });
        EXPECT_FALSE(decoded);
        // Half a MiB of decoded rows fits under this bound, while filling the whole 4 MiB or 64
        // MiB image would exceed it.
        EXPECT_LT(growth, 1536) << "KiB above the level before decoding";
    }
}

TEST(ImageDecodeTest, HighlyCompressedImagesStillDecode) {
    const Image solid = media_test::solidImage(4096, 1024, Color4B(0, 0, 0, 255));
    const auto encoded = solid.encodePNG();
    ASSERT_TRUE(encoded.has_value());
    // 16 MiB of pixels must come from fewer than 55925 bytes; otherwise the test would not show
    // that a large ratio of pixels to file size is accepted.
    ASSERT_LT(encoded->size() * 300, solid.getData().size()) << "not compressed as expected";
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(*encoded));
    EXPECT_EQ(decoded.getData(), solid.getData());
}

TEST(ImageDecodeTest, EveryTruncationBeforeTheImageEndsFails) {
    // Interlaced, so a file cut late has already given a coarse picture of the whole area, and
    // that must not count as success.
    const Bytes valid = PngWriter::write({9, 7, 8, 2, true}, [](int x, int y) {
        return std::vector<std::uint32_t>{std::uint32_t(x), std::uint32_t(y), 3};
    });
    // The end chunk has no data, so it is 12 bytes: length, type and checksum.
    const std::size_t imageEnd = valid.size() - 12;  // the IEND chunk may go missing
    for (std::size_t length = 0; length < imageEnd; ++length) {
        Image image;
        // The span ends exactly at the cut, so each length from 0 upwards is tried without copying
        // the file.
        EXPECT_FALSE(image.initWithImageData(std::span(valid.data(), length))) << length;
        EXPECT_TRUE(image.isEmpty());
    }
}

TEST(ImageFileTest, MissingFileOrDirectoryFails) {
    media_test::ScratchFolder folder;
    Image image;
    EXPECT_FALSE(image.initWithImageFile(folder.file("absent.png")));
    EXPECT_FALSE(image.initWithImageFile(folder.file("")));
    EXPECT_FALSE(image.initWithImageFile(folder.write("text.png", "not an image")));
}

TEST(ImageRawTest, SizesAndLengthsAreChecked) {
    Image image;
    // 2 x 2 pixels need 16 bytes, so this is one short.
    EXPECT_FALSE(image.initWithRawData(Bytes(15), 2, 2));
    // The length matches, since no bytes are needed, but an image without pixels is refused all
    // the same.
    EXPECT_FALSE(image.initWithRawData({}, 0, 0));
    EXPECT_TRUE(image.initWithRawData(Bytes(16, 9), 2, 2));
    EXPECT_EQ(image.getPixel(1, 1), Color4B(9, 9, 9, 9));
    // Column 2 is outside a 2-pixel row; indexing without a check would return the first pixel of
    // the next row.
    EXPECT_EQ(image.getPixel(2, 0), Color4B::TRANSPARENT);
    EXPECT_FALSE(image.initWithSize(-1, 4));
    EXPECT_FALSE(image.initWithSize(Image::kMaxDimension + 1, 1));
    // Each side is allowed by itself, but together they need too many bytes; the next line shows
    // that one long side is fine.
    EXPECT_FALSE(image.initWithSize(Image::kMaxDimension, Image::kMaxDimension));
    EXPECT_TRUE(Image::isAcceptedSize(Image::kMaxDimension, 16));
    // The product would be 2 to the power of 80, beyond 64 bits, so the sides have to be checked
    // before they are multiplied.
    EXPECT_FALSE(Image::isAcceptedSize(1LL << 40, 1LL << 40));
}

}  // namespace
