// libFuzzer target for font files through the label path: any bytes, written as the font
// file of a label (FreeType opens it), with the first two bytes picking the size and the
// outline. A label whose font cannot be loaded is refused (nullptr); one that loads is
// measured, restyled (more lines, an outline, another alignment) and drawn into a small
// render texture. The texts use the glyphs of the seed font ("A", "0"), so the time goes to
// the fuzzed face rather than to the installed fallback fonts. The font cache forgets its
// fonts after each input, so every input opens its own face.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Font.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"

namespace {

// Checks a property and stops the run when it does not hold.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Removes the font file when the process ends.
void removeFontFile();

// The path of this process's font file, in the temporary folder, removed at exit.
const std::string& fontPath() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("fuzz_font_" + std::to_string(getpid()) + ".ttf"))
                                        .string();
    // Registered after the path, so the removal runs before the path is destroyed.
    static const bool removedAtExit = std::atexit(removeFontFile) == 0;
    require(removedAtExit);
    return path;
}

void removeFontFile() {
    std::error_code ignored;
    std::filesystem::remove(fontPath(), ignored);
}

// Writes the bytes as the font file.
void writeFont(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(fontPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(out.good());
}

// Measures, restyles and draws a label that loaded.
void exercise(engine::Label& label) {
    static const auto target = engine::RenderTexture::create(64, 32);
    require(target != nullptr);
    const engine::Size size = label.getContentSize();
    require(size.width >= 0 && size.height >= 0);
    target->beginWithClear(0, 0, 0, 0);
    label.visit();
    label.setString("0A\nA");
    label.enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    label.setHorizontalAlignment(engine::TextHAlignment::RIGHT);
    label.visit();
    target->end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    writeFont(data + 2, size - 2);
    const engine::TTFConfig config(fontPath(), 4.0f + data[0] % 60, data[1] % 4);
    const auto label = engine::Label::createWithTTF(config, "A0");
    if (label != nullptr) {
        require(label->usesTrueTypeFile() && label->hasFont());
        exercise(*label);
    }
    engine::FontCache::getInstance()->removeAllFonts();
    return 0;
}
