// The texture cache: file textures by full path, program textures by key, and the
// information text used by the texture memory telemetry.
#include "engine/TextureCache.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "engine/Image.h"
#include "engine/MediaPaths.h"

namespace engine {

namespace {

// The slot holding the process-wide instance.
std::unique_ptr<TextureCache>& instanceSlot() {
    // Created on the first call, and held by a unique_ptr so that destroyInstance can empty it.
    static std::unique_ptr<TextureCache> instance;
    return instance;
}

// A key as the report prints it: quotes and line breaks would break the line layout.
std::string printableKey(const std::string& key) {
    std::string printable = key;
    // The unsigned comparison leaves the bytes of UTF-8 text above 0x7F alone; as signed chars
    // they would be negative and count as control characters. "a", line break, "b" prints as a?b.
    std::replace_if(
        printable.begin(), printable.end(),
        [](char c) { return c == '"' || static_cast<unsigned char>(c) < 0x20; }, '?');
    return printable;
}

}  // namespace

TextureCache* TextureCache::getInstance() {
    auto& slot = instanceSlot();
    // After destroyInstance the next call builds a new, empty cache, so pointers obtained earlier
    // must not be kept across it.
    if (!slot) {
        slot.reset(new TextureCache());
    }
    return slot.get();
}

void TextureCache::destroyInstance() {
    instanceSlot().reset();
}

std::string TextureCache::keyFor(const std::string& name) const {
    // A name that is already a key wins over path resolution. This is how program keys are found,
    // and a full path needs no second resolving.
    if (textures_.contains(name)) {
        return name;
    }
    return resolveMediaPath(name);
}

std::shared_ptr<Texture2D> TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    const std::string fullPath = keyFor(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    // Different names that resolve to one path share one texture.
    if (const auto found = textures_.find(fullPath); found != textures_.end()) {
        return found->second.texture;
    }
    Image image;
    // A failure leaves no entry behind, so a later call tries the file again.
    if (!image.initWithImageFile(fullPath)) {
        return nullptr;
    }
    auto texture = Texture2D::createWithImage(image, fullPath);
    if (texture != nullptr) {
        textures_[fullPath] = Entry{texture, nextId_++};
    }
    return texture;
}

std::shared_ptr<Texture2D> TextureCache::addImage(const Image& image, const std::string& key) {
    if (key.empty() || image.isEmpty()) {
        return nullptr;
    }
    auto texture = Texture2D::createWithImage(image);
    // When memory ran out the texture is null; addTexture ignores it and the caller gets nullptr.
    addTexture(texture, key);
    return texture;
}

void TextureCache::addTexture(const std::shared_ptr<Texture2D>& texture, const std::string& key) {
    if (texture == nullptr || key.empty()) {
        return;
    }
    // An entry already under this key is replaced and gets a new id; the old texture lives on
    // while others hold it. The key is stored as given, without resolving it to a path.
    textures_[key] = Entry{texture, nextId_++};
}

std::shared_ptr<Texture2D> TextureCache::getTextureForKey(const std::string& key) const {
    if (key.empty()) {
        return nullptr;
    }
    const auto found = textures_.find(keyFor(key));
    return found == textures_.end() ? nullptr : found->second.texture;
}

void TextureCache::removeTexture(const std::shared_ptr<Texture2D>& texture) {
    // Compares by identity and removes every key the texture is stored under.
    std::erase_if(textures_,
                  [&texture](const auto& item) { return item.second.texture == texture; });
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (!key.empty()) {
        textures_.erase(keyFor(key));
    }
}

void TextureCache::removeAllTextures() {
    // nextId_ goes on counting, so entry ids are not used again after clearing.
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 means that the cache holds the only reference.
    std::erase_if(textures_, [](const auto& item) { return item.second.texture.use_count() == 1; });
}

std::size_t TextureCache::getTotalMemorySize() const {
    std::size_t total = 0;
    for (const auto& [key, entry] : textures_) {
        total += entry.texture->getMemorySize();
    }
    return total;
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    for (const auto& [key, entry] : textures_) {
        // Entries never hold null, because both places that store one check first.
        const Texture2D& texture = *entry.texture;
        // Subtracting one leaves out the cache's own reference, so rc=0 marks what
        // removeUnusedTextures would drop. The size is cut to whole KB: 40,000 bytes print as 39.
        fmt::format_to(std::back_inserter(info), "\"{}\" rc={} id={} {} x {} @ {} bpp => {} KB\n",
                       printableKey(key), entry.texture.use_count() - 1, entry.id,
                       texture.getPixelsWide(), texture.getPixelsHigh(), texture.getBitsPerPixel(),
                       texture.getMemorySize() / 1024);
    }
    fmt::format_to(std::back_inserter(info), "{} textures, {:.2f} MB\n", textures_.size(),
                   static_cast<double>(getTotalMemorySize()) / (1024.0 * 1024.0));
    return info;
}

}  // namespace engine
