// The text atlas reader: pages and regions line by line, then the page images through
// the texture cache.
#include "engine/skeleton/Atlas.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/Image.h"
#include "engine/MediaPaths.h"
#include "engine/TextureCache.h"
#include "media/FileReading.h"

namespace engine::skeleton {

namespace {

// The limit is 16 MiB, which load() hands to the file reader.
constexpr std::size_t kMaxAtlasFileSize = std::size_t{16} << 20;
// Coordinates and sizes beyond this are not those of any page an image could hold.
constexpr int kMaxCoordinate = Image::kMaxDimension * 4;

// Text without the blanks at both ends.
std::string_view trimmed(std::string_view text) {
    // The carriage return is included so that files with Windows line ends parse like the others.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The comma-separated parts of a value, each trimmed.
std::vector<std::string_view> splitValues(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr() takes all that is left. The result has at least one part, even
        // for empty text, so callers may use values[0] and values.back() without a check. "10, 20"
        // gives "10" and "20".
        parts.push_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(comma + 1);
    }
}

// A property line "key: value, value".
struct Property {
    // The views point into the text given to parse(), so anything kept longer has to be copied
    // into a string.
    std::string_view key;
    std::vector<std::string_view> values;
};

// Reads the atlas line by line into pages and regions.
class AtlasParser {
public:
    AtlasParser(std::vector<AtlasPage>& pages, std::vector<AtlasRegion>& regions)
        : pages_(pages), regions_(regions) {}

    // Parses the whole text; the first fault found, or "" when there is none.
    std::string parse(std::string_view text) {
        int lineNumber = 0;
        // Reading stops at the first fault. The count goes up for blank lines too, so the numbers
        // in messages match the file.
        while (error_.empty() && !text.empty()) {
            const std::size_t end = text.find('\n');
            readLine(trimmed(text.substr(0, end)), ++lineNumber);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        // A region is closed by whatever line follows it, and the last one has no such line, so it
        // is closed here.
        finishRegion();
        if (error_.empty() && pages_.empty()) {
            error_ = "the atlas names no page";
        }
        return error_;
    }

private:
    // Handles one trimmed line.
    void readLine(std::string_view line, int lineNumber) {
        line_ = lineNumber;
        if (line.empty()) {
            // A blank line only marks that the next line with text names a page. Several in a row
            // act like one, and the open region is kept until that page line arrives.
            pageNext_ = true;
            return;
        }
        const std::size_t colon = line.find(':');
        // This is tested before the colon, so a page name may contain one. Later lines with a
        // colon are properties, and those without one start a region.
        if (pageNext_) {
            finishRegion();
            startPage(line);
        } else if (colon != std::string_view::npos) {
            // Only the first colon splits the line, so a value may contain more of them.
            const Property property{trimmed(line.substr(0, colon)),
                                    splitValues(line.substr(colon + 1))};
            if (region_) {
                readRegionProperty(property);
            } else {
                readPageProperty(property);
            }
        } else {
            // The previous region must be stored before region_ is replaced. Closing it also
            // clears originalGiven_ for the new one.
            finishRegion();
            region_ = AtlasRegion{};
            region_->name = std::string(line);
            // Regions refer to their page by index, not by pointer, because pages_ may move its
            // elements as it grows.
            region_->page = static_cast<int>(pages_.size()) - 1;
        }
    }

    // Starts a page; its image must stay inside the atlas folder.
    void startPage(std::string_view name) {
        pageNext_ = false;
        // name.front() is valid because readLine() has already dealt with empty lines. The check
        // looks for ".." as a whole path step, so "a/../b.png" is refused and "a..b.png" is
        // accepted.
        const bool escapes = name.front() == '/' || name.find('\\') != std::string_view::npos ||
                             name == ".." || name.starts_with("../") ||
                             name.find("/../") != std::string_view::npos || name.ends_with("/..");
        if (escapes) {
            fail("the page image \"" + std::string(name) + "\" is outside the atlas folder");
            return;
        }
        if (!pages_.empty() && (pages_.back().width < 0 || pages_.back().height < 0)) {
            fail("page \"" + pages_.back().name + "\" has a negative size");
        }
        pages_.push_back(AtlasPage{});
        pages_.back().name = std::string(name);
    }

    // Applies a page property.
    void readPageProperty(const Property& property) {
        // A page exists by now: pageNext_ is cleared only in startPage(), which either adds a page
        // or reports a fault that ends the reading. Keys not listed below are ignored.
        AtlasPage& page = pages_.back();
        if (property.key == "size") {
            readInts(property, 2, {&page.width, &page.height});
        } else if (property.key == "format") {
            page.format = std::string(property.values[0]);
        } else if (property.key == "filter") {
            // The last value decides, so "Linear, Nearest" gives Nearest. Any other name there
            // means Bilinear.
            page.sampling =
                property.values.back() == "Nearest" ? Sampling::Nearest : Sampling::Bilinear;
        } else if (property.key == "repeat") {
            const std::string_view repeat = property.values[0];
            // Values other than "x", "y" and "xy" turn repeating off in both directions.
            page.repeatX = repeat == "x" || repeat == "xy";
            page.repeatY = repeat == "y" || repeat == "xy";
        } else if (property.key == "pma") {
            page.premultiplied = property.values[0] == "true";
        }
    }

    // Applies a region property.
    void readRegionProperty(const Property& property) {
        AtlasRegion& region = *region_;
        if (property.key == "rotate") {
            readRotation(property.values[0]);
        } else if (property.key == "xy") {
            readInts(property, 2, {&region.x, &region.y});
        } else if (property.key == "size") {
            readInts(property, 2, {&region.width, &region.height});
        } else if (property.key == "bounds") {
            // "bounds" gives in one line what "xy" and "size" give in two, and "offsets" likewise
            // joins "offset" and "orig". When both forms appear, the later line wins.
            readInts(property, 4, {&region.x, &region.y, &region.width, &region.height});
        } else if (property.key == "orig") {
            readInts(property, 2, {&region.originalWidth, &region.originalHeight});
            // The flag tells a given original size apart from a missing one, which finishRegion()
            // fills in from the region's own size.
            originalGiven_ = true;
        } else if (property.key == "offset") {
            readInts(property, 2, {&region.offsetX, &region.offsetY});
        } else if (property.key == "offsets") {
            readInts(
                property, 4,
                {&region.offsetX, &region.offsetY, &region.originalWidth, &region.originalHeight});
            originalGiven_ = true;
        } else if (property.key == "index") {
            int index = 0;
            readInts(property, 1, {&index});
            region.index = index;
        }
    }

    // "true"/"90" turn the region, "false"/"0" leave it; other angles are refused.
    void readRotation(std::string_view value) {
        if (value == "true" || value == "90") {
            region_->rotated = true;
        } else if (value == "false" || value == "0") {
            region_->rotated = false;
        } else {
            fail("region \"" + region_->name + "\" has the unsupported rotation \"" +
                 std::string(value) + "\"");
        }
    }

    // Reads `count` integers into the targets.
    void readInts(const Property& property, std::size_t count,
                  std::initializer_list<int*> targets) {
        // Values beyond the count are ignored. The count must equal the number of targets, as it
        // is the only guard on the index below.
        if (property.values.size() < count) {
            fail("\"" + std::string(property.key) + "\" needs " + std::to_string(count) +
                 " numbers");
            return;
        }
        std::size_t position = 0;
        for (int* target : targets) {
            const std::string_view text = property.values[position++];
            int value = 0;
            const auto [end, status] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            // The whole part has to be a number: for "12px" the conversion stops at "p", short of
            // the end, so it is refused. Empty parts and a leading plus sign fail as well.
            if (status != std::errc() || end != text.data() + text.size() ||
                value < -kMaxCoordinate || value > kMaxCoordinate) {
                fail("\"" + std::string(property.key) + "\" has the bad number \"" +
                     std::string(text) + "\"");
                // Targets before the bad number have already been changed, which does no harm
                // because Atlas::parse() drops the whole atlas on a fault.
                return;
            }
            *target = value;
        }
    }

    // Completes the region being read and keeps it.
    void finishRegion() {
        // Callers need not know whether a region is open, since without one this does nothing.
        if (!region_) {
            return;
        }
        if (region_->page < 0) {
            fail("region \"" + region_->name + "\" comes before any page");
        }
        // This waits until the region ends because "size" or "bounds" may come after any other
        // property.
        if (!originalGiven_) {
            region_->originalWidth = region_->width;
            region_->originalHeight = region_->height;
        }
        if (region_->width < 0 || region_->height < 0 || region_->originalWidth < 0 ||
            region_->originalHeight < 0) {
            fail("region \"" + region_->name + "\" has a negative size");
        }
        regions_.push_back(std::move(*region_));
        // Moving out of the optional leaves it engaged, so it must be reset, or the next property
        // line would still be taken for this region's.
        region_.reset();
        originalGiven_ = false;
    }

    // Notes the first fault with its line.
    void fail(const std::string& message) {
        // Only the first message is kept, as later faults may just follow from it. Checks made in
        // finishRegion() carry the number of the line that closed the region, not that of the
        // faulty property.
        if (error_.empty()) {
            error_ = "line " + std::to_string(line_) + ": " + message;
        }
    }

    std::vector<AtlasPage>& pages_;
    std::vector<AtlasRegion>& regions_;
    // Holds a value while a region is being read, and readLine() uses that to send a property to
    // the region or to the page.
    std::optional<AtlasRegion> region_;
    bool originalGiven_ = false;
    // Starts as true so that the first line with text is taken as a page name, with or without
    // blank lines before it.
    bool pageNext_ = true;
    int line_ = 0;
    std::string error_;
};

// An image's colours taken back from premultiplied to straight alpha.
void unpremultiply(Image& image) {
    std::vector<std::uint8_t>& data = image.getData();
    // Walks four bytes at a time with alpha as the fourth, and leaves out an incomplete pixel at
    // the end.
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        const unsigned alpha = data[i + 3];
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Adding half of alpha rounds to the nearest value: 64 at alpha 128 gives (16320 + 64)
            // / 128 = 128. Alpha 0 is handled apart to avoid dividing by zero, and a colour above
            // its alpha is held at 255.
            data[i + channel] = static_cast<std::uint8_t>(
                alpha == 0 ? 0 : std::min(255u, (data[i + channel] * 255u + alpha / 2) / alpha));
        }
    }
}

// The texture of a page image, premultiplied only when the file is not already.
std::shared_ptr<Texture2D> loadPageTexture(const std::string& path, bool premultiplied) {
    TextureCache* cache = TextureCache::getInstance();
    if (!premultiplied) {
        return cache->addImage(path);
    }
    const std::string fullPath = resolveMediaPath(path);
    // The suffix keeps this converted texture apart from one made from the same file without the
    // conversion. The lookup comes before decoding, so a cached page costs no file read.
    const std::string key = fullPath + "#premultiplied";
    if (auto texture = cache->getTextureForKey(key)) {
        return texture;
    }
    Image image;
    if (fullPath.empty() || !image.initWithImageFile(fullPath)) {
        return nullptr;
    }
    unpremultiply(image);
    return cache->addImage(image, key);
}

// A region's texel rectangle lies within its page's texture.
bool fitsPage(const AtlasRegion& region, const AtlasPage& page) {
    // Width and height are those of the upright region, so a rotated one of 30 by 50 takes up 50
    // by 30 on the page.
    const int width = region.rotated ? region.height : region.width;
    const int height = region.rotated ? region.width : region.height;
    // The size written in the atlas comes first, as region coordinates are given in its units. The
    // texture's own size is used only when none was given, so the texture must be loaded by then.
    const int pageWidth = page.width > 0 ? page.width : page.texture->getPixelsWide();
    const int pageHeight = page.height > 0 ? page.height : page.texture->getPixelsHigh();
    // A region may touch the edge: x 100 with width 28 fits a page 128 wide.
    return region.x >= 0 && region.y >= 0 && region.x + width <= pageWidth &&
           region.y + height <= pageHeight;
}

}  // namespace

std::shared_ptr<Atlas> Atlas::parse(std::string_view text, std::string& error) {
    auto atlas = std::make_shared<Atlas>();
    // The parser fills the atlas's own vectors in place, and on a fault the half-filled atlas is
    // dropped. The error is overwritten either way and is empty on success. Pages have no textures
    // yet, as load() adds those.
    error = AtlasParser(atlas->pages_, atlas->regions_).parse(text);
    return error.empty() ? atlas : nullptr;
}

std::shared_ptr<Atlas> Atlas::load(const std::string& path, std::string& error) {
    const std::string fullPath = path.empty() ? std::string() : resolveMediaPath(path);
    std::string reason;
    const auto text = media::readWholeFile(fullPath, kMaxAtlasFileSize, &reason);
    if (!text) {
        error = "cannot read the atlas \"" + path + "\": " + reason;
        return nullptr;
    }
    auto atlas = parse(*text, error);
    if (!atlas) {
        // parse() has already put its message in error, so this only adds the path in front.
        error = "atlas \"" + path + "\": " + error;
        return nullptr;
    }
    atlas->path_ = fullPath;
    // Keeps the slash, so "art/hero.atlas" gives "art/". Without a slash, npos + 1 wraps to 0 and
    // the folder is empty.
    const std::string folder = fullPath.substr(0, fullPath.find_last_of('/') + 1);
    for (AtlasPage& page : atlas->pages_) {
        page.texture = loadPageTexture(folder + page.name, page.premultiplied);
        if (!page.texture) {
            error = "atlas \"" + path + "\": cannot load the page image \"" + page.name + "\"";
            return nullptr;
        }
    }
    // This needs a second pass after the textures, because fitsPage() may ask a texture for its
    // size. The page index is valid, since finishRegion() refuses regions without a page.
    for (const AtlasRegion& region : atlas->regions_) {
        if (!fitsPage(region, atlas->pages_[static_cast<std::size_t>(region.page)])) {
            error = "atlas \"" + path + "\": region \"" + region.name + "\" lies outside its page";
            return nullptr;
        }
    }
    return atlas;
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    // The search is linear and returns the first region of that name, so duplicates such as frames
    // that differ only in index are not told apart. The pointer leads into the atlas and is valid
    // only as long as the atlas is.
    const auto found =
        std::find_if(regions_.begin(), regions_.end(),
                     [name](const AtlasRegion& region) { return region.name == name; });
    return found == regions_.end() ? nullptr : &*found;
}

}  // namespace engine::skeleton
