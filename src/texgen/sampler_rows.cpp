// Row kernels of the distortion sampler: the scalar FastSampler pixel by pixel, and the same
// arithmetic four pixels at a time with AVX2 (compiled for AVX2 function by function, and run
// only when the processor has it).
//
// The AVX2 code follows fastCosineWeight and FastSampler::blend step by step:
//  - float expressions stay float (_ps), double expressions double (_pd), conversions between
//    them round to nearest as the casts do; multiplications and additions are never fused;
//  - truncToInt's saturation is rebuilt around cvttps2dq (which gives INT32_MIN for NaN and for
//    every value out of range);
//  - table reads that the scalar code makes only on one branch are made on every lane, with the
//    index forced into the table where that branch is not taken, and the result of the branch
//    taken is kept.
#include "sampler_rows.h"

#include <immintrin.h>

#include <cstring>

namespace {

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

void plainAxes(const FastSampler& s, const float* v, int n, int32_t* i, float* w) {
  for (int k = 0; k < n; ++k) {
    const FastSampler::Axis a = s.axis(v[k]);
    i[k] = a.i;
    w[k] = a.w;
  }
}

void plainBlend(const FastSampler& s, const int32_t* ix, const float* wx, const int32_t* iy, const float* wy, int n,
                uint8_t* out) {
  for (int k = 0; k < n; ++k) s.blend({ix[k], wx[k]}, {iy[k], wy[k]}, out + 3 * k);
}

// truncToInt of eight floats.
VX_AVX2_INLINE __m256i truncate8(__m256 v) {
  const __m256i t = _mm256_cvttps_epi32(v);
  // Floats from 2^31 up are the floats >= 2147483647; below -2^31 cvttps2dq already gives INT32_MIN.
  const __m256 big = _mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ);
  const __m256i saturated = _mm256_blendv_epi8(t, _mm256_set1_epi32(INT32_MAX), _mm256_castps_si256(big));
  return _mm256_and_si256(saturated, _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_ORD_Q)));  // NaN gives 0
}

// table[index[k]] for four lanes (the masked form: GCC 12 warns about the plain one's
// undefined start value).
VX_AVX2_INLINE __m256d gatherDoubles(const double* table, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// float(double(x) - i) for four lanes.
VX_AVX2_INLINE __m128 fraction4(__m128 x, __m128i i) {
  return _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(x), _mm256_cvtepi32_pd(i)));
}

// The series of fastCosineWeight for four lanes of a = |f| < 1 and j = its table step; the
// rounded value minus and plus the slack.
VX_AVX2_INLINE void series4(const CosineTable& table, __m128 a, __m128i j, __m128& lo, __m128& hi) {
  const __m256d d = _mm256_mul_pd(
      _mm256_set1_pd(static_cast<double>(kPi)),
      _mm256_sub_pd(_mm256_cvtps_pd(a), _mm256_mul_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(1.0 / kCosineSteps))));
  const __m256d d2 = _mm256_mul_pd(d, d);
  const __m256d oneMinusCosD = _mm256_mul_pd(
      d2, _mm256_sub_pd(_mm256_set1_pd(0.5),
                        _mm256_mul_pd(d2, _mm256_sub_pd(_mm256_set1_pd(1.0 / 24),
                                                        _mm256_mul_pd(d2, _mm256_set1_pd(1.0 / 720))))));
  const __m256d sinD = _mm256_mul_pd(
      d, _mm256_sub_pd(_mm256_set1_pd(1.0),
                       _mm256_mul_pd(d2, _mm256_sub_pd(_mm256_set1_pd(1.0 / 6),
                                                       _mm256_mul_pd(d2, _mm256_set1_pd(1.0 / 120))))));
  // The table's 1 - cos is formed from its cosine by this very subtraction: no need to read it.
  const __m256d cosine = gatherDoubles(table.cosine, j);
  const __m256d omc = _mm256_sub_pd(_mm256_set1_pd(1.0), cosine);
  const __m256d sine = gatherDoubles(table.sine, j);
  const __m256d w = _mm256_mul_pd(
      _mm256_set1_pd(0.5),
      _mm256_add_pd(_mm256_add_pd(omc, _mm256_mul_pd(cosine, oneMinusCosD)), _mm256_mul_pd(sine, sinD)));
  lo = _mm256_cvtpd_ps(_mm256_sub_pd(w, _mm256_set1_pd(kWeightSlack)));
  hi = _mm256_cvtpd_ps(_mm256_add_pd(w, _mm256_set1_pd(kWeightSlack)));
}

// FastSampler::axis of eight coordinates: the truncated coordinates and the weights.
VX_AVX2_INLINE void axes8(const CosineTable& table, __m256 x, __m256i& i, __m256& w) {
  i = truncate8(x);
  const __m256 f = _mm256_set_m128(fraction4(_mm256_extractf128_ps(x, 1), _mm256_extracti128_si256(i, 1)),
                                   fraction4(_mm256_castps256_ps128(x), _mm256_castsi256_si128(i)));

  // fastCosineWeight(f). Its series serves the grid fractions too: on each of them it gives the
  // grid's value or leaves the lane to the scalar code (the tests go through all 2^16 of them).
  // Reading the 256 KiB grid for every lane would miss the first-level cache.
  const __m256 a = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), f);
  const __m256 inRange = _mm256_cmp_ps(a, _mm256_set1_ps(1.0f), _CMP_LT_OQ);
  const __m256 jf = _mm256_add_ps(_mm256_mul_ps(a, _mm256_set1_ps(static_cast<float>(kCosineSteps))),
                                  _mm256_set1_ps(0.5f));
  // Outside the tables' range the step is 0, and the lane goes to the scalar code.
  const __m256i j = _mm256_and_si256(_mm256_cvttps_epi32(jf), _mm256_castps_si256(inRange));
  __m128 lo0, hi0, lo1, hi1;
  series4(table, _mm256_castps256_ps128(a), _mm256_castsi256_si128(j), lo0, hi0);
  series4(table, _mm256_extractf128_ps(a, 1), _mm256_extracti128_si256(j, 1), lo1, hi1);
  const __m256 lo = _mm256_set_m128(lo1, lo0), hi = _mm256_set_m128(hi1, hi0);
  // A fraction of 0 (every integral coordinate) has the weight 0, which the series cannot tell
  // from its neighbours within the slack.
  const __m256 zero = _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_EQ_OQ);
  const __m256 seriesOk = _mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(lo, hi, _CMP_EQ_OQ), inRange), zero);
  w = _mm256_andnot_ps(zero, lo);
  const int scalar = _mm256_movemask_ps(seriesOk) ^ 0xFF;
  if (scalar) {
    alignas(32) float fs[8], ws[8];
    _mm256_store_ps(fs, f);
    _mm256_store_ps(ws, w);
    for (int k = 0; k < 8; ++k)
      if (scalar & (1 << k)) ws[k] = fastCosineWeight(table, fs[k]);
    w = _mm256_load_ps(ws);
  }
}

VX_AVX2 void avx2Axes(const FastSampler& s, const float* v, int n, int32_t* i, float* w) {
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i ik;
    __m256 wk;
    axes8(s.table, _mm256_loadu_ps(v + k), ik, wk);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(i + k), ik);
    _mm256_storeu_ps(w + k, wk);
  }
  plainAxes(s, v + k, n - k, i + k, w + k);
}

// Byte offset of pixel (x, row / width) in a layer: (row + x) * 3.
VX_AVX2_INLINE __m128i offset(__m128i row, __m128i x) {
  const __m128i p = _mm_add_epi32(row, x);
  return _mm_add_epi32(_mm_add_epi32(p, p), p);
}

// A double rounded to float and back, as a float store does.
VX_AVX2_INLINE __m256d toFloat(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// The geometry of the layer sampled, as vectors.
struct Grid {
  __m128i widthMask, heightMask, width;
  const int* base;
};

VX_AVX2_INLINE Grid gridOf(const FastSampler& s) {
  return {_mm_set1_epi32(widthMask), _mm_set1_epi32(heightMask), _mm_set1_epi32(layerWidth),
          reinterpret_cast<const int*>(s.base)};
}

// The byte of each 32-bit lane that `pick` selects, as doubles.
VX_AVX2_INLINE __m256d channelValues(__m128i p, __m128i pick) { return _mm256_cvtepi32_pd(_mm_shuffle_epi8(p, pick)); }

// One channel of the blend: ((c00 w00 + c10 w10) + c01 w01) + c11 w11, truncated, as the low
// byte of each 32-bit lane (the scalar cast keeps the low byte too; NaN gives 0 either way).
VX_AVX2_INLINE __m128i blendChannel(__m128i p00, __m128i p10, __m128i p01, __m128i p11, __m128i pick, __m256d w00,
                                    __m256d w10, __m256d w01, __m256d w11) {
  __m256d sum = _mm256_mul_pd(channelValues(p00, pick), w00);
  sum = _mm256_add_pd(sum, _mm256_mul_pd(channelValues(p10, pick), w10));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(channelValues(p01, pick), w01));
  sum = _mm256_add_pd(sum, _mm256_mul_pd(channelValues(p11, pick), w11));
  return _mm256_cvttpd_epi32(sum);
}

// FastSampler::blend of four pixels.
VX_AVX2_INLINE void blend4(const Grid& g, __m128i ix, __m128 wx, __m128i iy, __m128 wy, uint8_t* out) {
  const __m128i one = _mm_set1_epi32(1);
  const __m128i x0 = _mm_and_si128(ix, g.widthMask), x1 = _mm_and_si128(_mm_add_epi32(ix, one), g.widthMask);
  const __m128i row0 = _mm_mullo_epi32(_mm_and_si128(iy, g.heightMask), g.width);
  const __m128i row1 = _mm_mullo_epi32(_mm_and_si128(_mm_add_epi32(iy, one), g.heightMask), g.width);
  const __m128i p00 = _mm_i32gather_epi32(g.base, offset(row0, x0), 1);
  const __m128i p10 = _mm_i32gather_epi32(g.base, offset(row0, x1), 1);
  const __m128i p01 = _mm_i32gather_epi32(g.base, offset(row1, x0), 1);
  const __m128i p11 = _mm_i32gather_epi32(g.base, offset(row1, x1), 1);

  const __m256d ax = _mm256_cvtps_pd(wx), ay = _mm256_cvtps_pd(wy);
  const __m256d unit = _mm256_set1_pd(1.0);
  const __m256d bx = _mm256_sub_pd(unit, ax), by = _mm256_sub_pd(unit, ay);
  const __m256d w00 = toFloat(_mm256_mul_pd(bx, by));
  const __m256d w10 = toFloat(_mm256_mul_pd(ax, by));
  const __m256d w01 = toFloat(_mm256_mul_pd(bx, ay));
  const __m256d w11 = toFloat(_mm256_mul_pd(ax, ay));

  // Channel c of each pixel word into the low byte of its lane, zeros above.
  const __m128i pick0 = _mm_setr_epi8(0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1);
  const __m128i pick1 = _mm_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  const __m128i pick2 = _mm_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  const __m128i r = blendChannel(p00, p10, p01, p11, pick0, w00, w10, w01, w11);
  const __m128i gr = blendChannel(p00, p10, p01, p11, pick1, w00, w10, w01, w11);
  const __m128i b = blendChannel(p00, p10, p01, p11, pick2, w00, w10, w01, w11);
  // Low bytes of r, g, b interleaved to RGB RGB RGB RGB.
  const __m128i rgb = _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(r, _mm_setr_epi8(0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1, -1)),
                   _mm_shuffle_epi8(gr, _mm_setr_epi8(-1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1))),
      _mm_shuffle_epi8(b, _mm_setr_epi8(-1, -1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1)));
  const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(rgb));
  const uint32_t last = static_cast<uint32_t>(_mm_extract_epi32(rgb, 2));
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &last, 4);
}

VX_AVX2 void avx2Blend(const FastSampler& s, const int32_t* ix, const float* wx, const int32_t* iy, const float* wy,
                       int n, uint8_t* out) {
  const Grid g = gridOf(s);
  int k = 0;
  for (; k + 4 <= n; k += 4)
    blend4(g, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ix + k)), _mm_loadu_ps(wx + k),
           _mm_loadu_si128(reinterpret_cast<const __m128i*>(iy + k)), _mm_loadu_ps(wy + k), out + 3 * k);
  plainBlend(s, ix + k, wx + k, iy + k, wy + k, n - k, out + 3 * k);
}

// Samples four pixels per step: their u and v share the eight lanes of one weight computation.
VX_AVX2 void avx2Sample(const FastSampler& s, const float* u, const float* v, int n, uint8_t* out) {
  const Grid g = gridOf(s);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    __m256i i;
    __m256 w;
    axes8(s.table, _mm256_set_m128(_mm_loadu_ps(v + k), _mm_loadu_ps(u + k)), i, w);
    blend4(g, _mm256_castsi256_si128(i), _mm256_castps256_ps128(w), _mm256_extracti128_si256(i, 1),
           _mm256_extractf128_ps(w, 1), out + 3 * k);
  }
  for (; k < n; ++k) {
    const FastSampler::Axis x = s.axis(u[k]), y = s.axis(v[k]);
    s.blend(x, y, out + 3 * k);
  }
}

void plainFloatsOfSum(const double* a, double c, int n, float* out) {
  for (int k = 0; k < n; ++k) out[k] = static_cast<float>(a[k] + c);
}
void plainFloatsOfSums(const double* a, const double* b, int n, float* out) {
  for (int k = 0; k < n; ++k) out[k] = static_cast<float>(a[k] + b[k]);
}
void plainFloatsOfProductSum(const double* a, double m, double c, int n, float* out) {
  for (int k = 0; k < n; ++k) out[k] = static_cast<float>(a[k] * m + c);
}
void plainRotatedRow(const double* cosine, const double* sine, int firstDx, int dy, int cx, int cy, int n, float* u,
                     float* v) {
  for (int k = 0; k < n; ++k) {
    const int dx = firstDx + k;
    u[k] = static_cast<float>(dx * cosine[k] - dy * sine[k] + cx);
    v[k] = static_cast<float>(dx * sine[k] + dy * cosine[k] + cy);
  }
}

VX_AVX2 void avx2FloatsOfSum(const double* a, double c, int n, float* out) {
  const __m256d vc = _mm256_set1_pd(c);
  int k = 0;
  for (; k + 4 <= n; k += 4) _mm_storeu_ps(out + k, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(a + k), vc)));
  plainFloatsOfSum(a + k, c, n - k, out + k);
}
VX_AVX2 void avx2FloatsOfSums(const double* a, const double* b, int n, float* out) {
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm_storeu_ps(out + k, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(a + k), _mm256_loadu_pd(b + k))));
  plainFloatsOfSums(a + k, b + k, n - k, out + k);
}
VX_AVX2 void avx2FloatsOfProductSum(const double* a, double m, double c, int n, float* out) {
  const __m256d vm = _mm256_set1_pd(m), vc = _mm256_set1_pd(c);
  int k = 0;
  for (; k + 4 <= n; k += 4)
    _mm_storeu_ps(out + k, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(a + k), vm), vc)));
  plainFloatsOfProductSum(a + k, m, c, n - k, out + k);
}
VX_AVX2 void avx2RotatedRow(const double* cosine, const double* sine, int firstDx, int dy, int cx, int cy, int n,
                            float* u, float* v) {
  const __m256d vdy = _mm256_set1_pd(dy), vcx = _mm256_set1_pd(cx), vcy = _mm256_set1_pd(cy);
  __m256d dx = _mm256_add_pd(_mm256_set1_pd(firstDx), _mm256_setr_pd(0, 1, 2, 3));  // small integers: exact
  const __m256d four = _mm256_set1_pd(4);
  int k = 0;
  for (; k + 4 <= n; k += 4, dx = _mm256_add_pd(dx, four)) {
    const __m256d c = _mm256_loadu_pd(cosine + k), s = _mm256_loadu_pd(sine + k);
    const __m256d uu = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(dx, c), _mm256_mul_pd(vdy, s)), vcx);
    const __m256d vv = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, s), _mm256_mul_pd(vdy, c)), vcy);
    _mm_storeu_ps(u + k, _mm256_cvtpd_ps(uu));
    _mm_storeu_ps(v + k, _mm256_cvtpd_ps(vv));
  }
  plainRotatedRow(cosine + k, sine + k, firstDx + k, dy, cx, cy, n - k, u + k, v + k);
}

}  // namespace

void floatsOfSum(RowKernel kernel, const double* a, double c, int n, float* out) {
  if (kernel == RowKernel::avx2)
    avx2FloatsOfSum(a, c, n, out);
  else
    plainFloatsOfSum(a, c, n, out);
}
void floatsOfSums(RowKernel kernel, const double* a, const double* b, int n, float* out) {
  if (kernel == RowKernel::avx2)
    avx2FloatsOfSums(a, b, n, out);
  else
    plainFloatsOfSums(a, b, n, out);
}
void floatsOfProductSum(RowKernel kernel, const double* a, double m, double c, int n, float* out) {
  if (kernel == RowKernel::avx2)
    avx2FloatsOfProductSum(a, m, c, n, out);
  else
    plainFloatsOfProductSum(a, m, c, n, out);
}
void rotatedRow(RowKernel kernel, const double* cosine, const double* sine, int firstDx, int dy, int cx, int cy, int n,
                float* u, float* v) {
  if (kernel == RowKernel::avx2)
    avx2RotatedRow(cosine, sine, firstDx, dy, cx, cy, n, u, v);
  else
    plainRotatedRow(cosine, sine, firstDx, dy, cx, cy, n, u, v);
}

void RowSampler::axes(const float* v, int n, int32_t* i, float* w) const {
  if (kernel == RowKernel::avx2)
    avx2Axes(scalar, v, n, i, w);
  else
    plainAxes(scalar, v, n, i, w);
}

void RowSampler::blend(const int32_t* ix, const float* wx, const int32_t* iy, const float* wy, int n,
                       uint8_t* out) const {
  if (kernel == RowKernel::avx2)
    avx2Blend(scalar, ix, wx, iy, wy, n, out);
  else
    plainBlend(scalar, ix, wx, iy, wy, n, out);
}

void RowSampler::sample(const float* u, const float* v, int n, uint8_t* out) const {
  if (kernel == RowKernel::avx2) {
    avx2Sample(scalar, u, v, n, out);
    return;
  }
  for (int k = 0; k < n; ++k) scalar.blend(scalar.axis(u[k]), scalar.axis(v[k]), out + 3 * k);
}
