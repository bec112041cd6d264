// The distortions that read the source at real positions through the cosine-interpolating
// sampler. Whatever depends only on a row or a column (sines of the row number, the log-polar
// angles) or only on the distance from the centre (the twirl angle) is computed once and reused;
// each reuse is the very value the per-pixel formula would give, so the bytes do not change.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "distortions.h"
#include "distortions_sampler.h"
#include "layers.h"
#include "pixel.h"

const CosineTable& cosineTable() {
  static const CosineTable& table = *[] {
    static CosineTable t;
    for (int j = 0; j <= kCosineSteps; ++j) {
      const double g = static_cast<double>(kPi) * (j * (1.0 / kCosineSteps));
      t.cosine[j] = std::cos(g);
      t.sine[j] = std::sin(g);
      t.oneMinusCos[j] = 1.0 - t.cosine[j];
    }
    for (int i = 0; i < 256; ++i) t.byteValue[i] = i;
    for (int i = 0; i < (1 << kGridBits); ++i) t.grid[i] = cosineWeight(std::ldexp(static_cast<float>(i), -kGridBits));
    return &t;
  }();
  return table;
}

namespace {

size_t layerBytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }
void copyLayer(int destination, int source) { std::memcpy(layers[destination], layers[source], layerBytes()); }

}  // namespace

void sineDistort(int source, int destination, float freqY, float amplitudeX, float freqX, float amplitudeY) {
  copyLayer(kScratch, source);
  const int w = layerWidth, h = layerHeight;
  std::vector<double> columnWave(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) columnWave[x] = std::sin(x * static_cast<double>(freqX)) * amplitudeY;
  FastSampler sampler(kScratch);
  for (int y = 0; y < h; ++y) {
    const float shift = static_cast<float>(std::sin(y * static_cast<double>(freqY)) * amplitudeX);
    uint8_t* out = pixelAt(destination, 0, y);
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(x + static_cast<double>(shift));
      const float v = static_cast<float>(columnWave[x] + y);
      sampler.sample(u, v, out + 3 * x);
    }
  }
}

void twirlLayer(int source, int destination, float angle, float radius) {
  const int w = layerWidth, h = layerHeight, cx = w / 2, cy = h / 2;
  const float k = static_cast<float>(1.0 / (radius * std::sqrt(2.0 * w * h)));
  if (!std::isfinite(k)) return;  // radius 0 (or NaN): no twirl is defined
  copyLayer(kScratch, source);
  // Everything but the final sample depends on the pixel only through dx^2 + dy^2, so a table
  // indexed by that sum holds each cosine and sine once; inside the circle the sum is below
  // (cx + 1)^2. The table is bounded for the largest layers; beyond it the values are computed
  // each time. A cosine slot of 2 marks "not yet computed", 3 "outside: copy the pixel".
  struct Rotation {
    double c, s;
  };
  constexpr double kUnknown = 2.0, kOutside = 3.0;
  const size_t slots = std::min<size_t>(static_cast<size_t>(cx + 1) * (cx + 1), size_t{1} << 20);
  std::vector<Rotation> table(slots, Rotation{kUnknown, 0.0});
  auto rotation = [&](int64_t dist2) {
    const float t = static_cast<float>(cx - static_cast<double>(fastSqrt(static_cast<float>(dist2))));
    if (!(t > 0.0f)) return Rotation{kOutside, 0.0};
    const float a = static_cast<float>(static_cast<double>(angle) * t * t * k);
    return Rotation{std::cos(static_cast<double>(a)), std::sin(static_cast<double>(a))};
  };
  // Rows cy - k and cy + k, and columns cx - m and cx + m, share dx^2 + dy^2: each row pair
  // fetches the rotations once per |dx|.
  std::vector<Rotation> row(static_cast<size_t>(cx) + 1);
  FastSampler sampler(kScratch);
  for (int ady = 0; ady <= cy; ++ady) {
    for (size_t m = 0; m < row.size(); ++m) {
      const int64_t dist2 = static_cast<int64_t>(m) * static_cast<int64_t>(m) + static_cast<int64_t>(ady) * ady;
      if (static_cast<size_t>(dist2) < slots) {
        if (table[dist2].c == kUnknown) table[dist2] = rotation(dist2);
        row[m] = table[dist2];
      } else {
        row[m] = rotation(dist2);
      }
    }
    for (int side = 0; side < 2; ++side) {
      const int y = side == 0 ? cy - ady : cy + ady;
      if (y >= h || (side == 1 && ady == 0)) continue;  // the centre row once
      const int dy = y - cy;
      uint8_t* out = pixelAt(destination, 0, y);
      for (int x = 0; x < w; ++x) {
        const int dx = x - cx;
        const Rotation& r = row[static_cast<size_t>(dx < 0 ? -dx : dx)];
        if (r.c == kOutside) {
          // Sampling at the pixel itself returns it unchanged.
          std::memcpy(out + 3 * x, pixelAt(kScratch, x, y), 3);
          continue;
        }
        const float u = static_cast<float>(dx * r.c - dy * r.s + cx);
        const float v = static_cast<float>(dx * r.s + dy * r.c + cy);
        sampler.sample(u, v, out + 3 * x);
      }
    }
  }
}

void mapDistort(int source, int map, int destination, float scaleX, float scaleY) {
  double offsetX[256], offsetY[256];
  for (int b = 0; b < 256; ++b) {
    offsetX[b] = b * static_cast<double>(scaleX);
    offsetY[b] = b * static_cast<double>(scaleY);
  }
  FastSampler sampler(source);
  for (int y = 0; y < layerHeight; ++y) {
    const uint8_t* m = pixelAt(map, 0, y);
    uint8_t* out = pixelAt(kScratch, 0, y);
    for (int x = 0; x < layerWidth; ++x) {
      uint8_t b = m[3 * x] > m[3 * x + 1] ? m[3 * x] : m[3 * x + 1];
      if (m[3 * x + 2] > b) b = m[3 * x + 2];
      const float u = static_cast<float>(x + offsetX[b]);
      const float v = static_cast<float>(y + offsetY[b]);
      sampler.sample(u, v, out + 3 * x);
    }
  }
  copyLayer(destination, kScratch);
}

void tunnelDistort(int source, int destination, float depth) {
  copyLayer(kScratch, source);
  const int w = layerWidth, h = layerHeight, cx = w / 2, cy = h / 2;
  const float k = static_cast<float>(w / (2.0 * kPi));
  // Mirror symmetry: negating dx or dy negates inv and dy * inv, hence a (atan is odd), and
  // leaves v (cos is even, |.|) alone. So a and v are computed once per (|dx|, |dy|) for the
  // up to four pixels that share them. The sign of a is that of dy * inv (a zero dy keeps the
  // sign of inv, as the product does). Where u = k * a, the mirrored u is exactly -u, whose
  // truncation and (even) weight follow from those of u.
  using Axis = FastSampler::Axis;
  const size_t slots = static_cast<size_t>(cx + 1);
  std::vector<float> inv(slots);
  std::vector<Axis> positive(slots), negative(slots), rightPositive(slots), rightNegative(slots), down(slots);
  for (int m = 1; m <= cx; ++m) inv[m] = static_cast<float>(1.0 / m);
  FastSampler sampler(kScratch);
  for (int ady = 0; ady <= cy; ++ady) {
    for (int m = 1; m <= cx; ++m) {
      const float a = static_cast<float>(std::atan(ady * static_cast<double>(inv[m])));
      const float v = static_cast<float>(std::fabs(std::cos(static_cast<double>(a)) * depth * inv[m]));
      const double ka = static_cast<double>(k) * a;
      positive[m] = sampler.axis(static_cast<float>(ka));
      negative[m] = Axis{-positive[m].i, positive[m].w};
      rightPositive[m] = sampler.axis(static_cast<float>(ka + cx));
      rightNegative[m] = sampler.axis(static_cast<float>(-ka + cx));
      down[m] = sampler.axis(v);
    }
    for (int side = 0; side < 2; ++side) {
      const int y = side == 0 ? cy + ady : cy - ady;
      if (y >= h || y < 0 || (side == 1 && ady == 0)) continue;
      const bool above = y < cy;
      // dx < 0 negates a below the centre (and on its row), dx > 0 negates it above.
      const std::vector<Axis>& left = above ? positive : negative;
      const std::vector<Axis>& right = above ? rightNegative : rightPositive;
      uint8_t* out = pixelAt(destination, 0, y);
      for (int x = 0; x < cx; ++x) sampler.blend(left[cx - x], down[cx - x], out + 3 * x);
      // The centre column repeats the colour computed just before it in the row.
      std::memcpy(out + 3 * cx, out + 3 * (cx - 1), 3);
      for (int x = cx + 1; x < w; ++x) sampler.blend(right[x - cx], down[x - cx], out + 3 * x);
    }
  }
}

void logPolLayer(int source, int destination) {
  const int w = layerWidth, h = layerHeight, cx = w / 2, cy = h / 2;
  const float k = static_cast<float>(2.0 * kPi / h);
  std::vector<double> cosA(static_cast<size_t>(w)), sinA(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) {
    const float a = static_cast<float>(x * static_cast<double>(k));
    cosA[x] = std::cos(static_cast<double>(a));
    sinA[x] = std::sin(static_cast<double>(a));
  }
  FastSampler sampler(source);
  for (int y = 0; y < h; ++y) {
    const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
    uint8_t* out = pixelAt(kScratch, 0, y);
    for (int x = 0; x < w; ++x) {
      const float u = static_cast<float>(r * cosA[x] + cx);
      const float v = static_cast<float>(r * sinA[x] + cy);
      sampler.sample(u, v, out + 3 * x);
    }
  }
  copyLayer(destination, kScratch);
}
