// A faster sampleLayer for the distortions that sample every pixel. It gives the same bytes as
// sampleLayer (pixel.h) for every coordinate, finite or not:
//  - the cosine weight (1 - cos(pi f)) * 0.5 is formed from a 257-entry table of cos and sin at
//    multiples of pi / 256 plus short series in the remainder d (|d| <= pi / 512), accurate to
//    about 1e-16; whenever the float that this double rounds to could differ from the one the
//    exact formula rounds to (a rounding boundary within kWeightSlack), the exact formula is
//    used instead. The slack covers the error of this series and of the library cosine;
//    comparing every float fraction in [0, 1) against cosineWeight once gave no difference,
//    and the tests compare the sampler with sampleLayer;
//  - a fraction that is a multiple of 2^-16 (every fraction of a coordinate of magnitude 128 or
//    more is one, since a float there has no finer bits) takes its weight from a table built
//    once with cosineWeight itself;
//  - the blend repeats blendWeighted's arithmetic inline.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "layers.h"
#include "pixel.h"

constexpr int kCosineSteps = 256;
constexpr int kGridBits = 16;
struct CosineTable {
  double oneMinusCos[kCosineSteps + 1], cosine[kCosineSteps + 1], sine[kCosineSteps + 1];
  float grid[1 << kGridBits];  // grid[i] = cosineWeight(i * 2^-16)
  double byteValue[256];       // byteValue[i] = i
};
const CosineTable& cosineTable();

constexpr double kWeightSlack = 4e-15;

inline float fastCosineWeight(const CosineTable& table, float f) {
  const float a = std::fabs(f);
  if (!(a < 1.0f)) return cosineWeight(f);
  const float scaled = a * static_cast<float>(1 << kGridBits);  // exact: a power of two
  const int step = static_cast<int>(scaled);
  if (static_cast<float>(step) == scaled) return table.grid[step];
  const int j = static_cast<int>(a * static_cast<float>(kCosineSteps) + 0.5f);
  // Both products are exact in double: pi is a 24-bit float and a - j / 256 has at most 24
  // significant bits, so d is the true distance from the table point. The series stop where
  // the next term falls below 1e-19.
  const double d = static_cast<double>(kPi) * (static_cast<double>(a) - j * (1.0 / kCosineSteps));
  const double d2 = d * d;
  const double oneMinusCosD = d2 * (0.5 - d2 * (1.0 / 24 - d2 * (1.0 / 720)));
  const double sinD = d * (1.0 - d2 * (1.0 / 6 - d2 * (1.0 / 120)));
  const double w = 0.5 * (table.oneMinusCos[j] + table.cosine[j] * oneMinusCosD + table.sine[j] * sinD);
  const float lo = static_cast<float>(w - kWeightSlack), hi = static_cast<float>(w + kWeightSlack);
  if (lo == hi) return lo;
  return cosineWeight(f);
}

// The state a sampling loop keeps: the layer and the weight tables. Fractions repeat too
// irregularly for a cache of weights to pay: a miss costs a mispredicted branch, more than the
// table lookup or short series of fastCosineWeight.
struct FastSampler {
  const uint8_t* base;
  const CosineTable& table;

  FastSampler(int layer) : base(layers[layer]), table(cosineTable()) {}

  // One axis of a sample: the truncated coordinate and the cosine weight of its fraction.
  struct Axis {
    int32_t i;
    float w;
  };
  Axis axis(float v) const {
    const int32_t i = truncToInt(v);
    return {i, fastCosineWeight(table, static_cast<float>(static_cast<double>(v) - i))};
  }

  void sample(float x, float y, uint8_t* out) {
    const int32_t ix = truncToInt(x), iy = truncToInt(y);
    const float fx = static_cast<float>(static_cast<double>(x) - ix);
    const float fy = static_cast<float>(static_cast<double>(y) - iy);
    blend(Axis{ix, fastCosineWeight(table, fx)}, Axis{iy, fastCosineWeight(table, fy)}, out);
  }

  __attribute__((always_inline)) void blend(Axis x, Axis y, uint8_t* out) const {
    const int32_t ix = x.i, iy = y.i;
    const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);
    const size_t x0 = static_cast<uint32_t>(ix) & wm, x1 = (static_cast<uint32_t>(ix) + 1u) & wm;
    const size_t y0 = static_cast<uint32_t>(iy) & hm, y1 = (static_cast<uint32_t>(iy) + 1u) & hm;
    const size_t w = static_cast<size_t>(layerWidth);
    const uint8_t* c00 = base + (y0 * w + x0) * 3;
    const uint8_t* c10 = base + (y0 * w + x1) * 3;
    const uint8_t* c01 = base + (y1 * w + x0) * 3;
    const uint8_t* c11 = base + (y1 * w + x1) * 3;
    const double ax = x.w, ay = y.w;
    const double w00 = static_cast<float>((1.0 - ax) * (1.0 - ay));
    const double w10 = static_cast<float>(ax * (1.0 - ay));
    const double w01 = static_cast<float>((1.0 - ax) * ay);
    const double w11 = static_cast<float>(ax * ay);
    const double* d = table.byteValue;  // a load instead of an int-to-double conversion
    const double s0 = d[c00[0]] * w00 + d[c10[0]] * w10 + d[c01[0]] * w01 + d[c11[0]] * w11;
    const double s1 = d[c00[1]] * w00 + d[c10[1]] * w10 + d[c01[1]] * w01 + d[c11[1]] * w11;
    const double s2 = d[c00[2]] * w00 + d[c10[2]] * w10 + d[c01[2]] * w01 + d[c11[2]] * w11;
    if (ax == ax && ay == ay) {
      // Weights in 0..1 keep every sum within 0..256: a plain conversion truncates it.
      out[0] = static_cast<uint8_t>(static_cast<int>(s0));
      out[1] = static_cast<uint8_t>(static_cast<int>(s1));
      out[2] = static_cast<uint8_t>(static_cast<int>(s2));
    } else {
      out[0] = static_cast<uint8_t>(truncToInt(s0));
      out[1] = static_cast<uint8_t>(truncToInt(s1));
      out[2] = static_cast<uint8_t>(truncToInt(s2));
    }
  }
};
