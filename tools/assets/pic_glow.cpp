// Glow pictures: the soft cloud puff (own alpha, drawn as tinted sprites) and the flare (added to
// the screen). Both are pure functions of the pixel position, evaluated with 4 x 4 supersampling.
#include <cmath>

#include "noise.h"
#include "pictures.h"

namespace {

template <typename F>
void supersample(Canvas& c, int n, F f) {
  forEachRow(c.height, [&](int y) {
    for (int x = 0; x < c.width; ++x) {
      Vec3 sum{};
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          // Centred coordinates in -1..1, y up.
          const double u = ((x + (sx + 0.5) / n) / c.width) * 2.0 - 1.0;
          const double v = 1.0 - ((y + (sy + 0.5) / n) / c.height) * 2.0;
          sum += f(u, v);
        }
      c.at(x, y) = sum / (n * n);
    }
  });
}

}  // namespace

bool renderCloud(const PictureContext&, Canvas& c, std::string&) {
  // A puff made of overlapping soft balls (a cauliflower outline) with fine billows, lit from the
  // upper left. Its density reaches exactly 0 before r = 0.86, so the border, and the coarse
  // wavelet blocks that touch it, stay fully transparent.
  struct Ball {
    double x, y, r;
  };
  static const Ball balls[] = {{0.0, 0.0, 0.5},     {-0.3, -0.1, 0.36}, {0.3, -0.08, 0.37}, {-0.14, 0.26, 0.36},
                               {0.18, 0.27, 0.34},  {0.0, -0.3, 0.33}, {-0.38, 0.16, 0.27}, {0.4, 0.18, 0.25}};
  supersample(c, 4, [](double u, double v) {
    double field = 0, lit = 0;
    for (const Ball& b : balls) {
      const double dx = u - b.x, dy = v - b.y;
      const double q = (dx * dx + dy * dy) / (b.r * b.r);
      const double f = std::exp(-2.2 * q);
      field += f;
      // Light from the upper left: each ball is brighter on that side.
      lit += f * (0.75 + 0.35 * clamp01(0.5 + (-dx + dy) / (b.r * 1.6)));
    }
    const double shade = field > 0 ? lit / field : 1.0;
    const double billow = fbm(Vec3{u * 5.0 + 1.3, v * 5.0 - 0.7, 0.4}, 4, 11u);
    double d = 1.0 - std::exp(-0.85 * field * (0.55 + 0.9 * billow));
    const double r = std::sqrt(u * u + v * v);
    d *= 1.0 - smoothstep(0.45, 0.86, r);
    // Drawn with blending by its own blue and added: what shows is value * blue, so the square
    // root gives a shown brightness equal to the density.
    const double s = std::sqrt(clamp01(d));
    return Vec3{s * clamp01(shade), s * clamp01(shade * 0.97 + 0.03), s};
  });
  for (double& cv : c.cover) cv = 1;
  return true;
}

bool renderFlare(const PictureContext&, Canvas& c, std::string&) {
  supersample(c, 4, [](double u, double v) {
    const double r = std::sqrt(u * u + v * v);
    const double angle = std::atan2(v, u);
    // Hot centre, warm halo, wide faint glow.
    const double core = std::exp(-r * r / (2 * 0.035 * 0.035));
    const double halo = std::exp(-r * r / (2 * 0.12 * 0.12));
    const double glow = std::exp(-r / 0.22) * 0.55;
    // Faint rays: eight main rays of two lengths plus a thin star of sixteen.
    double rays = 0;
    for (int k = 0; k < 8; ++k) {
      const double a = k * 3.14159265358979323846 / 4 + 0.2;
      double da = std::remainder(angle - a, 2 * 3.14159265358979323846);
      const double width = 0.012 + 0.02 * r;
      const double len = (k % 2 == 0) ? 0.75 : 0.45;
      rays += std::exp(-(da * r) * (da * r) / (2 * width * width)) * std::exp(-r / (len * 0.35)) * 0.5;
    }
    const double star = std::pow(std::fabs(std::cos(angle * 8.0)), 60.0) * std::exp(-r / 0.12) * 0.4;
    const double window = 1.0 - smoothstep(0.55, 0.9, r);  // exactly black from r = 0.9 outwards
    const Vec3 white{1.0, 0.98, 0.95}, warm{1.0, 0.62, 0.28}, cool{0.45, 0.6, 1.0};
    Vec3 col = white * (core * 1.6 + star) + mix(warm, white, 0.35) * halo * 0.9 + warm * glow * 0.7 +
               mix(cool, white, 0.4) * rays;
    col = col * window;
    return Vec3{1.0 - std::exp(-col.x * 1.3), 1.0 - std::exp(-col.y * 1.3), 1.0 - std::exp(-col.z * 1.3)};
  });
  return true;
}
