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
  // A soft round puff, lit a little from the upper left, with only a faint billow. The cloud-ball
  // scene spins two thousand of these sprites in ten shells, each turning on its own, so the
  // puff is kept small and smooth: a sprite seen edge on then leaves a short soft stroke instead
  // of a bright shard, and the ball reads as one glowing body. Its density reaches exactly 0
  // before r = 0.86, so the border, and the coarse wavelet blocks that touch it, stay fully
  // transparent.
  supersample(c, 4, [](double u, double v) {
    const double r2 = u * u + v * v;
    const double body = std::exp(-r2 / (2 * 0.27 * 0.27));
    const double billow = fbm(Vec3{u * 3.0 + 1.3, v * 3.0 - 0.7, 0.4}, 3, 11u);
    double d = 0.78 * body * (0.9 + 0.2 * billow);
    d *= 1.0 - smoothstep(0.45, 0.86, std::sqrt(r2));
    const double shade = clamp01(0.85 + 0.25 * (-u + v));
    // Drawn with blending by its own blue and added: what shows is value * blue, so the square
    // root gives a shown brightness equal to the density.
    const double s = std::sqrt(clamp01(d));
    return Vec3{s * shade, s * clamp01(shade * 0.97 + 0.03), s};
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
