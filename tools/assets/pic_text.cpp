// The text pictures: white text on black, blended by their own blue and added to the screen.
// text1 is shown square; text2..4 are shown stretched to 4:3, so their letters are set 3/4 as wide.
#include <cmath>

#include "pictures.h"
#include "text_render.h"

namespace {

// Sets `lines` centred in a horizontal band of the picture (from bandTop, bandHeight high, both as
// fractions of the side), as large as fits with a margin, and turns coverage into the own-alpha
// form: added brightness value * blue, so value = sqrt(coverage) shows coverage.
bool setLines(const PictureContext& ctx, Canvas& c, const std::string& key, double squeeze, double sizeFactor,
              double bandTop, double bandHeight, std::string& error) {
  const auto* lines = ctx.lines(key, error);
  if (!lines) return false;
  const double side = c.width;
  TextStyle style;
  style.font = "DejaVuSans-Bold.ttf";
  style.squeeze = squeeze;
  style.tracking = side * 0.004;
  // The largest size at which every line fits in 84 % of the width and all lines in 80 % of the band.
  style.size = side * sizeFactor;
  for (;;) {
    double widest = 0;
    for (const auto& l : *lines) widest = std::max(widest, measureText(style, l));
    const double lineHeight = style.size * 1.25;
    if ((widest <= side * 0.84 && lineHeight * lines->size() <= side * bandHeight * 0.8) || style.size < 8) break;
    style.size *= 0.95;
  }
  const double lineHeight = style.size * 1.25;
  const double top = side * bandTop + (side * bandHeight - lineHeight * lines->size()) * 0.5;
  for (size_t i = 0; i < lines->size(); ++i) {
    const double baseline = top + lineHeight * i + style.size * 0.95;
    if (!drawTextCentred(c, style, (*lines)[i], side * 0.5, baseline, v3(1), error)) return false;
  }
  // A soft glow around the letters, kept faint so the text stays crisp.
  Canvas glow = c;
  blurCanvas(glow, side / 128.0);
  for (size_t i = 0; i < c.rgb.size(); ++i) {
    const double a = clamp01(c.cover[i] + glow.cover[i] * 0.25);
    const double v = std::sqrt(a);
    c.rgb[i] = Vec3{v, v, v};
    c.cover[i] = a;
  }
  return true;
}

}  // namespace

// The cloud-ball scene shows its caption low in the view, where only the top quarter of the
// picture stays on screen: the words go there.
bool renderText1(const PictureContext& ctx, Canvas& c, std::string& e) {
  return setLines(ctx, c, "text1", 1.0, 0.2, 0.02, 0.22, e);
}
bool renderText2(const PictureContext& ctx, Canvas& c, std::string& e) { return setLines(ctx, c, "text2", 0.75, 0.16, 0, 1, e); }
bool renderText3(const PictureContext& ctx, Canvas& c, std::string& e) { return setLines(ctx, c, "text3", 0.75, 0.16, 0, 1, e); }
bool renderText4(const PictureContext& ctx, Canvas& c, std::string& e) { return setLines(ctx, c, "text4", 0.75, 0.16, 0, 1, e); }
