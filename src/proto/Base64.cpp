// Table-driven Base64: a fast path for runs of four alphabet characters (on x86-64 with
// AVX2, blocks of 32 first), a careful path for whitespace, padding and the tail.
#include "proto/internal/Base64.h"

#include <array>

#include "util/internal/VectorUnits.h"

#if defined(PLAYDOCK_HAS_AVX2_TARGET)
#include <immintrin.h>
#endif

namespace playdock {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// What a character of the text is, beyond the 64 digit values.
constexpr std::uint8_t kInvalid = 0xFF;
constexpr std::uint8_t kSpace = 0xFE;
constexpr std::uint8_t kPad = 0xFD;

// The digit value of every byte, or one of the markers above.
constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    for (const char c : {' ', '\t', '\r', '\n'}) {
        table[static_cast<unsigned char>(c)] = kSpace;
    }
    table['='] = kPad;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecodeTable = makeDecodeTable();

// Writes the Base64 text of `size` bytes at `in` to `out`, which has room for it.
void encodeTo(const std::uint8_t* in, std::size_t size, char* out) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const std::size_t rest = size - i;
    if (rest == 0) {
        return;
    }
    const std::uint32_t group = (in[i] << 16) | (rest == 2 ? in[i + 1] << 8 : 0);
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out = '=';
}

std::string encodeBytes(const std::uint8_t* in, std::size_t size) {
    std::string text((size + 2) / 3 * 4, '\0');
    encodeTo(in, size, text.data());
    return text;
}

#if defined(PLAYDOCK_HAS_AVX2_TARGET)

// The characters of one vector block and the bytes they stand for.
constexpr std::size_t kBlockText = 32;
constexpr std::size_t kBlockBytes = 24;

// Decodes whole blocks of 32 alphabet characters from the start of `in`, writing 24 bytes a
// block at `out`, and stops before the first block holding any other character; the number
// of characters decoded. Each character is classed by its two nibbles: the bits of its low
// nibble's row and its high nibble's column share none only for the 64 digits, and the
// high nibble (with '/' told apart from '+') gives the offset to its digit value.
__attribute__((target("avx2"))) std::size_t decodeBlocksAvx2(const unsigned char* in,
                                                             std::size_t size, std::uint8_t*& out) {
    const __m256i lowClasses =
        _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                         0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                         0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClasses =
        _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                         0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i offsets =
        _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                         -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i slash = _mm256_set1_epi8('/');
    // Pairs of digits into 12 bits, pairs of those into 24, then the three bytes of each
    // group in order, packed into the low 24 bytes.
    const __m256i pairDigits = _mm256_set1_epi32(0x01400140);
    const __m256i pairHalves = _mm256_set1_epi32(0x00011000);
    const __m256i groupBytes =
        _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4,
                         10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i packLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    std::size_t i = 0;
    for (; i + kBlockText <= size; i += kBlockText) {
        const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i high = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
        const __m256i low = _mm256_and_si256(text, nibble);
        const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(lowClasses, low),
                                                 _mm256_shuffle_epi8(highClasses, high));
        if (!_mm256_testz_si256(classes, classes)) {
            break;
        }
        const __m256i row = _mm256_add_epi8(_mm256_cmpeq_epi8(text, slash), high);
        const __m256i digits = _mm256_add_epi8(text, _mm256_shuffle_epi8(offsets, row));
        const __m256i halves = _mm256_maddubs_epi16(digits, pairDigits);
        const __m256i groups = _mm256_madd_epi16(halves, pairHalves);
        const __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(groups, groupBytes), packLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
        out += kBlockBytes;
    }
    return i;
}

#endif

// Decodes `text` into `out`, which has room for text.size() / 4 * 3 + 2 bytes; the number
// of bytes written, or nullopt when the text is malformed.
std::optional<std::size_t> decodeTo(std::string_view text, std::uint8_t* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::uint8_t* const start = out;
    std::size_t i = 0;
#if defined(PLAYDOCK_HAS_AVX2_TARGET)
    if (hasAvx2()) {
        i = decodeBlocksAvx2(in, size, out);
    }
#endif
    // Fast path: whole groups of four digits.
    while (i + 4 <= size) {
        const std::uint32_t a = kDecodeTable[in[i]];
        const std::uint32_t b = kDecodeTable[in[i + 1]];
        const std::uint32_t c = kDecodeTable[in[i + 2]];
        const std::uint32_t d = kDecodeTable[in[i + 3]];
        if ((a | b | c | d) >= 64) {
            break;
        }
        const std::uint32_t group = (a << 18) | (b << 12) | (c << 6) | d;
        *out++ = static_cast<std::uint8_t>(group >> 16);
        *out++ = static_cast<std::uint8_t>(group >> 8);
        *out++ = static_cast<std::uint8_t>(group);
        i += 4;
    }
    // Careful path: whitespace, padding and the last group.
    std::uint32_t group = 0;
    int digits = 0;
    int pads = 0;
    for (; i < size; ++i) {
        const std::uint8_t value = kDecodeTable[in[i]];
        if (value < 64) {
            if (pads > 0) {
                return std::nullopt;
            }
            group = (group << 6) | value;
            if (++digits == 4) {
                *out++ = static_cast<std::uint8_t>(group >> 16);
                *out++ = static_cast<std::uint8_t>(group >> 8);
                *out++ = static_cast<std::uint8_t>(group);
                group = 0;
                digits = 0;
            }
        } else if (value == kPad) {
            ++pads;
        } else if (value != kSpace) {
            return std::nullopt;
        }
    }
    if (digits == 1 || (pads > 0 && (digits == 0 || digits + pads != 4))) {
        return std::nullopt;
    }
    if (digits == 2) {
        *out++ = static_cast<std::uint8_t>(group >> 4);
    } else if (digits == 3) {
        *out++ = static_cast<std::uint8_t>(group >> 10);
        *out++ = static_cast<std::uint8_t>(group >> 2);
    }
    return static_cast<std::size_t>(out - start);
}

// Decodes into a byte container of std::string or std::vector<std::uint8_t>.
template <class Bytes>
bool decodeInto(std::string_view text, Bytes& bytes) {
    bytes.resize(text.size() / 4 * 3 + 2);
    const auto written = decodeTo(text, reinterpret_cast<std::uint8_t*>(bytes.data()));
    bytes.resize(written.value_or(0));
    return written.has_value();
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    return encodeBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    return encodeBytes(bytes.data(), bytes.size());
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string bytes;
    if (!base64DecodeInto(text, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

bool base64DecodeInto(std::string_view text, std::string& bytes) {
    return decodeInto(text, bytes);
}

bool base64DecodeInto(std::string_view text, std::vector<std::uint8_t>& bytes) {
    return decodeInto(text, bytes);
}

}  // namespace playdock
