// Encode direction of the transform: R, G, B to Y, U, V, the forward Haar transform, the per-band
// quantiser and the helpers that trade detail for size.
#include "transform.h"

#include <cmath>
#include <vector>

namespace {

using Ext = long double;
constexpr Ext kK = kHaarK;

// Casting one operand carries the sum and the product in extended precision, so the result is
// rounded to double just once. Rounding the sum separately could change the last bit.
inline double haarSum(double a, double b) { return static_cast<double>((Ext(a) + b) * kK); }
inline double haarDiff(double a, double b) { return static_cast<double>((Ext(a) - b) * kK); }

// One level: rows into the scratch, then columns from the scratch straight into the destination
// (the scratch holds everything the column pass reads), then the coarser levels in place.
void forwardLevel(const double* src, double* dst, int w, int h, int stride, int levels,
                  double* scratch) {
  // An odd size is halved downwards, so the last column or row of such a block takes no part in
  // the pairs and gets no output in dst.
  const int halfW = w / 2, halfH = h / 2;
  for (int y = 0; y < h; ++y) {
    const double* in = src + static_cast<ptrdiff_t>(y) * stride;
    double* out = scratch + static_cast<ptrdiff_t>(y) * stride;
    // Sums go to the left half and differences to the right; the column pass splits top and bottom
    // likewise, which leaves the low-pass quarter in the top left corner.
    for (int s = 0; s < halfW; ++s) {
      out[s] = haarSum(in[2 * s], in[2 * s + 1]);
      out[halfW + s] = haarDiff(in[2 * s], in[2 * s + 1]);
    }
  }
  for (int r = 0; r < halfH; ++r) {
    const double* top = scratch + static_cast<ptrdiff_t>(2 * r) * stride;
    const double* bottom = top + stride;
    double* low = dst + static_cast<ptrdiff_t>(r) * stride;
    double* high = dst + static_cast<ptrdiff_t>(halfH + r) * stride;
    // Columns beyond 2 * halfW were never written by the row pass of an odd-width block.
    for (int x = 0; x < 2 * halfW; ++x) {
      low[x] = haarSum(top[x], bottom[x]);
      high[x] = haarDiff(top[x], bottom[x]);
    }
  }
  // Only the low-pass quarter is transformed again, so levels = L makes L + 1 passes: width 640
  // with levels 4 is processed at 640, 320, 160, 80 and 40, leaving 20 low-pass columns. The
  // scratch can be reused because this level has finished reading it.
  if (levels > 0) forwardLevel(dst, dst, halfW, halfH, stride, levels - 1, scratch);
}

}  // namespace

void forwardWavelet(double* source, double* destination, int blockWidth, int blockHeight,
                    int stride, int planeHeight, int levels) {
  std::vector<double> scratch(static_cast<size_t>(stride) * planeHeight);
  forwardLevel(source, destination, blockWidth, blockHeight, stride, levels, scratch.data());
}

// The outputs must not overlap r, g or b, since y and u are written before r is read for v. Pure
// red 255 gives a luma of 76.5, u about -37.71 and v about 156.54. Luma is rounded to double
// first, and both differences use that rounded value.
void forwardWaveletColour(const double* r, const double* g, const double* b, double* y, double* u,
                          double* v, int width, int height, int stride, int planeHeight,
                          int levels) {
  for (int row = 0; row < height; ++row) {
    const ptrdiff_t base = static_cast<ptrdiff_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      const ptrdiff_t i = base + x;
      const double luma = static_cast<double>(0.3L * r[i] + 0.59L * g[i] + 0.11L * b[i]);
      y[i] = luma;
      u[i] = static_cast<double>((Ext(b[i]) - luma) * 0.493L);
      v[i] = static_cast<double>((Ext(r[i]) - luma) * 0.877L);
    }
  }
  std::vector<double> scratch(static_cast<size_t>(stride) * planeHeight);
  for (double* plane : {y, u, v})
    forwardLevel(plane, plane, width, height, stride, levels, scratch.data());
}

// NaN becomes 0 and values beyond the range are clamped before the cast, because converting an
// out-of-range floating value to int is undefined. Ties go to even: 2.5 gives 2 and 3.5 gives 4.
int32_t roundToInt32(long double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0L) return INT32_MAX;
  if (v <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(std::nearbyint(v));  // default mode: nearest, halves to even
}

void quantisePlane(const double* plane, int32_t* coefficients, int width, int height, int levels,
                   int bits, ScaleTable& table) {
  // Handles one region in two walks with the same visitor: the first finds the extremes, the
  // second applies the scale they give. forEach must therefore visit the same segments both times.
  auto quantiseRegion = [&](auto&& forEach) {
    double minimum = 1e8, maximum = -1e8;
    forEach([&](int y, int x0, int x1) {
      const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
      for (int x = x0; x < x1; ++x) {
        const double c = plane[row + x];
        if (c < minimum) minimum = c;
        if (c > maximum) maximum = c;
      }
    });
    // An all-zero region keeps scale 0, which avoids dividing by zero and still writes zeros in
    // the second walk.
    double scale = 0;
    if (!(minimum == 0 && maximum == 0)) {
      const double largest = std::fabs(minimum) > std::fabs(maximum) ? std::fabs(minimum)
                                                                      : std::fabs(maximum);
      // Maps the largest magnitude to the top value of the bit width: with 7 bits and a largest of
      // 254 the scale is 127 / 254 = 0.5, and -100 becomes -50. Results thus fit the packed
      // values.
      scale = static_cast<double>(Ext((1 << bits) - 1) / largest);
    }
    // The product is rounded from extended precision, not from a binary64 copy: -3.5 times the
    // stored 15/7 lies just above -7.5 and gives -7.
    forEach([&](int y, int x0, int x1) {
      const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
      for (int x = x0; x < x1; ++x) coefficients[row + x] = roundToInt32(Ext(plane[row + x]) * scale);
    });
    return scale;
  };
  for (int i = 0; i <= levels; ++i)
    table[i] = quantiseRegion([&](auto&& f) { forEachDetailSegment(width, height, i, f); });
  // The low-pass scale sits directly after the detail scales 0 to levels, so the table needs
  // levels + 2 entries.
  table[levels + 1] =
      quantiseRegion([&](auto&& f) { forEachLowPassSegment(width, height, levels, f); });
}

void quantiseColour(const double* const planes[3], int32_t* const coefficients[3], int width,
                    int height, int levels, const int bits[3], ScaleTable tables[3]) {
  for (int c = 0; c < 3; ++c)
    quantisePlane(planes[c], coefficients[c], width, height, levels, bits[c], tables[c]);
}

int64_t zeroSmallCoefficients(double* plane, double threshold, int width, int height, int level) {
  // The size of the low-pass corner, which is exempt from thresholding: 640x480 at level 4 keeps
  // 20x15. The level must be the one used for the transform, or the wrong corner is spared.
  const int keepW = width >> (level + 1), keepH = height >> (level + 1);
  int64_t changed = 0;
  for (int y = 0; y < height; ++y) {
    double* row = plane + static_cast<ptrdiff_t>(y) * width;
    for (int x = (y < keepH ? keepW : 0); x < width; ++x) {
      // Coefficients that are already zero are not counted, so the result is the number newly
      // cleared; a magnitude equal to the threshold is cleared too.
      if (row[x] != 0 && std::fabs(row[x]) <= threshold) {
        row[x] = 0;
        ++changed;
      }
    }
  }
  return changed;
}

int64_t countZeroCoefficients(const int32_t* plane, int width, int height) {
  const size_t count = static_cast<size_t>(width) * height;
  int64_t zeros = 0;
  for (size_t i = 0; i < count; ++i) zeros += plane[i] == 0;
  return zeros;
}
