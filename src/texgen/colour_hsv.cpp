// The HSV operations pixel by pixel, and four pixels at a time with AVX2. The AVX2 code repeats
// the scalar code lane by lane: float expressions in float, double ones in double, no fused
// multiply-add, the branches turned into selections between values that both sides compute.
// A hue that one turn does not bring into 0..360 leaves its pixel to the scalar code.
#include "colour_hsv.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "pixel.h"

namespace {

#define VX_AVX2 __attribute__((target("avx2")))
#define VX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// hsvToRgb, the byte conversion included, with the sector picked from a table instead of a
// chain of branches. A hue within one turn of 0..360 takes the one step hsvToRgb's reduction
// would take; any other (NaN and infinities included) goes through that reduction itself.
inline void hsvToBytes(float h, float s, float v, uint8_t* out) {
  if (!(h >= 0.0f && h < 360.0f)) {
    const float turned = static_cast<float>(h < 0.0f ? h + 360.0 : h - 360.0);
    h = turned >= 0.0f && turned < 360.0f ? turned : hsvToRgbHue(h);
  }
  h = static_cast<float>(h * 0.016666667);
  const float i = std::trunc(h);
  const float f = static_cast<float>(static_cast<double>(h) - i);
  const double ds = s, dv = v, df = f;
  const float vals[5] = {v, static_cast<float>((1.0 - ds) * dv), static_cast<float>((1.0 - ds * df) * dv),
                         static_cast<float>((1.0 - (1.0 - df) * ds) * dv), 0.0f};
  // Rows 0..5: the sectors as (v, p, q, t) indices; 6: black for a sector outside 0..5 (a NaN
  // hue, or one that the scaling rounds up to 6); 7: grey for saturation 0.
  static constexpr uint8_t kPick[8][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0},
                                          {3, 1, 0}, {0, 1, 2}, {4, 4, 4}, {0, 0, 0}};
  const int row = s == 0.0f ? 7 : (i >= 0.0f && i <= 5.0f) ? static_cast<int>(i) : 6;
  out[0] = static_cast<uint8_t>(truncToInt(vals[kPick[row][0]]));
  out[1] = static_cast<uint8_t>(truncToInt(vals[kPick[row][1]]));
  out[2] = static_cast<uint8_t>(truncToInt(vals[kPick[row][2]]));
}

// The step and the clamps of one pixel.
inline Hsv stepped(Hsv c, HsvStep step, float hue, float saturation, float value) {
  if (step == HsvStep::scale) {
    c.h = static_cast<float>(static_cast<double>(c.h) * hue);
    c.s = static_cast<float>(static_cast<double>(c.s) * saturation);
    c.v = static_cast<float>(static_cast<double>(c.v) * value);
  } else {
    c.h = static_cast<float>(static_cast<double>(c.h) + hue);
    c.s = static_cast<float>(static_cast<double>(c.s) + saturation);
    c.v = static_cast<float>(static_cast<double>(c.v) + value);
  }
  if (c.s > 1.0f)
    c.s = 1.0f;
  else if (c.s < 0.0f)
    c.s = 0.0f;
  if (c.v > 255.0f)
    c.v = 255.0f;
  else if (c.v < 0.0f)
    c.v = 0.0f;
  return c;
}

void plainPixels(HsvStep step, float hue, float saturation, float value, const uint8_t* in, uint8_t* out,
                 size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const Hsv c = stepped(byteRgbToHsv(in[3 * i], in[3 * i + 1], in[3 * i + 2]), step, hue, saturation, value);
    hsvToBytes(c.h, c.s, c.v, out + 3 * i);
  }
}

VX_AVX2_INLINE __m128 toFloats(__m256d v) { return _mm256_cvtpd_ps(v); }
VX_AVX2_INLINE __m256d toDoubles(__m128 v) { return _mm256_cvtps_pd(v); }
VX_AVX2_INLINE __m128 select(__m128 mask, __m128 yes, __m128 no) { return _mm_blendv_ps(no, yes, mask); }
VX_AVX2_INLINE __m128i selectInt(__m128i mask, __m128i yes, __m128i no) { return _mm_blendv_epi8(no, yes, mask); }

// One step of the operation on four lanes: float(double(x) * p) or float(double(x) + p).
VX_AVX2_INLINE __m128 applyStep(HsvStep step, __m128 x, double p) {
  const __m256d dx = toDoubles(x), dp = _mm256_set1_pd(p);
  return toFloats(step == HsvStep::scale ? _mm256_mul_pd(dx, dp) : _mm256_add_pd(dx, dp));
}

// x > hi ? hi : x < lo ? lo : x (NaN stays NaN).
VX_AVX2_INLINE __m128 clampLanes(__m128 x, float lo, float hi) {
  const __m128 vhi = _mm_set1_ps(hi), vlo = _mm_set1_ps(lo);
  return select(_mm_cmpgt_ps(x, vhi), vhi, select(_mm_cmplt_ps(x, vlo), vlo, x));
}

VX_AVX2_INLINE __m128i equalTo(__m128i x, int v) { return _mm_cmpeq_epi32(x, _mm_set1_epi32(v)); }

// Four pixels; returns the lanes whose hue needs hsvToRgb's full reduction (done by the caller).
VX_AVX2_INLINE int pixels4(HsvStep step, float hue, float saturation, float value, const uint8_t* in, uint8_t* out,
                           float* hs, float* ss, float* vs) {
  // byteRgbToHsv
  uint64_t first;
  uint32_t last;
  std::memcpy(&first, in, 8);
  std::memcpy(&last, in + 8, 4);
  const __m128i bytes = _mm_insert_epi32(_mm_cvtsi64_si128(static_cast<int64_t>(first)), static_cast<int>(last), 2);
  const __m128i r = _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1));
  const __m128i g = _mm_shuffle_epi8(bytes, _mm_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1));
  const __m128i b = _mm_shuffle_epi8(bytes, _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1));
  const __m128i max = _mm_max_epi32(r, _mm_max_epi32(g, b)), min = _mm_min_epi32(r, _mm_min_epi32(g, b));
  const __m128i d = _mm_sub_epi32(max, min);
  const __m128i red = _mm_cmpeq_epi32(r, max);
  const __m128i green = _mm_andnot_si128(red, _mm_cmpeq_epi32(g, max));
  const __m128i num = selectInt(red, _mm_sub_epi32(g, b), selectInt(green, _mm_sub_epi32(b, r), _mm_sub_epi32(r, g)));
  const __m128i offset = selectInt(red, _mm_setzero_si128(), selectInt(green, _mm_set1_epi32(2), _mm_set1_epi32(4)));
  const __m128i grey = _mm_cmpeq_epi32(d, _mm_setzero_si128());
  const __m128i one = _mm_set1_epi32(1);
  const __m256d dd = _mm256_cvtepi32_pd(selectInt(grey, one, d));
  const __m256d dmax = _mm256_cvtepi32_pd(selectInt(_mm_cmpeq_epi32(max, _mm_setzero_si128()), one, max));
  __m128 h = toFloats(_mm256_add_pd(_mm256_cvtepi32_pd(offset), _mm256_div_pd(_mm256_cvtepi32_pd(num), dd)));
  h = toFloats(_mm256_mul_pd(toDoubles(h), _mm256_set1_pd(60.0)));
  const __m128 wrapped = toFloats(_mm256_add_pd(toDoubles(h), _mm256_set1_pd(360.0)));
  __m128 v = _mm_cvtepi32_ps(max);
  __m128 s = _mm_andnot_ps(_mm_castsi128_ps(grey), toFloats(_mm256_div_pd(_mm256_cvtepi32_pd(d), dmax)));
  h = select(_mm_castsi128_ps(grey), _mm_set1_ps(-1.0f), select(_mm_cmplt_ps(h, _mm_setzero_ps()), wrapped, h));

  // The step and the clamps.
  h = applyStep(step, h, hue);
  s = clampLanes(applyStep(step, s, saturation), 0.0f, 1.0f);
  v = clampLanes(applyStep(step, v, value), 0.0f, 255.0f);
  const __m128 hStepped = h;

  // hsvToBytes: one turn, or the scalar code for the lane.
  const __m128 full = _mm_set1_ps(360.0f), zero = _mm_setzero_ps();
  const __m128 inTurn = _mm_and_ps(_mm_cmpge_ps(h, zero), _mm_cmplt_ps(h, full));
  const __m256d dh = toDoubles(h);
  const __m128 turned = toFloats(_mm256_add_pd(
      dh, _mm256_blendv_pd(_mm256_set1_pd(-360.0), _mm256_set1_pd(360.0), _mm256_cmp_pd(dh, _mm256_setzero_pd(), _CMP_LT_OQ))));
  const __m128 turnedInTurn = _mm_and_ps(_mm_cmpge_ps(turned, zero), _mm_cmplt_ps(turned, full));
  const int scalar = _mm_movemask_ps(_mm_or_ps(inTurn, turnedInTurn)) ^ 15;
  h = select(inTurn, h, turned);
  h = toFloats(_mm256_mul_pd(toDoubles(h), _mm256_set1_pd(0.016666667)));
  const __m128 i = _mm_round_ps(h, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d ds = toDoubles(s), dv = toDoubles(v);
  const __m256d df = toDoubles(toFloats(_mm256_sub_pd(toDoubles(h), toDoubles(i))));
  const __m256d unit = _mm256_set1_pd(1.0);
  const __m128 p = toFloats(_mm256_mul_pd(_mm256_sub_pd(unit, ds), dv));
  const __m128 q = toFloats(_mm256_mul_pd(_mm256_sub_pd(unit, _mm256_mul_pd(ds, df)), dv));
  const __m128 t = toFloats(_mm256_mul_pd(_mm256_sub_pd(unit, _mm256_mul_pd(_mm256_sub_pd(unit, df), ds)), dv));
  const __m128 inSectors = _mm_and_ps(_mm_cmpge_ps(i, zero), _mm_cmple_ps(i, _mm_set1_ps(5.0f)));
  __m128i row = selectInt(_mm_castps_si128(inSectors), _mm_cvttps_epi32(i), _mm_set1_epi32(6));
  row = selectInt(_mm_castps_si128(_mm_cmpeq_ps(s, zero)), _mm_set1_epi32(7), row);
  const __m128 s0 = _mm_castsi128_ps(equalTo(row, 0)), s1 = _mm_castsi128_ps(equalTo(row, 1));
  const __m128 s2 = _mm_castsi128_ps(equalTo(row, 2)), s3 = _mm_castsi128_ps(equalTo(row, 3));
  const __m128 s4 = _mm_castsi128_ps(equalTo(row, 4)), s5 = _mm_castsi128_ps(equalTo(row, 5));
  const __m128 s7 = _mm_castsi128_ps(equalTo(row, 7));
  // The sectors' (r, g, b): 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v),
  // 5 (v, p, q), 6 black, 7 grey (v, v, v).
  __m128 cr = _mm_and_ps(_mm_or_ps(_mm_or_ps(s0, s5), s7), v);
  cr = select(s1, q, select(_mm_or_ps(s2, s3), p, select(s4, t, cr)));
  __m128 cg = _mm_and_ps(_mm_or_ps(_mm_or_ps(s1, s2), s7), v);
  cg = select(s0, t, select(s3, q, select(_mm_or_ps(s4, s5), p, cg)));
  __m128 cb = _mm_and_ps(_mm_or_ps(_mm_or_ps(s3, s4), s7), v);
  cb = select(_mm_or_ps(s0, s1), p, select(s2, t, select(s5, q, cb)));
  // truncToInt of values in 0..255 (or NaN, which both make 0 in the low byte), low bytes kept.
  const __m128i rgb = _mm_or_si128(
      _mm_or_si128(_mm_shuffle_epi8(_mm_cvttps_epi32(cr), _mm_setr_epi8(0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1, -1)),
                   _mm_shuffle_epi8(_mm_cvttps_epi32(cg), _mm_setr_epi8(-1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1, -1))),
      _mm_shuffle_epi8(_mm_cvttps_epi32(cb), _mm_setr_epi8(-1, -1, 0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, -1, -1)));
  first = static_cast<uint64_t>(_mm_cvtsi128_si64(rgb));
  last = static_cast<uint32_t>(_mm_extract_epi32(rgb, 2));
  std::memcpy(out, &first, 8);
  std::memcpy(out + 8, &last, 4);
  if (scalar) {
    _mm_storeu_ps(hs, hStepped);
    _mm_storeu_ps(ss, s);
    _mm_storeu_ps(vs, v);
  }
  return scalar;
}

VX_AVX2 void avx2Pixels(HsvStep step, float hue, float saturation, float value, const uint8_t* in, uint8_t* out,
                        size_t count) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    float hs[4], ss[4], vs[4];
    const int scalar = pixels4(step, hue, saturation, value, in + 3 * i, out + 3 * i, hs, ss, vs);
    if (scalar)
      for (int k = 0; k < 4; ++k)
        if (scalar & (1 << k)) hsvToBytes(hs[k], ss[k], vs[k], out + 3 * (i + k));
  }
  plainPixels(step, hue, saturation, value, in + 3 * i, out + 3 * i, count - i);
}

}  // namespace

void hsvPixels(RowKernel kernel, HsvStep step, float hue, float saturation, float value, const uint8_t* in,
               uint8_t* out, size_t count) {
  if (kernel == RowKernel::avx2)
    avx2Pixels(step, hue, saturation, value, in, out, count);
  else
    plainPixels(step, hue, saturation, value, in, out, count);
}
