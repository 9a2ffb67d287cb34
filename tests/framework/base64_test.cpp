// Base64 of the typed message channel: the standard vectors, the host variants that must
// decode (line breaks, missing padding) and the malformed texts that must not.
#include "proto/internal/Base64.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace playdock {
namespace {

struct Vector {
    std::string bytes;
    std::string text;
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // The last row passes its length because a plain literal would end at its leading zero byte.
    // Its bytes 00 FF FE split into the digits 0, 15, 63 and 62, so the row reaches both '/' and
    // '+'.
    const Vector vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(base64Encode(v.bytes), v.text);
        EXPECT_EQ(base64Decode(v.text), v.bytes) << v.text;
    }
}

TEST(Base64, DecodesHostVariants) {
    // In "/w==" the digits 63 and 48 give the bits 111111 110000, of which the last four are
    // dropped. 'x' is 49 and differs only in those four, so both texts decode to FF.
    const Vector variants[] = {
        {"f", "Zg"},                    // padding left out
        {"fo", "Zm8"},                  //
        {"foobar", "Zm9v\nYmFy\n"},     // Android's line breaks
        {"fooba", "Zm9v\r\nYmE=\r\n"},  // MIME line breaks
        {"f", " Zg = =\t"},             // spaces around and inside the padding
        {"", " \n"},                    // only whitespace
        {"\xff", "/w=="},               //
        {"\xff", "/x=="},               // unused low bits of the last digit set
    };
    for (const Vector& v : variants) {
        EXPECT_EQ(base64Decode(v.text), v.bytes) << v.text;
    }
}

TEST(Base64, RejectsMalformedText) {
    // A lone last digit carries six bits, too few for a byte, so "Z" and "Zm9vY" fail. Padding
    // must be absent or exactly complete, and no digit may follow it.
    const std::string malformed[] = {
        "Z",        "Zm9vY",     "Zg=",   "Zg===", "Z===", "=",        "====",
        "Zg==Zg==", "Zm=8",      "Zm9v!", "Zm-v",  "Zm_v", "Zm9v\x80", std::string("Zm\0v", 4),
        "Zm8=Zm8=", "Zm9vYmFy=",
    };
    for (const std::string& text : malformed) {
        EXPECT_EQ(base64Decode(text), std::nullopt) << text;
    }
}

TEST(Base64, ReusedBufferIsEmptiedOnFailure) {
    // The old contents show that success replaces the buffer instead of appending. The failing
    // text starts with a valid group, so "foo" must not survive either.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_TRUE(base64DecodeInto("Zm9v", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'f', 'o', 'o'}));
    EXPECT_FALSE(base64DecodeInto("Zm9v!", bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length < 300; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) {
            // Below 256 the values run upwards from the length and wrap: at length 200, index 56
            // gives 0.
            bytes[i] = static_cast<std::uint8_t>(length < 256 ? (i + length) : random());
        }
        const std::string text = base64Encode(bytes);
        // A started group of three bytes takes four characters, so 4 bytes give 6 / 3 * 4 = 8.
        ASSERT_EQ(text.size(), (length + 2) / 3 * 4);
        std::vector<std::uint8_t> decoded;
        ASSERT_TRUE(base64DecodeInto(text, decoded)) << length;
        ASSERT_EQ(decoded, bytes) << length;

        std::string broken;
        for (std::size_t i = 0; i < text.size(); ++i) {
            broken += text[i];
            // A break follows each full 76 characters, the MIME line length, so texts of 55 bytes
            // or more get at least one.
            if (i % 76 == 75) {
                broken += '\n';
            }
        }
        ASSERT_EQ(base64Decode(broken), std::string(bytes.begin(), bytes.end())) << length;
    }
}

// Every byte value at every offset of a text long enough for several vector blocks: a digit
// decodes to what it stands for, whitespace is skipped, '=' is padding only at the end, any
// other byte fails the whole text.
TEST(Base64, ClassesEveryByteAtEveryOffset) {
    std::vector<std::uint8_t> bytes(75);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    const std::string text = base64Encode(bytes);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t at = 0; at < text.size(); ++at) {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            std::string changed = text;
            changed[at] = c;
            const std::optional<std::string> decoded = base64Decode(changed);
            if (alphabet.find(c) != std::string::npos) {
                ASSERT_TRUE(decoded) << at << " " << byte;
                EXPECT_EQ(base64Encode(*decoded), changed) << at << " " << byte;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                std::string skipped = text;
                skipped.erase(at, 1);
                ASSERT_TRUE(decoded) << at << " " << byte;
                EXPECT_EQ(decoded, base64Decode(skipped)) << at << " " << byte;
            } else if (c == '=' && at == text.size() - 1) {
                EXPECT_EQ(decoded, std::string(bytes.begin(), bytes.end() - 1)) << byte;
            } else {
                EXPECT_EQ(decoded, std::nullopt) << at << " " << byte;
            }
        }
    }
}

}  // namespace
}  // namespace playdock
