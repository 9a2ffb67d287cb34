// libFuzzer target for texture atlas property lists: any text read as an atlas on a small
// texture is either refused whole (no frame added) or recorded under its source name (an
// empty frame list included), and removing the source forgets every frame it added.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/Image.h"
#include "engine/SpriteFrameCache.h"
#include "engine/Texture2D.h"

namespace {

// Checks a property and stops the run when it does not hold.
void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// A 64 × 64 texture, made once.
std::shared_ptr<engine::Texture2D> texture() {
    static const std::shared_ptr<engine::Texture2D> shared = [] {
        engine::Image image;
        image.initWithSize(64, 64, engine::Color4B(1, 2, 3, 255));
        return engine::Texture2D::createWithImage(image);
    }();
    return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool added = cache->addSpriteFramesWithData(text, texture(), "fuzz.plist");
    require(added || cache->getSpriteFrameCount() == 0);
    require(added == cache->isSpriteFramesWithFileLoaded("fuzz.plist"));
    cache->removeSpriteFramesFromFile("fuzz.plist");
    require(!cache->isSpriteFramesWithFileLoaded("fuzz.plist"));
    require(cache->getSpriteFrameCount() == 0);
    return 0;
}
