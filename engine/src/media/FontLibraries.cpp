// Loading of FreeType and fontconfig at their first use.
#include "FontLibraries.h"

#include "base/SharedLibrary.h"

namespace engine::media {

namespace {

using detail::bindFunction;

// Opens FreeType and binds its functions; all of them null when it or one is missing.
FreetypeApi loadFreetype() {
    FreetypeApi api;
    // Two names are given because the unversioned one is often installed only with the development
    // files.
    void* library = detail::openSharedLibrary({"libfreetype.so.6", "libfreetype.so"});
    // The chain stops at the first function that cannot be bound, which may leave api partly
    // filled.
    const bool complete =
        library != nullptr && bindFunction(library, "FT_Init_FreeType", api.FT_Init_FreeType) &&
        bindFunction(library, "FT_Done_FreeType", api.FT_Done_FreeType) &&
        bindFunction(library, "FT_New_Face", api.FT_New_Face) &&
        bindFunction(library, "FT_Done_Face", api.FT_Done_Face) &&
        bindFunction(library, "FT_Set_Pixel_Sizes", api.FT_Set_Pixel_Sizes) &&
        bindFunction(library, "FT_Get_Char_Index", api.FT_Get_Char_Index) &&
        bindFunction(library, "FT_Load_Glyph", api.FT_Load_Glyph) &&
        bindFunction(library, "FT_Render_Glyph", api.FT_Render_Glyph) &&
        bindFunction(library, "FT_Get_Kerning", api.FT_Get_Kerning) &&
        bindFunction(library, "FT_Get_Glyph", api.FT_Get_Glyph) &&
        bindFunction(library, "FT_Done_Glyph", api.FT_Done_Glyph) &&
        bindFunction(library, "FT_Glyph_To_Bitmap", api.FT_Glyph_To_Bitmap) &&
        bindFunction(library, "FT_Glyph_StrokeBorder", api.FT_Glyph_StrokeBorder) &&
        bindFunction(library, "FT_Stroker_New", api.FT_Stroker_New) &&
        bindFunction(library, "FT_Stroker_Set", api.FT_Stroker_Set) &&
        bindFunction(library, "FT_Stroker_Done", api.FT_Stroker_Done);
    // Handing back a fresh, empty table instead of a partly filled one lets freetypeApi judge the
    // whole set by one pointer.
    return complete ? api : FreetypeApi{};
}

// Opens fontconfig and binds its functions; all of them null when it or one is missing.
FontconfigApi loadFontconfig() {
    FontconfigApi api;
    void* library = detail::openSharedLibrary({"libfontconfig.so.1", "libfontconfig.so"});
    // Every function of the table has to be bound in this chain as well: one left out would stay
    // null while the library still counts as loaded.
    const bool complete =
        library != nullptr &&
        bindFunction(library, "FcInitLoadConfigAndFonts", api.FcInitLoadConfigAndFonts) &&
        bindFunction(library, "FcConfigDestroy", api.FcConfigDestroy) &&
        bindFunction(library, "FcPatternCreate", api.FcPatternCreate) &&
        bindFunction(library, "FcPatternDestroy", api.FcPatternDestroy) &&
        bindFunction(library, "FcPatternAddString", api.FcPatternAddString) &&
        bindFunction(library, "FcPatternAddBool", api.FcPatternAddBool) &&
        bindFunction(library, "FcPatternAddCharSet", api.FcPatternAddCharSet) &&
        bindFunction(library, "FcPatternGetString", api.FcPatternGetString) &&
        bindFunction(library, "FcPatternGetInteger", api.FcPatternGetInteger) &&
        bindFunction(library, "FcPatternGetCharSet", api.FcPatternGetCharSet) &&
        bindFunction(library, "FcConfigSubstitute", api.FcConfigSubstitute) &&
        bindFunction(library, "FcDefaultSubstitute", api.FcDefaultSubstitute) &&
        bindFunction(library, "FcFontMatch", api.FcFontMatch) &&
        bindFunction(library, "FcFontSort", api.FcFontSort) &&
        bindFunction(library, "FcFontSetDestroy", api.FcFontSetDestroy) &&
        bindFunction(library, "FcCharSetCreate", api.FcCharSetCreate) &&
        bindFunction(library, "FcCharSetDestroy", api.FcCharSetDestroy) &&
        bindFunction(library, "FcCharSetAddChar", api.FcCharSetAddChar) &&
        bindFunction(library, "FcCharSetHasChar", api.FcCharSetHasChar);
    // As with FreeType, a partly bound table is dropped, so callers need no null test for each
    // function.
    return complete ? api : FontconfigApi{};
}

}  // namespace

const FreetypeApi* freetypeApi() {
    // The static is initialised once, even when several threads arrive together. A failed load is
    // kept too, so a library installed later is not noticed until the process restarts.
    static const FreetypeApi api = loadFreetype();
    // One pointer can stand for all of them because the loader returns either a complete table or
    // an empty one. The address stays valid for the life of the process, so callers may keep it.
    return api.FT_Init_FreeType != nullptr ? &api : nullptr;
}

const FontconfigApi* fontconfigApi() {
    // This table is loaded separately from FreeType's, so either library can be missing while the
    // other works, and each caller has to test the one it needs.
    static const FontconfigApi api = loadFontconfig();
    return api.FcInitLoadConfigAndFonts != nullptr ? &api : nullptr;
}

}  // namespace engine::media
