/*
 * Sets UTF-8 text in FreeType faces and blends it into a canvas glyph by glyph. Faces are loaded
 * once by file name and shared by every style that uses them, so each measuring or drawing call
 * first sets the size and squeeze again. Measuring and drawing advance the pen by the same
 * kerning, advance and tracking rules, which is what makes centring work. The library and the face
 * cache are globals without a lock: initFonts fills them, closeFonts empties them, and text calls
 * belong in between.
 */
#include "text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <vector>

namespace {

// Where Debian's font packages put the faces the pictures use, and the package to name when one
// is missing: the DejaVu sans for small plain labels, EB Garamond (an old-style book face, at home
// with the brass instruments) for the titles and credits.
struct FontHome {
  const char* prefix;
  const char* dir;
  const char* package;
};
const FontHome kFontHomes[] = {
    {"DejaVu", "/usr/share/fonts/truetype/dejavu/", "fonts-dejavu-core"},
    {"EBGaramond", "/usr/share/fonts/opentype/ebgaramond/", "fonts-ebgaramond"},
};

FT_Library library = nullptr;
std::map<std::string, FT_Face> faces;

FT_Face faceFor(const std::string& name, std::string& error) {
  // The cache owns the faces and callers only borrow them. A failed load is not stored, so the
  // next call tries again.
  auto it = faces.find(name);
  if (it != faces.end()) return it->second;
  const FontHome* home = nullptr;
  for (const FontHome& h : kFontHomes)
    if (name.compare(0, std::string(h.prefix).size(), h.prefix) == 0) home = &h;
  if (!home) {
    error = name + ": no known font package holds this face";
    return nullptr;
  }
  FT_Face face = nullptr;
  const std::string path = std::string(home->dir) + name;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
    error = path + ": cannot load the font (install the " + home->package + " package)";
    return nullptr;
  }
  faces[name] = face;
  return face;
}

// Lead bytes give the length and the top bits, and each following byte adds six: C3 A9 becomes (3
// << 6) | 0x29 = 0xE9. A sequence cut off by the end of the string yields the bits gathered so
// far.
std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) { cp = c & 0x07; extra = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; extra = 1; }
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

// Sets size and the horizontal squeeze; sizes are in 26.6 fixed point.
void prepare(FT_Face face, const TextStyle& style) {
  // At 72 dpi a point is one pixel, so size 32 goes in as 2048. The width of 0 means the same as
  // the height.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(style.size * 64)), 72, 72);
  FT_Matrix m;
  // The matrix is 16.16 fixed point: a squeeze of 0.75 is 49152, and 0x10000 leaves the height
  // alone.
  m.xx = static_cast<FT_Fixed>(std::lround(style.squeeze * 65536.0));
  m.xy = 0;
  m.yx = 0;
  m.yy = 0x10000;
  FT_Set_Transform(face, &m, nullptr);
}

}  // namespace

bool initFonts(std::string& error) {
  if (!library && FT_Init_FreeType(&library) != 0) {
    error = "FreeType could not be initialised";
    return false;
  }
  // Loading all three faces here reports a missing font before any picture is started.
  return faceFor("DejaVuSans-Bold.ttf", error) != nullptr && faceFor(kSerif, error) != nullptr &&
         faceFor(kSerifItalic, error) != nullptr;
}

void closeFonts() {
  // Faces go before the library, since FT_Done_FreeType would destroy them as well and leave the
  // cache with dead pointers.
  for (auto& f : faces) FT_Done_Face(f.second);
  faces.clear();
  if (library) FT_Done_FreeType(library);
  library = nullptr;
}

double measureText(const TextStyle& style, const std::string& text) {
  std::string error;
  FT_Face face = faceFor(style.font, error);
  if (!face) return 0;
  prepare(face, style);
  double pen = 0;
  FT_UInt previous = 0;
  const auto cps = decodeUtf8(text);
  for (size_t i = 0; i < cps.size(); ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(face, cps[i]);
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &k);
      // The face's transform scales the advance but not the kerning, so the squeeze is applied by
      // hand.
      pen += k.x / 64.0 * style.squeeze;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING) == 0) pen += face->glyph->advance.x / 64.0;
    // Tracking goes between letters only: three glyphs get it twice.
    if (i + 1 < cps.size()) pen += style.tracking;
    previous = glyph;
  }
  return pen;
}

bool drawText(Canvas& c, const TextStyle& style, const std::string& text, double x, double y, Vec3 colour,
              std::string& error) {
  FT_Face face = faceFor(style.font, error);
  if (!face) return false;
  prepare(face, style);
  double pen = x;
  FT_UInt previous = 0;
  for (uint32_t cp : decodeUtf8(text)) {
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector k;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNFITTED, &k);
      pen += k.x / 64.0 * style.squeeze;
    }
    previous = glyph;
    // The fractional pen position goes in as a translation so that spacing is exact.
    const double whole = std::floor(pen);
    // A pen at 10.3 gives whole = 10 and a shift of 19/64 pixel. Because of floor the shift is
    // never negative, even left of the canvas: -0.25 gives -1 and 48/64.
    FT_Vector delta{static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0};
    FT_Matrix m{static_cast<FT_Fixed>(std::lround(style.squeeze * 65536.0)), 0, 0, 0x10000};
    FT_Set_Transform(face, &m, &delta);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int left = static_cast<int>(whole) + g->bitmap_left;
    // bitmap_top counts upwards from the baseline while canvas rows count downwards, hence the
    // subtraction.
    const int top = static_cast<int>(std::lround(y)) - g->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned col = 0; col < bm.width; ++col) {
        const int px = left + static_cast<int>(col), py = top + static_cast<int>(r);
        if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
        const double a = bm.buffer[r * bm.pitch + col] / 255.0;
        if (a <= 0) continue;
        double& cov = c.coverAt(px, py);
        // Joins coverages so that overlapping glyphs never exceed 1: 0.5 over 0.5 gives 0.75.
        cov = 1.0 - (1.0 - cov) * (1.0 - a);
        c.at(px, py) = mix(c.at(px, py), colour, a);
      }
    pen += g->advance.x / 64.0 + style.tracking;
  }
  return true;
}

bool drawTextCentred(Canvas& c, const TextStyle& style, const std::string& text, double cx, double y,
                     Vec3 colour, std::string& error) {
  // If the font cannot be loaded the width is 0, and drawText then reports the error.
  return drawText(c, style, text, cx - measureText(style, text) * 0.5, y, colour, error);
}
