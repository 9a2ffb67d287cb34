// Texture atlases in the text format skeleton editors export next to their data: pages
// (an image file with its size, pixel format, filter and repeat) followed by their regions
// (where an image sits on the page, whether it is stored turned, its size before
// whitespace was stripped and its offset in that size). Both the older layout ("xy",
// "size", "orig", "offset", "rotate: true") and the newer one ("bounds", "offsets",
// "rotate: 90", "pma") are read. Page images load through the texture cache, named
// relative to the atlas file's folder.
#pragma once

#include "engine/Export.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Texture2D.h"

namespace engine::skeleton {

struct PLAYDOCK_API AtlasPage {
    std::string name;
    int width = 0, height = 0;
    std::string format;
    Sampling sampling = Sampling::Bilinear;
    bool repeatX = false, repeatY = false;
    // The image's colours are stored premultiplied already.
    bool premultiplied = false;
    std::shared_ptr<Texture2D> texture;
};

struct PLAYDOCK_API AtlasRegion {
    std::string name;
    int page = 0;
    // Texel rectangle on the page, origin at its top-left; width and height are the
    // image's as it is shown, so a turned image covers height x width texels.
    int x = 0, y = 0, width = 0, height = 0;
    bool rotated = false;
    // The image's size before stripping, and the stripped part's offset in it from the
    // bottom-left corner.
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
    int index = -1;
};

class PLAYDOCK_API Atlas {
public:
    // Parses atlas text; nullptr with a message in `error` on malformed text. Pages have
    // no texture yet.
    static std::shared_ptr<Atlas> parse(std::string_view text, std::string& error);
    // Reads an atlas file (a name resolved through the media path resolver) and loads its
    // page images; nullptr with a message when the file or an image cannot be read.
    static std::shared_ptr<Atlas> load(const std::string& path, std::string& error);

    const std::vector<AtlasPage>& getPages() const { return pages_; }
    const std::vector<AtlasRegion>& getRegions() const { return regions_; }
    // The region with a name (the first one when indexed frames share it); nullptr when none.
    const AtlasRegion* findRegion(std::string_view name) const;
    // The full path it was loaded from; empty when parsed from text.
    const std::string& getPath() const { return path_; }

private:
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
    std::string path_;
};

}  // namespace engine::skeleton
