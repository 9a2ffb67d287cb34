// The texture cache: loads PNG files into textures once and hands out the same texture
// for the same file. Keys are full paths (names go through the media path resolver);
// textures made by the program (render targets) are added under keys of their own.
// One instance per process, reached through getInstance().
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "engine/Texture2D.h"

namespace engine {

class Image;

class PLAYDOCK_API TextureCache {
public:
    // The process-wide instance, created at the first call.
    static TextureCache* getInstance();
    // Drops the instance and every texture it holds (tests); the next getInstance()
    // builds a fresh one.
    static void destroyInstance();

    // The texture of a PNG file, loading it at the first request; nullptr when the name
    // does not resolve, the file cannot be decoded, or memory runs out for its pixels.
    std::shared_ptr<Texture2D> addImage(const std::string& path);
    // Makes a texture from an image and caches it under a key, replacing any texture
    // there; nullptr for an empty image or key.
    std::shared_ptr<Texture2D> addImage(const Image& image, const std::string& key);
    // Caches an existing texture under a key, replacing any texture there.
    void addTexture(const std::shared_ptr<Texture2D>& texture, const std::string& key);

    // The cached texture for a key (a full path, or a name that resolves to one).
    std::shared_ptr<Texture2D> getTextureForKey(const std::string& key) const;
    // Forgets a texture wherever it is cached.
    void removeTexture(const std::shared_ptr<Texture2D>& texture);
    // Forgets the texture under a key.
    void removeTextureForKey(const std::string& key);
    // Forgets every texture.
    void removeAllTextures();
    // Forgets the textures nothing outside the cache holds.
    void removeUnusedTextures();

    std::size_t getTextureCount() const { return textures_.size(); }
    // Total memory of the cached textures, in bytes.
    std::size_t getTotalMemorySize() const;

    // A report of the cached textures, one line per texture in key order, then a summary,
    // every line ending with "\n":
    //   "<key>" rc=<holders> id=<id> <width> x <height> @ <bits> bpp => <kilobytes> KB
    //   <count> textures, <megabytes with two decimals> MB
    // Kilobytes are the texture's bytes / 1024 rounded down; megabytes are the total bytes
    // / 1048576. rc counts the holders outside the cache; id is the order of loading. Quotes and
    // control characters in a key are printed as "?".
    std::string getCachedTextureInfo() const;

private:
    TextureCache() = default;

    // A cached texture and the number it got when it was cached.
    struct Entry {
        std::shared_ptr<Texture2D> texture;
        unsigned id = 0;
    };

    // The cache key of a name: itself when cached under it, else its resolved full path.
    std::string keyFor(const std::string& name) const;

    std::map<std::string, Entry> textures_;
    unsigned nextId_ = 1;
};

}  // namespace engine
