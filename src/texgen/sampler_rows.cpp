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

constexpr int kChunk = 64;  // pixels per pass of sample(): its coordinates stay in L1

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

// truncToInt of four floats.
VX_AVX2 inline __m128i truncate4(__m128 v) {
  const __m128i t = _mm_cvttps_epi32(v);
  // Floats from 2^31 up are the floats >= 2147483647; below -2^31 cvttps2dq already gives INT32_MIN.
  const __m128 big = _mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f));
  const __m128i saturated = _mm_blendv_epi8(t, _mm_set1_epi32(INT32_MAX), _mm_castps_si128(big));
  return _mm_and_si128(saturated, _mm_castps_si128(_mm_cmpord_ps(v, v)));  // NaN gives 0
}

// table[index[k]] for four lanes (the masked form: GCC 12 warns about the plain one's
// undefined start value).
VX_AVX2 inline __m256d gatherDoubles(const double* table, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// FastSampler::axis of v[0..3].
VX_AVX2 inline void axes4(const FastSampler& s, const float* v, int32_t* iOut, float* wOut) {
  const CosineTable& table = s.table;
  const __m128 x = _mm_loadu_ps(v);
  const __m128i i = truncate4(x);
  const __m128 f = _mm256_cvtpd_ps(_mm256_sub_pd(_mm256_cvtps_pd(x), _mm256_cvtepi32_pd(i)));

  // fastCosineWeight(f)
  const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), f);
  const __m128 inRange = _mm_cmplt_ps(a, _mm_set1_ps(1.0f));
  // The series serves the grid fractions too: on each of them it gives the grid's value or
  // leaves the lane to the scalar code (the tests go through all 2^16 of them). Reading the
  // 256 KiB grid for every lane would miss the first-level cache.
  const __m128 jf = _mm_add_ps(_mm_mul_ps(a, _mm_set1_ps(static_cast<float>(kCosineSteps))), _mm_set1_ps(0.5f));
  const __m128i j = _mm_and_si128(_mm_cvttps_epi32(jf), _mm_castps_si128(inRange));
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
  const __m256d omc = gatherDoubles(table.oneMinusCos, j);
  const __m256d cosine = gatherDoubles(table.cosine, j);
  const __m256d sine = gatherDoubles(table.sine, j);
  const __m256d w = _mm256_mul_pd(
      _mm256_set1_pd(0.5),
      _mm256_add_pd(_mm256_add_pd(omc, _mm256_mul_pd(cosine, oneMinusCosD)), _mm256_mul_pd(sine, sinD)));
  const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(w, _mm256_set1_pd(kWeightSlack)));
  const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(w, _mm256_set1_pd(kWeightSlack)));
  // A fraction of 0 (every integral coordinate) has the weight 0, which the series cannot tell
  // from its neighbours within the slack.
  const __m128 zero = _mm_cmpeq_ps(a, _mm_setzero_ps());
  const __m128 seriesOk = _mm_or_ps(_mm_and_ps(_mm_cmpeq_ps(lo, hi), inRange), zero);

  _mm_storeu_si128(reinterpret_cast<__m128i*>(iOut), i);
  _mm_storeu_ps(wOut, _mm_andnot_ps(zero, lo));
  const int scalar = _mm_movemask_ps(seriesOk) ^ 15;
  if (scalar) {
    float fs[4];
    _mm_storeu_ps(fs, f);
    for (int k = 0; k < 4; ++k)
      if (scalar & (1 << k)) wOut[k] = fastCosineWeight(table, fs[k]);
  }
}

VX_AVX2 void avx2Axes(const FastSampler& s, const float* v, int n, int32_t* i, float* w) {
  int k = 0;
  for (; k + 4 <= n; k += 4) axes4(s, v + k, i + k, w + k);
  plainAxes(s, v + k, n - k, i + k, w + k);
}

// Byte offset of pixel (x, row / width) in a layer: (row + x) * 3.
VX_AVX2 inline __m128i offset(__m128i row, __m128i x) {
  const __m128i p = _mm_add_epi32(row, x);
  return _mm_add_epi32(_mm_add_epi32(p, p), p);
}

// A double rounded to float and back, as a float store does.
VX_AVX2 inline __m256d toFloat(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// Channel c (0..2) of four packed pixels, as doubles.
VX_AVX2 inline __m256d channel(__m128i p, int c) {
  return _mm256_cvtepi32_pd(_mm_and_si128(_mm_srl_epi32(p, _mm_cvtsi32_si128(8 * c)), _mm_set1_epi32(255)));
}

// FastSampler::blend of four pixels.
VX_AVX2 inline void blend4(const FastSampler& s, const int32_t* ixp, const float* wxp, const int32_t* iyp,
                           const float* wyp, uint8_t* out) {
  const __m128i ix = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ixp));
  const __m128i iy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iyp));
  const __m128i wm = _mm_set1_epi32(widthMask), hm = _mm_set1_epi32(heightMask), one = _mm_set1_epi32(1);
  const __m128i x0 = _mm_and_si128(ix, wm), x1 = _mm_and_si128(_mm_add_epi32(ix, one), wm);
  const __m128i width = _mm_set1_epi32(layerWidth);
  const __m128i row0 = _mm_mullo_epi32(_mm_and_si128(iy, hm), width);
  const __m128i row1 = _mm_mullo_epi32(_mm_and_si128(_mm_add_epi32(iy, one), hm), width);
  const int* base = reinterpret_cast<const int*>(s.base);
  const __m128i p00 = _mm_i32gather_epi32(base, offset(row0, x0), 1);
  const __m128i p10 = _mm_i32gather_epi32(base, offset(row0, x1), 1);
  const __m128i p01 = _mm_i32gather_epi32(base, offset(row1, x0), 1);
  const __m128i p11 = _mm_i32gather_epi32(base, offset(row1, x1), 1);

  const __m256d ax = _mm256_cvtps_pd(_mm_loadu_ps(wxp)), ay = _mm256_cvtps_pd(_mm_loadu_ps(wyp));
  const __m256d unit = _mm256_set1_pd(1.0);
  const __m256d bx = _mm256_sub_pd(unit, ax), by = _mm256_sub_pd(unit, ay);
  const __m256d w00 = toFloat(_mm256_mul_pd(bx, by));
  const __m256d w10 = toFloat(_mm256_mul_pd(ax, by));
  const __m256d w01 = toFloat(_mm256_mul_pd(bx, ay));
  const __m256d w11 = toFloat(_mm256_mul_pd(ax, ay));

  const __m128i byteMask = _mm_set1_epi32(255);
  __m128i packed = _mm_setzero_si128();
  for (int c = 0; c < 3; ++c) {
    __m256d sum = _mm256_mul_pd(channel(p00, c), w00);
    sum = _mm256_add_pd(sum, _mm256_mul_pd(channel(p10, c), w10));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(channel(p01, c), w01));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(channel(p11, c), w11));
    // The low byte of the truncated sum, as the scalar cast keeps it (NaN gives 0 either way).
    const __m128i value = _mm_and_si128(_mm256_cvttpd_epi32(sum), byteMask);
    packed = _mm_or_si128(packed, _mm_sll_epi32(value, _mm_cvtsi32_si128(8 * c)));
  }
  const __m128i rgb = _mm_shuffle_epi8(packed, _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(rgb));
  const uint32_t last = static_cast<uint32_t>(_mm_extract_epi32(rgb, 2));
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &last, 4);
}

VX_AVX2 void avx2Blend(const FastSampler& s, const int32_t* ix, const float* wx, const int32_t* iy, const float* wy,
                       int n, uint8_t* out) {
  int k = 0;
  for (; k + 4 <= n; k += 4) blend4(s, ix + k, wx + k, iy + k, wy + k, out + 3 * k);
  plainBlend(s, ix + k, wx + k, iy + k, wy + k, n - k, out + 3 * k);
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

bool rowKernelAvailable(RowKernel kernel) {
  return kernel == RowKernel::plain || __builtin_cpu_supports("avx2");
}

RowKernel bestRowKernel() { return rowKernelAvailable(RowKernel::avx2) ? RowKernel::avx2 : RowKernel::plain; }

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
  int32_t ix[kChunk], iy[kChunk];
  float wx[kChunk], wy[kChunk];
  for (int k = 0; k < n; k += kChunk) {
    const int m = n - k < kChunk ? n - k : kChunk;
    axes(u + k, m, ix, wx);
    axes(v + k, m, iy, wy);
    blend(ix, wx, iy, wy, m, out + 3 * k);
  }
}
