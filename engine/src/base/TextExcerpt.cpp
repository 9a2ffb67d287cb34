// Excerpts of long texts for messages.
#include "engine/TextExcerpt.h"

namespace engine {

namespace {

// True for a byte that continues a UTF-8 sequence (10xxxxxx).
bool continuesSequence(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string textExcerpt(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return std::string(text);
    }
    std::size_t end = bytes;
    while (end > 0 && continuesSequence(text[end])) {
        --end;
    }
    return std::string(text.substr(0, end)) + "\u2026 (" + std::to_string(text.size()) + " bytes)";
}

std::string nameExcerpt(std::string_view name) {
    return textExcerpt(name, kQuotedNameBytes);
}

}  // namespace engine
