// A faster sampleLayer for the distortions that sample every pixel. It gives the same bytes as
// sampleLayer (pixel.h) for every coordinate, finite or not:
//  - the cosine weight (1 - cos(pi f)) * 0.5 is formed from a 65-entry table of cos and sin at
//    multiples of pi / 64 plus short series in the remainder d (|d| <= pi / 128), accurate to
//    about 1e-15; whenever the float that this double rounds to could differ from the one the
//    exact formula rounds to (a rounding boundary within kWeightSlack), the exact formula is
//    used instead. The slack covers the error of this series and of the library cosine;
//    comparing every float fraction in [0, 1) against cosineWeight once gave no difference,
//    and the tests compare the sampler with sampleLayer;
//  - the blend repeats blendWeighted's arithmetic inline.
#pragma once

#include <cmath>
#include <cstdint>

#include "layers.h"
#include "pixel.h"

struct CosineTable {
  double oneMinusCos[65], cosine[65], sine[65];
};
const CosineTable& cosineTable();

constexpr double kWeightSlack = 4e-15;

inline float fastCosineWeight(const CosineTable& table, float f) {
  const float a = std::fabs(f);
  if (a == 0.0f) return 0.0f;
  if (!(a < 1.0f)) return cosineWeight(f);
  const int j = static_cast<int>(a * 64.0f + 0.5f);
  // Both products are exact in double: pi is a 24-bit float and a - j / 64 has at most 24
  // significant bits, so d is the true distance from the table point.
  const double d = static_cast<double>(kPi) * (static_cast<double>(a) - j * (1.0 / 64));
  const double d2 = d * d;
  const double oneMinusCosD = d2 * (0.5 - d2 * (1.0 / 24 - d2 * (1.0 / 720)));
  const double sinD = d * (1.0 - d2 * (1.0 / 6 - d2 * (1.0 / 120 - d2 * (1.0 / 5040))));
  const double w = 0.5 * (table.oneMinusCos[j] + table.cosine[j] * oneMinusCosD + table.sine[j] * sinD);
  const float lo = static_cast<float>(w - kWeightSlack), hi = static_cast<float>(w + kWeightSlack);
  if (lo == hi) return lo;
  return cosineWeight(f);
}

// The state a sampling loop keeps: the layer and the last fractions seen, since rows and columns
// often repeat them.
struct FastSampler {
  const uint8_t* base;
  const CosineTable& table;
  float lastFx = 0.0f, lastWx = 0.0f, lastFy = 0.0f, lastWy = 0.0f;

  FastSampler(int layer) : base(layers[layer]), table(cosineTable()) {}

  float weightX(float f) {
    if (f != lastFx) {
      lastFx = f;
      lastWx = fastCosineWeight(table, f);
    }
    return lastWx;
  }
  float weightY(float f) {
    if (f != lastFy) {
      lastFy = f;
      lastWy = fastCosineWeight(table, f);
    }
    return lastWy;
  }

  void sample(float x, float y, uint8_t* out) {
    const int32_t ix = truncToInt(x), iy = truncToInt(y);
    const float fx = static_cast<float>(static_cast<double>(x) - ix);
    const float fy = static_cast<float>(static_cast<double>(y) - iy);
    const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);
    const size_t x0 = static_cast<uint32_t>(ix) & wm, x1 = (static_cast<uint32_t>(ix) + 1u) & wm;
    const size_t y0 = static_cast<uint32_t>(iy) & hm, y1 = (static_cast<uint32_t>(iy) + 1u) & hm;
    const size_t w = static_cast<size_t>(layerWidth);
    const uint8_t* c00 = base + (y0 * w + x0) * 3;
    const uint8_t* c10 = base + (y0 * w + x1) * 3;
    const uint8_t* c01 = base + (y1 * w + x0) * 3;
    const uint8_t* c11 = base + (y1 * w + x1) * 3;
    const double ax = weightX(fx), ay = weightY(fy);
    const double w00 = static_cast<float>((1.0 - ax) * (1.0 - ay));
    const double w10 = static_cast<float>(ax * (1.0 - ay));
    const double w01 = static_cast<float>((1.0 - ax) * ay);
    const double w11 = static_cast<float>(ax * ay);
    for (int c = 0; c < 3; ++c) {
      const double sum = c00[c] * w00 + c10[c] * w10 + c01[c] * w01 + c11[c] * w11;
      out[c] = static_cast<uint8_t>(truncToInt(sum));
    }
  }
};
