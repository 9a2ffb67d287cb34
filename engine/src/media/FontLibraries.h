// FreeType and fontconfig, opened at run time at the first font (their headers give only the
// types), so a process that draws no text never loads them or the libraries behind them.
// The function pointers keep the libraries' own names.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace engine::media {

// The FreeType functions the fonts use.
struct FreetypeApi {
    decltype(&::FT_Init_FreeType) FT_Init_FreeType = nullptr;
    decltype(&::FT_Done_FreeType) FT_Done_FreeType = nullptr;
    decltype(&::FT_New_Face) FT_New_Face = nullptr;
    decltype(&::FT_Done_Face) FT_Done_Face = nullptr;
    decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes = nullptr;
    decltype(&::FT_Get_Char_Index) FT_Get_Char_Index = nullptr;
    decltype(&::FT_Load_Glyph) FT_Load_Glyph = nullptr;
    decltype(&::FT_Render_Glyph) FT_Render_Glyph = nullptr;
    decltype(&::FT_Get_Kerning) FT_Get_Kerning = nullptr;
    decltype(&::FT_Get_Glyph) FT_Get_Glyph = nullptr;
    decltype(&::FT_Done_Glyph) FT_Done_Glyph = nullptr;
    decltype(&::FT_Glyph_To_Bitmap) FT_Glyph_To_Bitmap = nullptr;
    decltype(&::FT_Glyph_StrokeBorder) FT_Glyph_StrokeBorder = nullptr;
    decltype(&::FT_Stroker_New) FT_Stroker_New = nullptr;
    decltype(&::FT_Stroker_Set) FT_Stroker_Set = nullptr;
    decltype(&::FT_Stroker_Done) FT_Stroker_Done = nullptr;
};

// The fontconfig functions the system font lookup uses.
struct FontconfigApi {
    decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts = nullptr;
    decltype(&::FcConfigDestroy) FcConfigDestroy = nullptr;
    decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
    decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
    decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
    decltype(&::FcPatternAddBool) FcPatternAddBool = nullptr;
    decltype(&::FcPatternAddCharSet) FcPatternAddCharSet = nullptr;
    decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
    decltype(&::FcPatternGetCharSet) FcPatternGetCharSet = nullptr;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
    decltype(&::FcFontMatch) FcFontMatch = nullptr;
    decltype(&::FcFontSort) FcFontSort = nullptr;
    decltype(&::FcFontSetDestroy) FcFontSetDestroy = nullptr;
    decltype(&::FcCharSetCreate) FcCharSetCreate = nullptr;
    decltype(&::FcCharSetDestroy) FcCharSetDestroy = nullptr;
    decltype(&::FcCharSetAddChar) FcCharSetAddChar = nullptr;
    decltype(&::FcCharSetHasChar) FcCharSetHasChar = nullptr;
};

// FreeType, loaded at the first call; nullptr when it is not installed.
const FreetypeApi* freetypeApi();
// fontconfig, loaded at the first call; nullptr when it is not installed.
const FontconfigApi* fontconfigApi();

}  // namespace engine::media
