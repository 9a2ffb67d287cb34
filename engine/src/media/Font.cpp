// FreeType faces, glyph rasterisation (plain and stroked), text layout and rendering.
// All faces share one FreeType library, kept alive by the fonts that use it.

#include <algorithm>
#include <cmath>

#include "engine/Font.h"
#include "engine/FrameBuffer.h"

#include "FontLibraries.h"

namespace engine {

namespace {

// FreeType's functions; only called once a library handle exists, so it is loaded.
const media::FreetypeApi& ft() {
    return *media::freetypeApi();
}

}  // namespace

// The FreeType library shared by every face. It is the font's own business, so it stays out
// of the library's exports that the enclosing class would give it.
struct __attribute__((visibility("hidden"))) Font::Library {
    FT_Library handle = nullptr;

    // The handle is null when FT_Init_FreeType failed, and then there is nothing to close.
    ~Library() {
        if (handle != nullptr) {
            ft().FT_Done_FreeType(handle);
        }
    }

    // The shared library, created again once every font using it has gone.
    static std::shared_ptr<Library> shared() {
        // A weak pointer finds the live library without holding it, so the release of the last
        // font closes FreeType.
        static std::weak_ptr<Library> current;
        if (auto existing = current.lock()) {
            return existing;
        }
        // This must come before the first use of ft(), which dereferences the same pointer without
        // a test.
        if (media::freetypeApi() == nullptr) {
            return nullptr;
        }
        auto library = std::make_shared<Library>();
        if (ft().FT_Init_FreeType(&library->handle) != 0) {
            // Nulling the handle stops the destructor from closing a library that was never set
            // up.
            library->handle = nullptr;
            return nullptr;
        }
        current = library;
        return library;
    }
};

// A face and the stroker used for its outlines.
struct Font::Face {
    FT_Face handle = nullptr;
    FT_Stroker stroker = nullptr;

    // Stroker and face were both made from the shared library, so a font must drop its Face before
    // it lets go of its Library.
    ~Face() {
        if (stroker != nullptr) {
            ft().FT_Stroker_Done(stroker);
        }
        if (handle != nullptr) {
            ft().FT_Done_Face(handle);
        }
    }
};

// A glyph's index, advance and hinted outline as loaded from the face.
struct Font::Shape {
    unsigned index = 0;
    float advance = 0;
    FT_Glyph outline = nullptr;

    Shape() = default;
    // The destructor frees the outline, so a copied Shape would free it twice.
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    ~Shape() {
        if (outline != nullptr) {
            ft().FT_Done_Glyph(outline);
        }
    }
};

namespace {

// 26.6 fixed point to pixels, rounded up.
int ceilPixels(FT_Pos value) {
    // Adding 63 lifts any fraction to the next pixel: 65 gives 128 >> 6 = 2, while an exact 64
    // gives 127 >> 6 = 1.
    return static_cast<int>((value + 63) >> 6);
}

// 26.6 fixed point to pixels, rounded down.
int floorPixels(FT_Pos value) {
    // The shift rounds towards minus infinity, so -65 becomes -2 and not -1, which matters for
    // descenders below the baseline.
    return static_cast<int>(value >> 6);
}

// Copies a rendered 8-bit FreeType bitmap into a coverage bitmap.
raster::AlphaBitmap copyBitmap(const FT_Bitmap& source) {
    raster::AlphaBitmap bitmap;
    // An empty bitmap is a normal result for a glyph without ink, such as a space: rasterise still
    // succeeds and the glyph keeps its advance.
    if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.width == 0 || source.rows == 0) {
        return bitmap;
    }
    bitmap.width = static_cast<int>(source.width);
    bitmap.height = static_cast<int>(source.rows);
    bitmap.coverage.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    // The pitch is the stored length of a row and may exceed the width; the copy is packed without
    // that padding. A negative pitch means the rows are stored bottom up, so with height 3 output
    // row 0 comes from stored row 2.
    const int pitch = std::abs(source.pitch);
    for (int row = 0; row < bitmap.height; ++row) {
        const int sourceRow = source.pitch >= 0 ? row : bitmap.height - 1 - row;
        const unsigned char* from = source.buffer + static_cast<std::size_t>(sourceRow) * pitch;
        std::copy(from, from + bitmap.width,
                  bitmap.coverage.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
    }
    return bitmap;
}

// Frees a glyph image made from a shape's outline, never the outline itself.
void releaseImage(FT_Glyph image, FT_Glyph outline) {
    // The FreeType calls in rasterise swap the image pointer for a new glyph when they succeed. A
    // pointer still equal to the outline means nothing new was made, and the outline belongs to
    // its Shape.
    if (image != outline) {
        ft().FT_Done_Glyph(image);
    }
}

// Renders a hinted outline into a glyph's bitmap, grown by a stroked border of the given
// radius when that is above zero; the outline itself is left as it is.
bool rasterise(FT_Glyph outline, FT_Stroker stroker, int outlineWidth, Glyph& glyph) {
    FT_Glyph image = outline;
    if (outlineWidth > 0) {
        // The stroker takes its radius in 26.6 fixed point, so a border of 3 pixels is passed as
        // 192.
        ft().FT_Stroker_Set(stroker, outlineWidth * 64, FT_STROKER_LINECAP_ROUND,
                            FT_STROKER_LINEJOIN_ROUND, 0);
        // The first false picks the outer border, and the second keeps the source glyph, which is
        // the cached outline that later calls use again. A glyph in another format is rendered
        // without a border.
        if (outline->format == FT_GLYPH_FORMAT_OUTLINE &&
            ft().FT_Glyph_StrokeBorder(&image, stroker, false, false) != 0) {
            releaseImage(image, outline);
            return false;
        }
    }
    // The last argument lets FreeType destroy the source once it is rendered. It is true only for
    // a stroked temporary, so the cached outline survives.
    if (ft().FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, image != outline) != 0) {
        releaseImage(image, outline);
        return false;
    }
    const auto* rendered = reinterpret_cast<FT_BitmapGlyph>(image);
    // The coverage has to be copied out before releaseImage frees the rendered glyph that holds
    // it.
    glyph.bitmap = copyBitmap(rendered->bitmap);
    glyph.left = rendered->left;
    glyph.top = rendered->top;
    releaseImage(image, outline);
    return true;
}

// Code points that lay out as nothing.
bool isInvisibleControl(char32_t codepoint) {
    // Newline and tab also fall in this range, so layoutLines deals with both before it asks.
    return codepoint < 0x20 || codepoint == 0x7F;
}

}  // namespace

// The destructor is defined here because destroying the owned Face and Shape objects needs their
// full types, which only this source file has.
Font::~Font() = default;

std::shared_ptr<Font> Font::create(const std::string& path, int pixelSize, int faceIndex) {
    if (path.empty() || pixelSize < 1 || pixelSize > kMaxPixelSize || faceIndex < 0) {
        return nullptr;
    }
    auto library = Library::shared();
    if (library == nullptr) {
        return nullptr;
    }
    // From here on, an early return drops the font, and the Face destructor frees whatever had
    // been made by then.
    std::shared_ptr<Font> font(new Font());
    font->library_ = std::move(library);
    font->face_ = std::make_unique<Face>();
    Face& face = *font->face_;
    if (ft().FT_New_Face(font->library_->handle, path.c_str(), faceIndex, &face.handle) != 0) {
        // A face that failed to open must not reach FT_Done_Face in the destructor.
        face.handle = nullptr;
        return nullptr;
    }
    // Bitmap-only faces are refused because getShape needs outlines. The width of 0 tells FreeType
    // to use the pixel height for both directions.
    if (!FT_IS_SCALABLE(face.handle) ||
        ft().FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
        ft().FT_Stroker_New(font->library_->handle, &face.stroker) != 0) {
        return nullptr;
    }
    const FT_Size_Metrics& metrics = face.handle->size->metrics;
    font->path_ = path;
    font->faceIndex_ = faceIndex;
    font->pixelSize_ = pixelSize;
    // Rounding goes outwards so that whole pixels cover the face's extent: an ascender of 900
    // becomes 15 and a descender of -250 becomes -4. With a height of 1150, rounded to 18, the
    // line height is raised to 15 + 4 = 19.
    font->ascender_ = ceilPixels(metrics.ascender);
    font->descender_ = floorPixels(metrics.descender);
    font->lineHeight_ = std::max(ceilPixels(metrics.height), font->ascender_ - font->descender_);
    return font;
}

std::string Font::getFamilyName() const {
    return face_->handle->family_name != nullptr ? face_->handle->family_name : "";
}

bool Font::hasGlyph(char32_t codepoint) const {
    return ft().FT_Get_Char_Index(face_->handle, codepoint) != 0;
}

// Loads each shape once and keeps it behind a pointer, so it does not move when the map grows. A
// failure is not stored and is tried again at the next call.
const Font::Shape* Font::getShape(char32_t codepoint) {
    if (const auto found = shapes_.find(codepoint); found != shapes_.end()) {
        return found->second.get();
    }
    FT_Face face = face_->handle;
    auto shape = std::make_unique<Shape>();
    shape->index = ft().FT_Get_Char_Index(face, codepoint);
    // A missing character has index 0, which is not refused here: it loads the face's own
    // missing-glyph picture. Embedded bitmaps are skipped so that there is an outline to stroke.
    if (ft().FT_Load_Glyph(face, shape->index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
        ft().FT_Get_Glyph(face->glyph, &shape->outline) != 0) {
        return nullptr;
    }
    // The advance is read from the face's glyph slot, which the next load overwrites. It is 26.6
    // fixed point, so 608 becomes 9.5 pixels.
    shape->advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
    return shapes_.emplace(codepoint, std::move(shape)).first->second.get();
}

const Glyph* Font::getOwnGlyph(char32_t codepoint, int outlineWidth) {
    outlineWidth = std::clamp(outlineWidth, 0, kMaxOutlineWidth);
    // The border width fills the upper 32 bits and the code point the lower ones: width 2 with 'A'
    // (0x41) gives 0x200000041. Clamping first makes all widths over the maximum share one entry.
    const std::uint64_t key =
        (std::uint64_t{static_cast<std::uint32_t>(outlineWidth)} << 32) | codepoint;
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) {
        return &found->second;
    }
    const Shape* shape = getShape(codepoint);
    if (shape == nullptr) {
        return nullptr;
    }
    Glyph glyph;
    glyph.index = shape->index;
    glyph.advance = shape->advance;
    if (!rasterise(shape->outline, face_->stroker, outlineWidth, glyph)) {
        return nullptr;
    }
    // Layouts keep these pointers while more glyphs are added, so glyphs_ has to be a container
    // whose elements stay in place on insertion.
    return &glyphs_.emplace(key, std::move(glyph)).first->second;
}

float Font::getKerning(unsigned leftIndex, unsigned rightIndex) const {
    FT_Face face = face_->handle;
    FT_Vector delta{0, 0};
    // Index 0 is the missing glyph, which takes no part in kerning. Both indices must come from
    // this face, since FreeType looks them up in its own table.
    if (!FT_HAS_KERNING(face) || leftIndex == 0 || rightIndex == 0 ||
        ft().FT_Get_Kerning(face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) != 0) {
        return 0;
    }
    return static_cast<float>(delta.x) / 64.0f;
}

std::optional<Font::Pick> Font::pickGlyph(char32_t codepoint, bool rendered) {
    // Measuring needs only the shape's index and advance, so the bitmap is made just when rendered
    // is set. The pick does not own its font, so a fallback must be kept alive elsewhere for as
    // long as a layout refers to it.
    const auto pickFrom = [codepoint, rendered](Font& font) -> std::optional<Pick> {
        if (rendered) {
            const Glyph* glyph = font.getOwnGlyph(codepoint);
            return glyph != nullptr
                       ? std::optional<Pick>({&font, glyph->index, glyph->advance, glyph})
                       : std::nullopt;
        }
        const Shape* shape = font.getShape(codepoint);
        return shape != nullptr
                   ? std::optional<Pick>({&font, shape->index, shape->advance, nullptr})
                   : std::nullopt;
    };
    // When no fallback turns up, or its glyph cannot be loaded, the pick comes from this font
    // after all and shows its missing-glyph picture.
    if (!hasGlyph(codepoint)) {
        if (auto fallback = FontCache::getInstance()->getFallbackFont(codepoint, pixelSize_)) {
            if (auto pick = pickFrom(*fallback)) {
                return pick;
            }
        }
    }
    return pickFrom(*this);
}

// Places glyphs from the start of each line; layoutText adds alignment, border and baseline
// afterwards. lineStarts gets one entry more than there are lines, so line n covers entries n to n
// + 1: "a\nbc" gives 0, 1, 3.
TextLayout Font::layoutLines(std::string_view text, int outlineWidth, bool rendered,
                             std::vector<std::size_t>& lineStarts) {
    TextLayout layout;
    lineStarts.assign(1, 0);
    float pen = 0;
    const Font* previousFont = nullptr;
    unsigned previousIndex = 0;
    for (char32_t codepoint : decodeUtf8(text)) {
        if (codepoint == '\n') {
            layout.lineWidths.push_back(pen);
            lineStarts.push_back(layout.glyphs.size());
            pen = 0;
            // Forgetting the font keeps the first glyph of the new line from being kerned against
            // the last one of the old.
            previousFont = nullptr;
            continue;
        }
        if (codepoint == '\t') {
            codepoint = ' ';
        }
        if (isInvisibleControl(codepoint)) {
            continue;
        }
        const std::optional<Pick> pick = pickGlyph(codepoint, rendered);
        if (!pick) {
            continue;
        }
        // Glyph indices mean something only within their own face, so a pair from two different
        // fonts is not kerned. The correction moves the pen before the glyph is placed.
        if (previousFont == pick->font) {
            pen += pick->font->getKerning(previousIndex, pick->index);
        }
        layout.glyphs.push_back({codepoint, pick->font, pick->glyph, pen, 0});
        previousFont = pick->font;
        previousIndex = pick->index;
        pen += pick->advance;
    }
    // The last line has no newline to close it, so it is added here. This also guarantees the
    // maximum below at least one width, and text ending in a newline counts an empty last line.
    layout.lineWidths.push_back(pen);
    layout.lineCount = static_cast<int>(layout.lineWidths.size());
    const float widest =
        std::ceil(*std::max_element(layout.lineWidths.begin(), layout.lineWidths.end()));
    // The border is added on both sides: a widest line of 20.3 is rounded up to 21, and with
    // border 2 and two lines of height 19 the size is 25 by 42.
    layout.size = Size(widest + 2.0f * outlineWidth,
                       static_cast<float>(layout.lineCount * lineHeight_ + 2 * outlineWidth));
    lineStarts.push_back(layout.glyphs.size());
    return layout;
}

TextLayout Font::layoutText(std::string_view text, TextAlignment alignment, int outlineWidth) {
    if (text.empty()) {
        return {};
    }
    outlineWidth = std::clamp(outlineWidth, 0, kMaxOutlineWidth);
    std::vector<std::size_t> lineStarts;
    TextLayout layout = layoutLines(text, outlineWidth, true, lineStarts);
    // Taking the border off again leaves the rounded-up width of the widest line, against which
    // the lines are aligned.
    const float widest = layout.size.width - 2.0f * static_cast<float>(outlineWidth);
    for (int line = 0; line < layout.lineCount; ++line) {
        // With a widest line of 21 and a line of 10, spare is 11: centring shifts by 5, kept whole
        // by the floor, and the remaining case shifts by the full 11.
        const float spare = widest - layout.lineWidths[line];
        const float shift = alignment == TextAlignment::Left     ? 0.0f
                            : alignment == TextAlignment::Center ? std::floor(spare / 2)
                                                                 : spare;
        // Baselines count down from the top edge: border 2, ascender 15 and line height 19 put the
        // second line at 2 + 15 + 19 = 36.
        const float baseline = static_cast<float>(outlineWidth + ascender_ + line * lineHeight_);
        for (std::size_t i = lineStarts[line]; i < lineStarts[line + 1]; ++i) {
            layout.glyphs[i].x += static_cast<float>(outlineWidth) + shift;
            layout.glyphs[i].baseline = baseline;
        }
    }
    return layout;
}

Size Font::measureText(std::string_view text, int outlineWidth) {
    if (text.empty()) {
        return {};
    }
    outlineWidth = std::clamp(outlineWidth, 0, kMaxOutlineWidth);
    std::vector<std::size_t> lineStarts;
    // Takes the same walk as layoutText with rendered off, so advances and kerning count but no
    // bitmap is made.
    return layoutLines(text, outlineWidth, false, lineStarts).size;
}

Image Font::renderText(std::string_view text, const TextStyle& style) {
    const int outlineWidth = std::clamp(style.outlineWidth, 0, kMaxOutlineWidth);
    const TextLayout layout = layoutText(text, style.alignment, outlineWidth);
    // layoutLines rounds the width up and builds the height from integers, so these casts lose
    // nothing. Empty text has size zero and ends in the empty image below.
    FrameBuffer canvas(static_cast<int>(layout.size.width), static_cast<int>(layout.size.height));
    if (canvas.isEmpty()) {
        return Image();
    }
    const float height = layout.size.height;
    const auto drawGlyph = [&](const PlacedGlyph& placed, const Glyph& glyph, Color4B color) {
        // The layout measures down from the top while drawing places the bitmap's bottom edge from
        // below: height 42, baseline 17, top 12 and 14 rows give 42 - 5 - 14 = 23. Whole-pixel
        // positions let nearest sampling copy the coverage unblurred.
        const float left = std::round(placed.x) + static_cast<float>(glyph.left);
        const float bottom = height - (placed.baseline - static_cast<float>(glyph.top)) -
                             static_cast<float>(glyph.bitmap.height);
        raster::drawAlphaBitmap(canvas, glyph.bitmap, AffineTransform::translation(left, bottom),
                                color, 255, Sampling::Nearest);
    };
    // All borders are drawn before any fill, otherwise the border of one letter would cover part
    // of its neighbour. A border that cannot be made is left out and the fill still appears.
    if (outlineWidth > 0) {
        for (const PlacedGlyph& placed : layout.glyphs) {
            if (const Glyph* outline = placed.font->getOwnGlyph(placed.codepoint, outlineWidth)) {
                drawGlyph(placed, *outline, style.outlineColor);
            }
        }
    }
    for (const PlacedGlyph& placed : layout.glyphs) {
        // The glyph pointer is set here because layoutText asks for rendered glyphs and characters
        // without one were dropped from the layout.
        drawGlyph(placed, *placed.glyph, style.color);
    }
    return canvas.toImage();
}

}  // namespace engine
