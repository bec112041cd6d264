#include "pictures.h"

const std::vector<std::string>* PictureContext::lines(const std::string& key, std::string& error) const {
  if (texts) {
    auto it = texts->find(key);
    if (it != texts->end() && !it->second.empty()) return &it->second;
  }
  error = "the text recipe has no lines for '" + key + "'";
  return nullptr;
}

const std::vector<PictureKind>& pictureKinds() {
  static const std::vector<PictureKind> kinds = {
      {"loading", AlphaKind::None, renderLoading},
      {"cloud1", AlphaKind::Own, renderCloud},
      {"flare", AlphaKind::None, renderFlare},
      {"intro1", AlphaKind::None, renderIntro1},
      {"intro2", AlphaKind::None, renderIntro2},
      {"text1", AlphaKind::Own, renderText1},
      {"text2", AlphaKind::Own, renderText2},
      {"text3", AlphaKind::Own, renderText3},
      {"text4", AlphaKind::Own, renderText4},
      {"quilsen1", AlphaKind::Mask, renderQuilsen1},
      {"quilsen3", AlphaKind::Mask, renderQuilsen3},
      {"orvin1", AlphaKind::Mask, renderOrvin1},
      {"quilsen5", AlphaKind::Mask, renderQuilsen5},
      {"mabre1", AlphaKind::Mask, renderMabre1},
      {"quilsen2", AlphaKind::Own, renderQuilsen2},
      {"quilsen4", AlphaKind::Own, renderQuilsen4},
      {"orvin2", AlphaKind::Own, renderOrvin2},
      {"mabre2", AlphaKind::Own, renderMabre2},
      {"helikopter", AlphaKind::Mask, renderHelikopter},
      {"helikopter2", AlphaKind::Own, renderHelikopter2},
  };
  return kinds;
}

void composeOwnAlpha(Canvas& c, double minOpacity, Vec3 tint) {
  const double top = std::max(tint.x, std::max(tint.y, tint.z));
  const Vec3 share = top > 0 ? tint / top : v3(1);
  for (size_t i = 0; i < c.rgb.size(); ++i) {
    const Vec3 col = c.rgb[i];
    const double lum = clamp01(0.3 * col.x + 0.59 * col.y + 0.11 * col.z);
    // Never below minOpacity inside the shape, so it stays solid while its shadows turn clearer.
    const double shade = c.cover[i] * (minOpacity + (1.0 - minOpacity) * std::sqrt(lum));
    c.rgb[i] = share * shade;
  }
}

void bleedColour(Canvas& c, int radius) {
  const int w = c.width, h = c.height;
  // ring[i]: 0 inside the shape, k when the pixel was reached in pass k, -1 not yet reached.
  std::vector<int> ring(c.rgb.size(), -1);
  std::vector<Vec3> col(c.rgb.size());
  for (size_t i = 0; i < col.size(); ++i)
    if (c.cover[i] > 0) {
      ring[i] = 0;
      col[i] = c.rgb[i];
    }
  // Each pass gives unreached pixels the mean colour of their reached neighbours.
  for (int pass = 1; pass <= radius; ++pass) {
    std::vector<int> nextRing(ring);
    std::vector<Vec3> nextCol(col);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (ring[i] >= 0) continue;
        Vec3 sum{};
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            const size_t j = static_cast<size_t>(yy) * w + xx;
            if (ring[j] >= 0) { sum += col[j]; ++n; }
          }
        if (n > 0) { nextCol[i] = sum / n; nextRing[i] = pass; }
      }
    ring.swap(nextRing);
    col.swap(nextCol);
  }
  // Beyond the spread the picture is black. A hard stop there is cheaper to code than a fade
  // (a few large coefficients instead of many small ones), and nothing there is ever seen.
  for (size_t i = 0; i < col.size(); ++i) c.rgb[i] = ring[i] < 0 ? Vec3{} : col[i];
}
