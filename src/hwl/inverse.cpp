// Decode direction of the transform: dequantisation, the inverse Haar transform with zero-detail
// smoothing, the Y, U, V to R, G, B conversion and the conversion to bytes.
#include "transform.h"

#include <emmintrin.h>

#include <memory>

namespace {

using Ext = long double;
constexpr Ext kK = kHaarK;

// Every helper returns a double: the rounding to binary64 at each stored value is part of the result.
inline double alone(double lo) { return static_cast<double>(Ext(lo) * kK); }
// A flat pair leaning 0.2 of the way towards a neighbour's low-pass value.
inline double lean(double self, double other) {
  return static_cast<double>((0.8L * self + 0.2L * other) * kK);
}

// The pair rule for an interior pair (1 <= b <= n - 2) whose detail is zero. lo(j) and hi(j) read
// the pass's input; only b - 2 .. b + 2 are touched, and b - 2 / b + 2 only when they exist.
template <class Lo, class Hi>
inline void flatPair(Lo lo, Hi hi, int b, int n, double& even, double& odd) {
  const double self = lo(b);
  if (hi(b - 1) == 0 && self != lo(b + 1) && (b == n - 2 || lo(b + 1) != lo(b + 2)))
    even = lean(self, lo(b - 1));
  else
    even = alone(self);
  if (hi(b + 1) == 0 && self != lo(b - 1) && (b == 1 || lo(b - 1) != lo(b - 2)))
    odd = lean(self, lo(b + 1));
  else
    odd = alone(self);
}

// Plain reconstruction of `count` pairs, written straight to memory from the x87 registers
// (going through a double variable would bounce every value through the stack and an SSE
// register). For a zero detail it equals the flat rule's "lo * k" except for the sign of a zero
// result, which flatPair restores.
inline void plainPairs(const double* lo, const double* hi, int count, double* even, double* odd,
                       int outStep) {
  for (int b = 0; b < count; ++b) {
    const Ext l = lo[b], h = hi[b];
    even[b * outStep] = static_cast<double>((l + h) * kK);
    odd[b * outStep] = static_cast<double>((l - h) * kK);
  }
}

// Vertical pass over a whole block, row by row so that memory is walked in order: pair b of every
// column reads rows b (low) and n + b (high) and writes rows 2b and 2b + 1 of `out`. All pairs are
// first reconstructed plainly; interior pairs with a zero detail are then redone by the flat rule.
void verticalPass(const double* src, double* out, int width, int n, int stride) {
  for (int b = 0; b < n; ++b) {
    const double* lo = src + static_cast<ptrdiff_t>(b) * stride;
    const double* hi = src + static_cast<ptrdiff_t>(n + b) * stride;
    double* even = out + static_cast<ptrdiff_t>(2 * b) * stride;
    double* odd = even + stride;
    plainPairs(lo, hi, width, even, odd, 1);
    if (b == 0 || b == n - 1 || n < 3) continue;
    const ptrdiff_t s = stride;
    for (int x = 0; x < width; ++x) {
      if (hi[x] != 0) continue;
      flatPair([&](int j) { return lo[(j - b) * s + x]; }, [&](int j) { return hi[(j - b) * s + x]; },
               b, n, even[x], odd[x]);
    }
  }
}

}  // namespace

// Rebuilds one level after its coarser levels; one scratch plane serves every level because the
// horizontal pass reads only the scratch, so it may write straight into the destination.
void inverseWaveletWith(double* src, double* dst, int w, int h, int stride, int levels,
                        double* scratch) {
  if (levels > 0) inverseWaveletWith(src, src, w / 2, h / 2, stride, levels - 1, scratch);
  const int rows = 2 * (h / 2);
  verticalPass(src, scratch, w, h / 2, stride);
  const int n = w / 2;
  for (int y = 0; y < rows; ++y) {
    const double* row = scratch + static_cast<ptrdiff_t>(y) * stride;
    reconstructPairs(row, row + n, 1, n, dst + static_cast<ptrdiff_t>(y) * stride, 1);
  }
}

void dequantisePlane(const int32_t* coefficients, double* plane, int width, int height, int levels,
                     const ScaleTable& table) {
  auto apply = [&](double scale) {
    const double factor = scale != 0 ? static_cast<double>(1.0L / scale) : 0.0;
    return [=](int y, int x0, int x1) {
      const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
      for (int x = x0; x < x1; ++x)
        plane[row + x] = static_cast<double>(Ext(coefficients[row + x]) * factor);
    };
  };
  for (int i = 0; i <= levels; ++i) forEachDetailSegment(width, height, i, apply(table[i]));
  forEachLowPassSegment(width, height, levels, apply(table[levels + 1]));
}

void dequantiseColour(const int32_t* const coefficients[3], double* const planes[3], int width,
                      int height, int levels, const ScaleTable tables[3]) {
  for (int c = 0; c < 3; ++c)
    dequantisePlane(coefficients[c], planes[c], width, height, levels, tables[c]);
}

void reconstructPairs(const double* lo, const double* hi, int step, int n, double* out,
                      int outStep) {
  if (step == 1) {
    plainPairs(lo, hi, n, out, out + outStep, 2 * outStep);
  } else {
    for (int b = 0; b < n; ++b)
      plainPairs(lo + b * step, hi + b * step, 1, out + 2 * b * outStep,
                 out + (2 * b + 1) * outStep, 0);
  }
  for (int b = 1; b < n - 1; ++b) {
    if (hi[b * step] != 0) continue;
    flatPair([&](int j) { return lo[j * step]; }, [&](int j) { return hi[j * step]; }, b, n,
             out[2 * b * outStep], out[(2 * b + 1) * outStep]);
  }
}

void inverseWavelet(double* source, double* destination, int blockWidth, int blockHeight,
                    int stride, int planeHeight, int levels) {
  std::unique_ptr<double[]> scratch(new double[static_cast<size_t>(stride) * planeHeight]);
  inverseWaveletWith(source, destination, blockWidth, blockHeight, stride, levels, scratch.get());
}

uint8_t realToByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  if (v >= 255) return 255;
  // cvtsd2si rounds by the current mode: to nearest, halves to even.
  return static_cast<uint8_t>(_mm_cvtsd_si32(_mm_set_sd(v)));
}

void planeToGrey(const double* plane, int width, int height, uint8_t* pixels) {
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) pixels[i] = realToByte(plane[i]);
}

void planesToBgra(const double* r, const double* g, const double* b, int width, int height,
                  uint8_t* pixels) {
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    pixels[4 * i + 0] = realToByte(b[i]);
    pixels[4 * i + 1] = realToByte(g[i]);
    pixels[4 * i + 2] = realToByte(r[i]);
    pixels[4 * i + 3] = 0;
  }
}

namespace {

// R and B are stored before G is computed from them (unclamped).
inline void yuvToRgb(double y, double u, double v, double& r, double& g, double& b) {
  r = static_cast<double>(y + 1.140251L * v);
  b = static_cast<double>(y + 2.028398L * u);
  g = static_cast<double>((Ext(y) - 0.3L * r - 0.11L * b) * 1.694915L);
}

}  // namespace

void inverseWaveletColour(double* y, double* u, double* v, double* r, double* g, double* b,
                          int width, int height, int stride, int planeHeight, int levels) {
  std::unique_ptr<double[]> scratch(new double[static_cast<size_t>(stride) * planeHeight]);
  for (double* plane : {y, u, v})
    inverseWaveletWith(plane, plane, width, height, stride, levels, scratch.get());
  for (int row = 0; row < height; ++row) {
    const ptrdiff_t base = static_cast<ptrdiff_t>(row) * stride;
    for (int x = 0; x < width; ++x)
      yuvToRgb(y[base + x], u[base + x], v[base + x], r[base + x], g[base + x], b[base + x]);
  }
}

void yuvToBgra(const double* y, const double* u, const double* v, int width, int height,
               uint8_t* pixels) {
  const size_t count = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < count; ++i) {
    double r, g, b;
    yuvToRgb(y[i], u[i], v[i], r, g, b);
    pixels[4 * i + 0] = realToByte(b);
    pixels[4 * i + 1] = realToByte(g);
    pixels[4 * i + 2] = realToByte(r);
    pixels[4 * i + 3] = 0;
  }
}
