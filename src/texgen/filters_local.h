// What the filter files share: the lookup tables that turn emboss's intSqrt and sculpture's atan
// into table work without changing a single result.
#pragma once

#include <cstdint>

// min(255, intSqrt(n)) for n below kEmbossRootSize; intSqrt(n) >= 256 for every larger n an
// emboss gradient can reach (checked by the tests), so those give 255.
constexpr unsigned kEmbossRootSize = 65536;
const uint8_t* embossRootTable();

// sculptureLayer's value for gx != 0 is a non-decreasing step function of the double ratio
// gy / gx in each half-plane (atan, the float store, the scaling and the truncation are all
// monotone). The table holds, for every value the step function takes, the smallest ratio that
// reaches it, found once by bisection over the doubles with the exact formula.
struct SculptureHalf {
  int lowest, highest;    // values at ratios -1024 and +1024 (gradients give |ratio| <= 1020)
  double threshold[256];  // threshold[m]: least ratio with value >= m, for lowest < m <= highest
};
// Smooth pictures have small gradients: for |gx|, |gy| <= kSculptureNear the value is read
// straight from a square table (filled from the thresholds, which the tests check against the
// formula for every gradient).
constexpr int kSculptureNear = 127;
constexpr int kSculptureSide = 2 * kSculptureNear + 1;
struct SculptureTable {
  SculptureHalf right;  // gx > 0: trunc(a * k + 127.5)
  SculptureHalf left;   // gx < 0: trunc(a * k), offset by 64 so the index stays positive
  uint8_t near[kSculptureSide * kSculptureSide];  // [(gy + near) * side + gx + near]
};
const SculptureTable& sculptureTable();

constexpr double kSculptureScale = 40.584511f;  // 255 / 2 pi in single precision

// A rough arctangent (error below 1e-5) only picks the starting step; the thresholds decide.
inline double roughAtan(double z) {
  const bool wide = z > 1.0 || z < -1.0;
  const double t = wide ? 1.0 / z : z, t2 = t * t;
  const double p = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 +
                   t2 * (0.05265332 + t2 * -0.01172120)))));
  if (!wide) return p;
  return (z > 0 ? 1.5707963267948966 : -1.5707963267948966) - p;
}

inline int sculptureStep(const SculptureHalf& half, int offset, double bias, double ratio) {
  int m = static_cast<int>(roughAtan(ratio) * kSculptureScale + bias) + offset;
  m = m < half.lowest ? half.lowest : m > half.highest ? half.highest : m;
  while (m > half.lowest && ratio < half.threshold[m]) --m;
  while (m < half.highest && ratio >= half.threshold[m + 1]) ++m;
  return m - offset;
}

inline uint8_t sculptureFar(const SculptureTable& table, int gx, int gy) {
  if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
  const double ratio = static_cast<double>(gy) / gx;
  const int v = gx > 0 ? sculptureStep(table.right, 0, 127.5, ratio) : sculptureStep(table.left, 64, 0.0, ratio);
  return static_cast<uint8_t>(v & 255);
}

inline uint8_t sculptureValue(const SculptureTable& table, int gx, int gy) {
  if (static_cast<unsigned>(gx + kSculptureNear) < kSculptureSide && static_cast<unsigned>(gy + kSculptureNear) < kSculptureSide)
    return table.near[(gy + kSculptureNear) * kSculptureSide + gx + kSculptureNear];
  return sculptureFar(table, gx, gy);
}
