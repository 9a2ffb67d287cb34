// libFuzzer target for the text atlas reader: any text gives pages and regions or an
// error message, never a crash; every region of an accepted atlas belongs to a page and
// has no negative size. Seeds: fuzz/corpus/fuzz_skeleton_atlas/ (both atlas layouts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/skeleton/Atlas.h"

// Checks a property and stops the run when it does not hold.
static void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto atlas = engine::skeleton::Atlas::parse(text, error);
    require((atlas == nullptr) != error.empty());
    if (atlas == nullptr) {
        return 0;
    }
    require(!atlas->getPages().empty());
    for (const engine::skeleton::AtlasRegion& region : atlas->getRegions()) {
        require(region.page >= 0 &&
                static_cast<std::size_t>(region.page) < atlas->getPages().size());
        require(region.width >= 0 && region.height >= 0);
        require(atlas->findRegion(region.name) != nullptr);
    }
    for (const engine::skeleton::AtlasPage& page : atlas->getPages()) {
        require(!page.name.starts_with("/") && !page.name.starts_with("../") &&
                page.name.find("/../") == std::string::npos);
    }
    return 0;
}
