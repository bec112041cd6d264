// Decode direction of the transform: dequantisation, the inverse Haar transform with zero-detail
// smoothing, the Y, U, V to R, G, B conversion and the conversion to bytes.
#include "transform.h"

#include <emmintrin.h>

#include <cstring>
#include <memory>

namespace {

using Ext = long double;
constexpr Ext kK = kHaarK;

// Comparisons of stored values are made on their bit patterns with IEEE meaning (+0 equals -0,
// NaN equals nothing): the compiler then keeps comparisons in integer registers and the
// arithmetic in the x87 unit, instead of moving every value from an SSE register through the
// stack into the x87 unit.
inline uint64_t bitsAt(const double* p) {
  uint64_t u;
  std::memcpy(&u, p, sizeof u);
  return u;
}
// Results are 0 or 1 as unsigned, so that they combine with & and | without branches.
inline unsigned isZero(uint64_t a) { return (a << 1) == 0; }
inline unsigned equal(uint64_t a, uint64_t b) {
  return (unsigned(a == b) & unsigned((a & 0x7FFFFFFFFFFFFFFFull) <= 0x7FF0000000000000ull)) |
         unsigned(((a | b) << 1) == 0);
}

// A flat pair's output leaning 0.2 of the way towards a neighbour's low-pass value.
inline double lean(const double* self, const double* neighbour) {
  return static_cast<double>((0.8L * *self + 0.2L * *neighbour) * kK);
}

// Plain reconstruction of `count` pairs, written straight to memory from the x87 registers
// (going through a double variable would bounce every value through the stack and an SSE
// register).
inline void plainPairs(const double* lo, const double* hi, int count, double* even, double* odd,
                       int outStep) {
  for (int b = 0; b < count; ++b) {
    const Ext l = lo[b], h = hi[b];
    even[b * outStep] = static_cast<double>((l + h) * kK);
    odd[b * outStep] = static_cast<double>((l - h) * kK);
  }
}

// The flat rule is applied after the plain reconstruction has been stored. For an interior pair
// (1 <= b <= n - 2) with a zero detail the plain outputs already hold lo * k (the same value;
// only the sign of a zero result can differ, and no later step lets that reach a byte), so only
// the outputs that lean are rewritten:
//   even leans towards lo[b - 1] when hi[b - 1] = 0, lo[b] != lo[b + 1] and (b = n - 2 or
//   lo[b + 1] != lo[b + 2]); odd leans towards lo[b + 1] when hi[b + 1] = 0, lo[b] != lo[b - 1]
//   and (b = 1 or lo[b - 1] != lo[b - 2]).
// lo and hi point at the pair's values, s is the distance to the neighbouring pair's; lo[-2s]
// and lo[2s] are read only when they exist (nearStart: b = 1, nearEnd: b = n - 2).
__attribute__((always_inline)) inline void flatPair(const double* lo, const double* hi,
                                                    ptrdiff_t s, bool nearStart, bool nearEnd,
                                                    double* even, double* odd) {
  const uint64_t self = bitsAt(lo), prev = bitsAt(lo - s), next = bitsAt(lo + s);
  const unsigned evenLeans = isZero(bitsAt(hi - s)) & (equal(self, next) ^ 1u) &
                             unsigned(nearEnd || !equal(next, bitsAt(lo + 2 * s)));
  const unsigned oddLeans = isZero(bitsAt(hi + s)) & (equal(self, prev) ^ 1u) &
                            unsigned(nearStart || !equal(prev, bitsAt(lo - 2 * s)));
  if (evenLeans) *even = lean(lo, lo - s);
  if (oddLeans) *odd = lean(lo, lo + s);
}

// Vertical pass over a whole block, row by row so that memory is walked in order: pair b of every
// column reads rows b (low) and n + b (high) and writes rows 2b and 2b + 1 of `out`.
void verticalPass(const double* src, double* out, int width, int n, int stride) {
  for (int b = 0; b < n; ++b) {
    const double* lo = src + static_cast<ptrdiff_t>(b) * stride;
    const double* hi = src + static_cast<ptrdiff_t>(n + b) * stride;
    double* even = out + static_cast<ptrdiff_t>(2 * b) * stride;
    double* odd = even + stride;
    plainPairs(lo, hi, width, even, odd, 1);
    if (b == 0 || b == n - 1 || n < 3) continue;
    for (int x = 0; x < width; ++x)
      if (isZero(bitsAt(hi + x)))
        flatPair(lo + x, hi + x, stride, b == 1, b == n - 2, even + x, odd + x);
  }
}

// The horizontal pass over one row: n low-pass values followed by n high-pass values.
void rowPairs(const double* lo, const double* hi, int n, double* out) {
  plainPairs(lo, hi, n, out, out + 1, 2);
  for (int b = 1; b < n - 1; ++b)
    if (isZero(bitsAt(hi + b)))
      flatPair(lo + b, hi + b, 1, b == 1, b == n - 2, out + 2 * b, out + 2 * b + 1);
}

}  // namespace

void reconstructPairs(const double* lo, const double* hi, int step, int n, double* out,
                      int outStep) {
  if (step == 1) {
    plainPairs(lo, hi, n, out, out + outStep, 2 * outStep);
  } else {
    for (int b = 0; b < n; ++b)
      plainPairs(lo + b * step, hi + b * step, 1, out + 2 * b * outStep,
                 out + (2 * b + 1) * outStep, 0);
  }
  for (int b = 1; b < n - 1; ++b)
    if (isZero(bitsAt(hi + b * step)))
      flatPair(lo + b * step, hi + b * step, step, b == 1, b == n - 2, out + 2 * b * outStep,
               out + (2 * b + 1) * outStep);
}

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
    rowPairs(row, row + n, n, dst + static_cast<ptrdiff_t>(y) * stride);
  }
}

void dequantisePlane(const int32_t* coefficients, double* plane, int width, int height, int levels,
                     const ScaleTable& table) {
  auto apply = [&](double scale) {
    const double factor = scale != 0 ? static_cast<double>(1.0L / scale) : 0.0;
    return [=](int y, int x0, int x1) {
      const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
      for (int x = x0; x < x1; ++x) {
        const int32_t q = coefficients[row + x];
        // A coefficient of at most 11 bits times a 53-bit factor is exact in 64 bits, so the
        // binary64 product is the same rounding of the same exact value. Files hold at most 8.
        plane[row + x] = static_cast<uint32_t>(q + 2047) <= 4094
                             ? q * factor
                             : static_cast<double>(Ext(q) * factor);
      }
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

void inverseWavelet(double* source, double* destination, int blockWidth, int blockHeight,
                    int stride, int planeHeight, int levels) {
  std::unique_ptr<double[]> scratch(new double[static_cast<size_t>(stride) * planeHeight]);
  inverseWaveletWith(source, destination, blockWidth, blockHeight, stride, levels, scratch.get());
}

uint8_t realToByte(double v) {
  // maxsd returns its second operand when the first is NaN, so NaN becomes 0; cvtsd2si rounds by
  // the current mode: to nearest, halves to even.
  const __m128d clamped =
      _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(255.0));
  return static_cast<uint8_t>(_mm_cvtsd_si32(clamped));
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
