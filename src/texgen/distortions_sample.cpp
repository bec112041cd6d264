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
#include "sampler_rows.h"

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

// xs[x] = x, the column numbers as doubles.
std::vector<double> columnNumbers(int w) {
  std::vector<double> xs(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) xs[x] = x;
  return xs;
}

size_t layerBytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }
void copyLayer(int destination, int source) { std::memcpy(layers[destination], layers[source], layerBytes()); }

}  // namespace

void sineDistort(int source, int destination, float freqY, float amplitudeX, float freqX, float amplitudeY) {
  copyLayer(kScratch, source);
  const int w = layerWidth, h = layerHeight;
  std::vector<double> columnWave(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x) columnWave[x] = std::sin(x * static_cast<double>(freqX)) * amplitudeY;
  const std::vector<double> xs = columnNumbers(w);
  std::vector<float> u(static_cast<size_t>(w)), v(static_cast<size_t>(w));
  const RowSampler sampler(kScratch);
  for (int y = 0; y < h; ++y) {
    const float shift = static_cast<float>(std::sin(y * static_cast<double>(freqY)) * amplitudeX);
    // u = x + shift, v = columnWave[x] + y
    floatsOfSum(sampler.kernel, xs.data(), shift, w, u.data());
    floatsOfSum(sampler.kernel, columnWave.data(), y, w, v.data());
    sampler.sample(u.data(), v.data(), w, pixelAt(destination, 0, y));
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
  std::vector<double> rowCos(static_cast<size_t>(w)), rowSin(static_cast<size_t>(w));
  std::vector<float> u(static_cast<size_t>(w)), v(static_cast<size_t>(w));
  const RowSampler sampler(kScratch);
  for (int ady = 0; ady <= cy; ++ady) {
    for (size_t m = 0; m < row.size(); ++m) {
      const int64_t dist2 = static_cast<int64_t>(m) * static_cast<int64_t>(m) + static_cast<int64_t>(ady) * ady;
      // The slots of the next row pair are scattered over the table: ask for them now, so that
      // they are at hand when that row pair starts.
      const int64_t next = dist2 + 2 * ady + 1;
      if (static_cast<size_t>(next) < slots) __builtin_prefetch(&table[static_cast<size_t>(next)]);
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
      for (int x = 0; x < w; ++x) {
        const int dx = x - cx;
        const Rotation& r = row[static_cast<size_t>(dx < 0 ? -dx : dx)];
        // Outside the circle the pixel is sampled at its own place, which gives it back
        // unchanged: a rotation by cos 1, sin 0 gives exactly (x, y).
        const bool outside = r.c == kOutside;
        rowCos[x] = outside ? 1.0 : r.c;
        rowSin[x] = outside ? 0.0 : r.s;
      }
      rotatedRow(sampler.kernel, rowCos.data(), rowSin.data(), -cx, y - cy, cx, cy, w, u.data(), v.data());
      sampler.sample(u.data(), v.data(), w, pixelAt(destination, 0, y));
    }
  }
}

void mapDistort(int source, int map, int destination, float scaleX, float scaleY) {
  double offsetX[256], offsetY[256];
  for (int b = 0; b < 256; ++b) {
    offsetX[b] = b * static_cast<double>(scaleX);
    offsetY[b] = b * static_cast<double>(scaleY);
  }
  const int w = layerWidth;
  const std::vector<double> xs = columnNumbers(w);
  std::vector<double> rowX(static_cast<size_t>(w)), rowY(static_cast<size_t>(w));
  std::vector<float> u(static_cast<size_t>(w)), v(static_cast<size_t>(w));
  const RowSampler sampler(source);
  for (int y = 0; y < layerHeight; ++y) {
    const uint8_t* m = pixelAt(map, 0, y);
    for (int x = 0; x < w; ++x) {
      uint8_t b = m[3 * x] > m[3 * x + 1] ? m[3 * x] : m[3 * x + 1];
      if (m[3 * x + 2] > b) b = m[3 * x + 2];
      rowX[x] = offsetX[b];
      rowY[x] = offsetY[b];
    }
    // u = x + b scaleX, v = y + b scaleY (a sum of two doubles is the same either way round)
    floatsOfSums(sampler.kernel, xs.data(), rowX.data(), w, u.data());
    floatsOfSum(sampler.kernel, rowY.data(), y, w, v.data());
    sampler.sample(u.data(), v.data(), w, pixelAt(kScratch, 0, y));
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
  // Per |dy|, the truncated coordinate and weight of each mirrored position, m = |dx| = 1..cx
  // at index m - 1: u = k a (positive), u = -k a (negative: the truncation negated, the weight
  // the same), k a + cx and -k a + cx (right of the centre), and v (down).
  const size_t slots = static_cast<size_t>(cx);
  std::vector<float> inv(slots), positiveU(slots), rightPositiveU(slots), rightNegativeU(slots), downV(slots);
  std::vector<int32_t> positiveI(slots), negativeI(slots), rightPositiveI(slots), rightNegativeI(slots), downI(slots);
  std::vector<float> positiveW(slots), rightPositiveW(slots), rightNegativeW(slots), downW(slots);
  for (int m = 1; m <= cx; ++m) inv[m - 1] = static_cast<float>(1.0 / m);
  // One row of blend arguments; the centre column takes the arguments of the pixel before it,
  // so it gets exactly that pixel's colour.
  std::vector<int32_t> rowI(static_cast<size_t>(w)), rowDownI(static_cast<size_t>(w));
  std::vector<float> rowW(static_cast<size_t>(w)), rowDownW(static_cast<size_t>(w));
  // atan and cos take most of the time left. When |dy| and |dx| are both even, inv of |dx| is
  // exactly half the inv of |dx| / 2 (1 / m rounds the same way at every power of two), so the
  // atan argument is that of (|dy| / 2, |dx| / 2), whose a and cos a are kept from its row; the
  // arguments are compared all the same, and a different one is computed afresh.
  struct Angle {
    double argument;
    float a;
    double cosine;
  };
  const int keptRows = cy / 2 + 1;
  std::vector<Angle> kept(static_cast<size_t>(keptRows) * slots);
  const RowSampler sampler(kScratch);
  const int n = static_cast<int>(slots);
  for (int ady = 0; ady <= cy; ++ady) {
    Angle* row = ady < keptRows ? &kept[static_cast<size_t>(ady) * slots] : nullptr;
    const Angle* half = ady % 2 == 0 ? &kept[static_cast<size_t>(ady / 2) * slots] : nullptr;
    for (int m = 1; m <= cx; ++m) {
      const float in = inv[m - 1];
      const double argument = ady * static_cast<double>(in);
      Angle angle;
      if (half && m % 2 == 0 && half[m / 2 - 1].argument == argument) {
        angle = half[m / 2 - 1];
      } else {
        angle.argument = argument;
        angle.a = static_cast<float>(std::atan(argument));
        angle.cosine = std::cos(static_cast<double>(angle.a));
      }
      if (row) row[m - 1] = angle;
      const float a = angle.a;
      downV[m - 1] = static_cast<float>(std::fabs(angle.cosine * depth * in));
      const double ka = static_cast<double>(k) * a;
      positiveU[m - 1] = static_cast<float>(ka);
      rightPositiveU[m - 1] = static_cast<float>(ka + cx);
      rightNegativeU[m - 1] = static_cast<float>(-ka + cx);
    }
    sampler.axes(positiveU.data(), n, positiveI.data(), positiveW.data());
    sampler.axes(rightPositiveU.data(), n, rightPositiveI.data(), rightPositiveW.data());
    sampler.axes(rightNegativeU.data(), n, rightNegativeI.data(), rightNegativeW.data());
    sampler.axes(downV.data(), n, downI.data(), downW.data());
    for (int m = 0; m < n; ++m) negativeI[m] = -positiveI[m];
    for (int side = 0; side < 2; ++side) {
      const int y = side == 0 ? cy + ady : cy - ady;
      if (y >= h || y < 0 || (side == 1 && ady == 0)) continue;
      const bool above = y < cy;
      // dx < 0 negates a below the centre (and on its row), dx > 0 negates it above.
      const int32_t* leftI = above ? positiveI.data() : negativeI.data();
      const int32_t* rightI = above ? rightNegativeI.data() : rightPositiveI.data();
      const float* rightW = above ? rightNegativeW.data() : rightPositiveW.data();
      for (int x = 0; x < cx; ++x) {
        rowI[x] = leftI[cx - x - 1];
        rowW[x] = positiveW[cx - x - 1];
        rowDownI[x] = downI[cx - x - 1];
        rowDownW[x] = downW[cx - x - 1];
      }
      rowI[cx] = rowI[cx - 1];
      rowW[cx] = rowW[cx - 1];
      rowDownI[cx] = rowDownI[cx - 1];
      rowDownW[cx] = rowDownW[cx - 1];
      for (int x = cx + 1; x < w; ++x) {
        rowI[x] = rightI[x - cx - 1];
        rowW[x] = rightW[x - cx - 1];
        rowDownI[x] = downI[x - cx - 1];
        rowDownW[x] = downW[x - cx - 1];
      }
      sampler.blend(rowI.data(), rowW.data(), rowDownI.data(), rowDownW.data(), w, pixelAt(destination, 0, y));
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
  std::vector<float> u(static_cast<size_t>(w)), v(static_cast<size_t>(w));
  const RowSampler sampler(source);
  for (int y = 0; y < h; ++y) {
    const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
    // u = r cos a + cx, v = r sin a + cy
    floatsOfProductSum(sampler.kernel, cosA.data(), r, cx, w, u.data());
    floatsOfProductSum(sampler.kernel, sinA.data(), r, cy, w, v.data());
    sampler.sample(u.data(), v.data(), w, pixelAt(kScratch, 0, y));
  }
  copyLayer(destination, kScratch);
}
