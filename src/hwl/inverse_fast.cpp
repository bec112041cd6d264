// The decoder's inverse transform: the same numbers as inverseWaveletWith (in place, stride =
// width) followed by the byte conversion, in one walk over memory per level.
//
// Why it gives the same bits: every output value is computed by the same x87 expression from the
// same stored inputs; only the order in which values are computed and where they are kept
// between levels change. The pair rule reads inputs only (never what it wrote), so outputs may be
// produced in any order. What differs from the plain path:
//  - the coefficient plane is only read. Each coarse level writes its block into a quarter-size
//    plane (`coarse`), the next level reads its low-pass quarter from there and its details from
//    the coefficients. Row pairs are rebuilt last to first: pair b reads low rows b - 2 .. b + 2
//    and writes rows 2b and 2b + 1, which for b >= 1 lie past every low row a later (smaller) pair
//    reads, and pair 0 reads only row 0 before writing it;
//  - the vertical and horizontal passes are fused per row pair through two short row buffers;
//  - the finest level goes straight to bytes, two rows at a time;
//  - the flat rule's conditions are tested two lanes at a time with SSE2 comparisons, which have
//    the same IEEE meaning as the plain path's (+0 equals -0, NaN equals nothing); only the
//    outputs that lean are then computed in x87.
#include <emmintrin.h>

#include <cstring>
#include <vector>

#include "transform.h"

namespace {

using Ext = long double;
constexpr Ext kK = kHaarK;

inline double lean(const double* self, const double* neighbour) {
  return static_cast<double>((0.8L * *self + 0.2L * *neighbour) * kK);
}

inline bool isZero(double v) { return v == 0.0; }

// count plain pairs: lo[j], hi[j] to even[j * step], odd[j * step]. Almost every detail of a
// real picture is zero; with a zero detail and a nonzero low value l + h and l - h are both
// exactly l, so one product serves both outputs (a zero l could give zeros of two signs).
template <int step>
inline void plainPairs(const double* lo, const double* hi, int count, double* even, double* odd) {
  const __m128d zero = _mm_setzero_pd();
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m128d l = _mm_loadu_pd(lo + j), h = _mm_loadu_pd(hi + j);
    if (_mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(h, zero), _mm_cmpneq_pd(l, zero))) == 3) {
      for (int k = j; k < j + 2; ++k) {
        const double v = static_cast<double>(lo[k] * kK);
        even[k * step] = v;
        odd[k * step] = v;
      }
      continue;
    }
    for (int k = j; k < j + 2; ++k) {
      const Ext a = lo[k], b = hi[k];
      even[k * step] = static_cast<double>((a + b) * kK);
      odd[k * step] = static_cast<double>((a - b) * kK);
    }
  }
  for (; j < count; ++j) {
    const Ext a = lo[j], b = hi[j];
    even[j * step] = static_cast<double>((a + b) * kK);
    odd[j * step] = static_cast<double>((a - b) * kK);
  }
}

// The flat rule for one interior pair whose detail *hi is zero; neighbouring pairs' values lie
// ls (low) and hs (high) apart.
inline void flatOne(const double* lo, ptrdiff_t ls, const double* hi, ptrdiff_t hs,
                    bool nearStart, bool nearEnd, double* even, double* odd) {
  if (isZero(hi[-hs]) && !(lo[0] == lo[ls]) && (nearEnd || !(lo[ls] == lo[2 * ls])))
    *even = lean(lo, lo - ls);
  if (isZero(hi[hs]) && !(lo[0] == lo[-ls]) && (nearStart || !(lo[-ls] == lo[-2 * ls])))
    *odd = lean(lo, lo + ls);
}

// Writes lean(lo[k], lo[k + toward]) to out[k * step] for the lanes k set in `mask`. Both lanes
// are computed and the choice is made on bit patterns: which pairs lean is as good as random,
// and a mispredicted branch costs more than one more x87 evaluation.
template <int step>
inline void leanLanes(const double* lo, ptrdiff_t toward, int mask, double* out) {
  const double v[2] = {lean(lo, lo + toward), lean(lo + 1, lo + 1 + toward)};
  for (int k = 0; k < 2; ++k) {
    uint64_t chosen, kept;
    std::memcpy(&chosen, &v[k], sizeof chosen);
    std::memcpy(&kept, &out[k * step], sizeof kept);
    const uint64_t take = 0 - static_cast<uint64_t>(mask >> k & 1);
    const uint64_t bits = (chosen & take) | (kept & ~take);
    std::memcpy(&out[k * step], &bits, sizeof bits);
  }
}

// The flat rule over count neighbouring interior pairs lo[j], hi[j] (j = 0 .. count - 1), all
// with the same nearness to the ends; outputs at even[j * step], odd[j * step].
template <int step>
void flatPairs(const double* lo, ptrdiff_t ls, const double* hi, ptrdiff_t hs, int count,
               bool nearStart, bool nearEnd, double* even, double* odd) {
  const __m128d zero = _mm_setzero_pd();
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    const __m128d flat = _mm_cmpeq_pd(_mm_loadu_pd(hi + j), zero);
    if (!_mm_movemask_pd(flat)) continue;
    const __m128d self = _mm_loadu_pd(lo + j);
    const __m128d prev = _mm_loadu_pd(lo + j - ls), next = _mm_loadu_pd(lo + j + ls);
    __m128d e = _mm_and_pd(flat, _mm_cmpeq_pd(_mm_loadu_pd(hi + j - hs), zero));
    e = _mm_and_pd(e, _mm_cmpneq_pd(self, next));
    if (!nearEnd) e = _mm_and_pd(e, _mm_cmpneq_pd(next, _mm_loadu_pd(lo + j + 2 * ls)));
    __m128d o = _mm_and_pd(flat, _mm_cmpeq_pd(_mm_loadu_pd(hi + j + hs), zero));
    o = _mm_and_pd(o, _mm_cmpneq_pd(self, prev));
    if (!nearStart) o = _mm_and_pd(o, _mm_cmpneq_pd(prev, _mm_loadu_pd(lo + j - 2 * ls)));
    const int leanEven = _mm_movemask_pd(e), leanOdd = _mm_movemask_pd(o);
    if (leanEven) leanLanes<step>(lo + j, -ls, leanEven, even + j * step);
    if (leanOdd) leanLanes<step>(lo + j, ls, leanOdd, odd + j * step);
  }
  for (; j < count; ++j)
    if (isZero(hi[j]))
      flatOne(lo + j, ls, hi + j, hs, nearStart, nearEnd, even + j * step, odd + j * step);
}

// The horizontal pass over one row of n low-pass values followed by n high-pass values.
void rowPairs(const double* row, int n, double* out) {
  const double* hi = row + n;
  plainPairs<2>(row, hi, n, out, out + 1);
  if (n < 3) return;
  if (isZero(hi[1])) flatOne(row + 1, 1, hi + 1, 1, true, n == 3, out + 2, out + 3);
  if (n == 3) return;
  flatPairs<2>(row + 2, 1, hi + 2, 1, n - 4, false, false, out + 4, out + 5);
  const int b = n - 2;
  if (isZero(hi[b])) flatOne(row + b, 1, hi + b, 1, false, true, out + 2 * b, out + 2 * b + 1);
}

// What one level reads: its low-pass quarter (n x m values) from `low`, everything else of its
// block from the coefficient plane.
struct LevelInput {
  const double* low;
  ptrdiff_t lowStride;
  const double* coef;
  ptrdiff_t coefStride;
  int width, height;  // the level's block
};

// Rebuilds row pair b of a level into out0 and out1 (rows 2b and 2b + 1, the block's width; an
// odd last column keeps its coefficient). tmp holds 4n values.
void levelRowPair(const LevelInput& in, int b, double* tmp, double* out0, double* out1) {
  const int n = in.width / 2, m = in.height / 2;
  const ptrdiff_t ls = in.lowStride, cs = in.coefStride;
  double* even = tmp;
  double* odd = tmp + 2 * n;
  const double* hiRow = in.coef + (m + b) * cs;
  const double* loLeft = in.low + b * ls;
  const double* loRight = in.coef + b * cs + n;
  plainPairs<1>(loLeft, hiRow, n, even, odd);
  plainPairs<1>(loRight, hiRow + n, n, even + n, odd + n);
  if (m >= 3 && b >= 1 && b <= m - 2) {
    flatPairs<1>(loLeft, ls, hiRow, cs, n, b == 1, b == m - 2, even, odd);
    flatPairs<1>(loRight, cs, hiRow + n, cs, n, b == 1, b == m - 2, even + n, odd + n);
  }
  rowPairs(even, n, out0);
  rowPairs(odd, n, out1);
  if (in.width & 1) {
    out0[in.width - 1] = in.coef[2 * b * cs + in.width - 1];
    out1[in.width - 1] = in.coef[(2 * b + 1) * cs + in.width - 1];
  }
}

// An odd block's last row keeps its coefficients.
void lastRow(const LevelInput& in, double* out) {
  std::memcpy(out, in.coef + (in.height - 1) * in.coefStride, sizeof(double) * in.width);
}

// One plane's levels: all but the finest are rebuilt by prepare(), the finest row pair by row
// pair afterwards.
struct PlaneLevels {
  const double* coef;
  double* coarse;  // (width / 2) x (height / 2), stride width / 2
  int width, height, levels;

  LevelInput input(int j) const {  // level with block width >> j
    if (j == levels) return {coef, width, coef, width, width >> j, height >> j};
    return {coarse, width / 2, coef, width, width >> j, height >> j};
  }

  void prepare(double* tmp) const {
    for (int j = levels; j >= 1; --j) {
      const LevelInput in = input(j);
      const ptrdiff_t os = width / 2;
      if (in.height & 1) lastRow(in, coarse + (in.height - 1) * os);
      for (int b = in.height / 2 - 1; b >= 0; --b)
        levelRowPair(in, b, tmp, coarse + 2 * b * os, coarse + (2 * b + 1) * os);
    }
  }
};

// realToByte on four values; maxpd and minpd treat NaN as realToByte's maxsd and minsd do and
// cvtpd2dq rounds as cvtsd2si does (to nearest, halves to even).
inline __m128i fourBytes(const double* p) {
  const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0);
  const __m128i a = _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(p), zero), top));
  const __m128i b = _mm_cvtpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(p + 2), zero), top));
  return _mm_unpacklo_epi64(a, b);
}

void toGrey(const double* values, int count, uint8_t* pixels) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i words = _mm_packs_epi32(fourBytes(values + i), fourBytes(values + i + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + i), _mm_packus_epi16(words, words));
  }
  for (; i < count; ++i) pixels[i] = realToByte(values[i]);
}

// The colour values of toBgra, then to bytes four pixels at a time.
void toBgra(const double* y, const double* u, const double* v, int count, double* rgb,
            uint8_t* pixels) {
  yuvToRgbRun(y, u, v, count, rgb);
  const double* r = rgb;
  const double* g = rgb + count;
  const double* b = rgb + 2 * count;
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i bgr0 = _mm_or_si128(
        _mm_or_si128(fourBytes(b + i), _mm_slli_epi32(fourBytes(g + i), 8)),
        _mm_slli_epi32(fourBytes(r + i), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * i), bgr0);
  }
  for (; i < count; ++i) {
    pixels[4 * i + 0] = realToByte(b[i]);
    pixels[4 * i + 1] = realToByte(g[i]);
    pixels[4 * i + 2] = realToByte(r[i]);
    pixels[4 * i + 3] = 0;
  }
}

size_t coarseSize(int width, int height) {
  return static_cast<size_t>(width / 2) * static_cast<size_t>(height / 2);
}

// One row segment of dequantisation, four coefficients at a time. Like dequantisePlane, a
// coefficient of at most 11 bits is multiplied in binary64 (its exact product fits 64 bits, so
// both roundings agree) and a larger one in x87; files hold at most 8 bits.
void dequantiseRow(const int32_t* q, double* out, int count, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  const __m128i limit = _mm_set1_epi32(2047), lowest = _mm_set1_epi32(-2047);
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + x));
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(v, limit), _mm_cmplt_epi32(v, lowest));
    if (_mm_movemask_epi8(outside)) break;
    _mm_storeu_pd(out + x, _mm_mul_pd(_mm_cvtepi32_pd(v), f));
    _mm_storeu_pd(out + x + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), f));
  }
  for (; x < count; ++x)
    out[x] = q[x] >= -2047 && q[x] <= 2047 ? q[x] * factor
                                           : static_cast<double>(Ext(q[x]) * factor);
}

}  // namespace

// The plain path's stored intermediates: R and B as binary64 before G is computed from them.
void yuvToRgbRun(const double* y, const double* u, const double* v, int count, double* rgb) {
  double* r = rgb;
  double* g = rgb + count;
  double* b = rgb + 2 * count;
  for (int i = 0; i < count; ++i) {
    const Ext luma = y[i];
    r[i] = static_cast<double>(luma + 1.140251L * v[i]);
    b[i] = static_cast<double>(luma + 2.028398L * u[i]);
    g[i] = static_cast<double>((luma - 0.3L * r[i] - 0.11L * b[i]) * 1.694915L);
  }
}

void dequantisePlaneFast(const int32_t* coefficients, double* plane, int width, int height,
                         int levels, const ScaleTable& table) {
  auto apply = [&](double scale) {
    const double factor = scale != 0 ? static_cast<double>(1.0L / scale) : 0.0;
    return [=](int y, int x0, int x1) {
      const ptrdiff_t row = static_cast<ptrdiff_t>(y) * width;
      dequantiseRow(coefficients + row + x0, plane + row + x0, x1 - x0, factor);
    };
  };
  for (int i = 0; i <= levels; ++i) forEachDetailSegment(width, height, i, apply(table[i]));
  forEachLowPassSegment(width, height, levels, apply(table[levels + 1]));
}

size_t inverseScratchSize(int width, int height) {
  const size_t coarse = coarseSize(width, height);
  return coarse > 0 ? coarse : 1;
}

void inverseWaveletFast(const double* coefficients, double* out, int width, int height,
                        int levels, double* scratch) {
  const PlaneLevels plane{coefficients, scratch, width, height, levels};
  std::vector<double> tmp(2 * static_cast<size_t>(width) + 1);
  plane.prepare(tmp.data());
  const LevelInput in = plane.input(0);
  const ptrdiff_t os = width;
  for (int b = 0; b < height / 2; ++b)
    levelRowPair(in, b, tmp.data(), out + 2 * b * os, out + (2 * b + 1) * os);
  if (height & 1) lastRow(in, out + (height - 1) * os);
}

void inverseWaveletToGrey(const double* coefficients, int width, int height, int levels,
                          double* scratch, uint8_t* pixels) {
  const PlaneLevels plane{coefficients, scratch, width, height, levels};
  std::vector<double> tmp(4 * static_cast<size_t>(width) + 1);
  double* rows = tmp.data() + 2 * width;
  plane.prepare(tmp.data());
  const LevelInput in = plane.input(0);
  for (int b = 0; b < height / 2; ++b) {
    levelRowPair(in, b, tmp.data(), rows, rows + width);
    toGrey(rows, 2 * width, pixels + 2 * static_cast<ptrdiff_t>(b) * width);
  }
  if (height & 1) {
    lastRow(in, rows);
    toGrey(rows, width, pixels + static_cast<ptrdiff_t>(height - 1) * width);
  }
}

void inverseWaveletToBgra(const double* const coefficients[3], int width, int height, int levels,
                          double* const scratch[3], uint8_t* pixels) {
  PlaneLevels planes[3];
  for (int c = 0; c < 3; ++c) planes[c] = {coefficients[c], scratch[c], width, height, levels};
  const size_t w = static_cast<size_t>(width);
  std::vector<double> tmp(2 * w + 6 * w + 6 * w + 1);
  double* rgb = tmp.data() + 8 * w;
  double* rows[3] = {tmp.data() + 2 * w, tmp.data() + 4 * w, tmp.data() + 6 * w};
  LevelInput in[3];
  for (int c = 0; c < 3; ++c) {
    planes[c].prepare(tmp.data());
    in[c] = planes[c].input(0);
  }
  for (int b = 0; b < height / 2; ++b) {
    for (int c = 0; c < 3; ++c) levelRowPair(in[c], b, tmp.data(), rows[c], rows[c] + w);
    toBgra(rows[0], rows[1], rows[2], 2 * width, rgb,
           pixels + 8 * static_cast<ptrdiff_t>(b) * width);
  }
  if (height & 1) {
    for (int c = 0; c < 3; ++c) lastRow(in[c], rows[c]);
    toBgra(rows[0], rows[1], rows[2], width, rgb,
           pixels + 4 * static_cast<ptrdiff_t>(height - 1) * width);
  }
}
