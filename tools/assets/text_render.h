// Text for the pictures, set with FreeType from Debian's font packages: DejaVu (fonts-dejavu-core)
// and EB Garamond (fonts-ebgaramond).
#pragma once

#include <string>

#include "canvas.h"

// The serif faces of the titles and credits.
inline constexpr const char* kSerif = "EBGaramond12-Regular.otf";
inline constexpr const char* kSerifItalic = "EBGaramond12-Italic.otf";

struct TextStyle {
  std::string font = "DejaVuSans-Bold.ttf";  // a file of one of the packages above
  double size = 32;        // pixel height of the em square
  double squeeze = 1.0;    // horizontal scale: 0.75 draws text that is shown stretched to 4:3
  double tracking = 0;     // extra pixels between letters
};

// Opens the fonts; false (with a message naming the file) when the font directory or a font is
// missing. Must succeed before anything below is called.
bool initFonts(std::string& error);
void closeFonts();

// Advance width in pixels of `text` (UTF-8) in `style`.
double measureText(const TextStyle& style, const std::string& text);

// Draws text with its baseline at y, starting at x. Coverage is merged into c.cover and the colour
// is laid over c.rgb in proportion to each glyph pixel's coverage. Returns false with a message for
// a font that cannot be loaded.
bool drawText(Canvas& c, const TextStyle& style, const std::string& text, double x, double y, Vec3 colour,
              std::string& error);
// The same, centred horizontally on cx.
bool drawTextCentred(Canvas& c, const TextStyle& style, const std::string& text, double cx, double y,
                     Vec3 colour, std::string& error);
