// UTF-8 decoding for text layout: well-formed sequences only, everything else U+FFFD.
#include "engine/Font.h"

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The length of the sequence a lead byte starts and the allowed range of the byte after
// it (which excludes overlong forms and surrogates); length 0 for a byte that cannot lead.
struct LeadByte {
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

LeadByte describeLead(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4};
    }
    return {};
}

}  // namespace

std::u32string decodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        const auto lead = static_cast<unsigned char>(text[position]);
        if (lead < 0x80) {
            result.push_back(lead);
            ++position;
            continue;
        }
        const LeadByte kind = describeLead(lead);
        if (kind.length == 0) {
            result.push_back(kReplacement);
            ++position;
            continue;
        }
        char32_t codepoint = lead & (0xFF >> (kind.length + 1));
        std::size_t next = position + 1;
        for (int i = 1; i < kind.length; ++i, ++next) {
            if (next >= text.size()) {
                break;
            }
            const auto byte = static_cast<unsigned char>(text[next]);
            const unsigned char low = i == 1 ? kind.low : 0x80;
            const unsigned char high = i == 1 ? kind.high : 0xBF;
            if (byte < low || byte > high) {
                break;
            }
            codepoint = (codepoint << 6) | (byte & 0x3F);
        }
        const bool complete = next - position == static_cast<std::size_t>(kind.length);
        result.push_back(complete ? codepoint : kReplacement);
        position = next;
    }
    return result;
}

}  // namespace engine
