// The text pictures: lit serif lettering on black, blended by their own blue and added to the
// screen. text1 is shown square; text2..4 are shown stretched to 4:3, so their letters are set 3/4
// as wide.
#include <cmath>

#include "pictures.h"
#include "text_render.h"


Canvas metalLettering(const Canvas& letters, double y0, double y1, Vec3 top, Vec3 bottom, double glow,
                      double glowRadius) {
  const double height = std::max(1.0, y1 - y0);
  Canvas relief = letters;
  blurCanvas(relief, std::max(0.6, height * 0.045));
  Canvas halo = letters;
  blurCanvas(halo, std::max(1.0, glowRadius));
  Canvas out = makeCanvas(letters.width, letters.height);
  const int w = letters.width, h = letters.height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double a = letters.coverAt(x, y);
      const Vec3 fill = mix(top, bottom, smoothstep(0.0, 1.0, (y - y0) / height));
      // The slope of the blurred strokes: positive where the stroke's surface faces up.
      const double up = relief.coverAt(x, std::min(y + 1, h - 1)) - relief.coverAt(x, std::max(y - 1, 0));
      const double shade = std::clamp(0.85 + 2.5 * up, 0.55, 1.35);
      out.at(x, y) = fill * (a * shade) + fill * (glow * halo.coverAt(x, y));
      out.coverAt(x, y) = clamp01(a + glow * halo.coverAt(x, y));
    }
  return out;
}

namespace {

// Light to add (as metalLettering makes it) turned into the own-alpha form, where the scene shows
// (red, green, blue) * blue: blue is the square root of the blue light, red and green are divided
// by it. Red and green can then show at most as bright as blue's root, so warm colours come out
// paler than asked, never brighter.
void lightToOwnAlpha(Canvas& c) {
  for (Vec3& v : c.rgb) {
    const double b = std::sqrt(clamp01(v.z));
    v = b > 0 ? Vec3{clamp01(v.x / b), clamp01(v.y / b), b} : Vec3{};
  }
}

struct BlockStyle {
  const char* firstFont;  // the first line's face and size (as a fraction of the side)
  double firstSize, firstTracking;  // tracking in ems
  const char* restFont;   // every later line's
  double restSize, restTracking;
  double left;            // left edge of every line, or < 0 to centre the lines
  double firstBaseline;   // as fractions of the side
  double leading;         // from one baseline to the next, in the later lines' sizes
  double squeeze;         // 0.75 for a picture shown stretched to 4:3
};

// Sets the lines under `key` as a block of lit lettering in the own-alpha form; a line too wide
// for the picture is set smaller.
bool setBlock(const PictureContext& ctx, Canvas& c, const std::string& key, const BlockStyle& b, Vec3 top,
              Vec3 bottom, std::string& error) {
  const auto* lines = ctx.lines(key, error);
  if (!lines) return false;
  const double side = c.width;
  double baseline = side * b.firstBaseline;
  for (size_t i = 0; i < lines->size(); ++i) {
    TextStyle style;
    style.font = i == 0 ? b.firstFont : b.restFont;
    style.squeeze = b.squeeze;
    const double ems = i == 0 ? b.firstTracking : b.restTracking;
    style.size = side * (i == 0 ? b.firstSize : b.restSize);
    const double room = b.left < 0 ? side * 0.9 : side * (0.96 - b.left);
    for (;;) {
      style.tracking = style.size * ems;
      if (measureText(style, (*lines)[i]) <= room || style.size < 8) break;
      style.size *= 0.96;
    }
    if (i > 0) baseline += side * b.restSize * b.leading;
    Canvas letters = makeCanvas(c.width, c.height);
    const bool set = b.left < 0 ? drawTextCentred(letters, style, (*lines)[i], side * 0.5, baseline, v3(1), error)
                                : drawText(letters, style, (*lines)[i], side * b.left, baseline, v3(1), error);
    if (!set) return false;
    const Canvas lit = metalLettering(letters, baseline - style.size * 0.66, baseline, top, bottom, 0.3, side / 100.0);
    for (size_t k = 0; k < c.rgb.size(); ++k) {
      c.rgb[k] = c.rgb[k] + lit.rgb[k];
      c.cover[k] = std::max(c.cover[k], lit.cover[k]);
    }
    if (i == 0) baseline += side * 0.03;  // a little air under the first line
  }
  lightToOwnAlpha(c);
  return true;
}

const Vec3 kIvory{1.0, 0.94, 0.8}, kAmber{0.98, 0.66, 0.34};

}  // namespace

// The cloud-ball scene shows its caption low in the view, where only the top quarter of the
// picture stays on screen: the words go there, in italics, pale peach over the ball's glow.
bool renderText1(const PictureContext& ctx, Canvas& c, std::string& e) {
  const BlockStyle b{kSerifItalic, 0.17, 0.02, kSerifItalic, 0.1, 0.02, -1, 0.17, 1.3, 1.0};
  return setBlock(ctx, c, "text1", b, {1.0, 0.9, 0.8}, {1.0, 0.7, 0.55}, e);
}

// The closing credits stand in three places the finale fixes: text3 upper left and text4 lower
// left (the same columns: both blocks share one left margin, and only text4's top two thirds are
// in the frame), text2 right of the middle.
bool renderText3(const PictureContext& ctx, Canvas& c, std::string& e) {
  const BlockStyle b{kSerif, 0.22, 0.14, kSerifItalic, 0.1, 0.02, 0.08, 0.42, 1.25, 0.75};
  return setBlock(ctx, c, "text3", b, kIvory, kAmber, e);
}
bool renderText4(const PictureContext& ctx, Canvas& c, std::string& e) {
  const BlockStyle b{kSerif, 0.1, 0.08, kSerifItalic, 0.1, 0.02, 0.08, 0.2, 1.35, 0.75};
  return setBlock(ctx, c, "text4", b, kIvory, kAmber, e);
}
bool renderText2(const PictureContext& ctx, Canvas& c, std::string& e) {
  const BlockStyle b{kSerifItalic, 0.24, 0.01, kSerifItalic, 0.13, 0.02, -1, 0.45, 1.3, 0.75};
  return setBlock(ctx, c, "text2", b, kIvory, kAmber, e);
}
