// The numeric core: the pair rule with zero-detail smoothing, the row-oriented inverse transform
// against a plain column-by-column reference, quantisation, byte conversion and grey pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "pictures.h"
#include "transform.h"

namespace {

using Ext = long double;
const double kSqrt2 = std::sqrt(2.0);

TEST(HwlPairRule, FlatBlocksBecomeRampsAndPlateausStayFlat) {
  struct Case {
    std::vector<double> lo;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{10, 20, 30, 40}, {10, 10, 18, 22, 28, 32, 40, 40}},
      {{10, 10, 10, 40}, {10, 10, 10, 10, 10, 10, 40, 40}},
  };
  for (const Case& c : cases) {
    // Once along a row (step 1) and once down a column (step 3, interleaved with other data).
    for (int step : {1, 3}) {
      const int n = static_cast<int>(c.lo.size());
      std::vector<double> in(2 * n * step, 123.0), out(2 * n * step, -1.0);
      for (int b = 0; b < n; ++b) {
        in[b * step] = c.lo[b] * kSqrt2;
        in[(n + b) * step] = 0;
      }
      reconstructPairs(in.data(), in.data() + n * step, step, n, out.data(), step);
      for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(out[i * step], c.expected[i], 1e-12) << i;
    }
  }
}

TEST(HwlPairRule, NonzeroDetailGivesThePlainInverse) {
  // Pair 1 has a detail: it is reconstructed exactly, and pair 2 no longer leans towards it.
  const double lo[] = {10 * kSqrt2, 20 * kSqrt2, 30 * kSqrt2, 40 * kSqrt2};
  const double hi[] = {0, 2 * kSqrt2, 0, 0};
  double out[8];
  reconstructPairs(lo, hi, 1, 4, out, 1);
  const double expected[] = {10, 10, 22, 18, 30, 32, 40, 40};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(out[i], expected[i], 1e-12) << i;
}

// ---- A plain reference of the inverse transform, column by column with two scratch planes ----

constexpr Ext kK = 0.7071067811865476;

void referencePairs(const std::vector<double>& lo, const std::vector<double>& hi,
                    std::vector<double>& out) {
  const int n = static_cast<int>(lo.size());
  out.assign(2 * n, 0);
  for (int b = 0; b < n; ++b) {
    double even, odd;
    if (b == 0 || b == n - 1 || n < 3 || hi[b] != 0) {
      even = static_cast<double>((Ext(lo[b]) + hi[b]) * kK);
      odd = static_cast<double>((Ext(lo[b]) - hi[b]) * kK);
    } else {
      if (hi[b - 1] == 0 && lo[b] != lo[b + 1] && (b == n - 2 || lo[b + 1] != lo[b + 2]))
        even = static_cast<double>((0.8L * lo[b] + 0.2L * lo[b - 1]) * kK);
      else
        even = static_cast<double>(lo[b] * kK);
      if (hi[b + 1] == 0 && lo[b] != lo[b - 1] && (b == 1 || lo[b - 1] != lo[b - 2]))
        odd = static_cast<double>((0.8L * lo[b] + 0.2L * lo[b + 1]) * kK);
      else
        odd = static_cast<double>(lo[b] * kK);
    }
    out[2 * b] = even;
    out[2 * b + 1] = odd;
  }
}

void referenceInverse(double* src, double* dst, int w, int h, int stride, int planeHeight, int d) {
  if (d > 0) referenceInverse(src, src, w / 2, h / 2, stride, planeHeight, d - 1);
  std::vector<double> s1(static_cast<size_t>(stride) * planeHeight);
  std::vector<double> s2(s1.size()), lo, hi, out;
  for (int x = 0; x < w; ++x) {
    const int n = h / 2;
    lo.assign(n, 0);
    hi.assign(n, 0);
    for (int b = 0; b < n; ++b) {
      lo[b] = src[b * stride + x];
      hi[b] = src[(n + b) * stride + x];
    }
    referencePairs(lo, hi, out);
    for (int r = 0; r < 2 * n; ++r) s1[r * stride + x] = out[r];
  }
  for (int y = 0; y < h; ++y) {
    const int n = w / 2;
    lo.assign(s1.begin() + y * stride, s1.begin() + y * stride + n);
    hi.assign(s1.begin() + y * stride + n, s1.begin() + y * stride + 2 * n);
    referencePairs(lo, hi, out);
    for (int c = 0; c < 2 * n; ++c) s2[y * stride + c] = out[c];
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dst[y * stride + x] = s2[y * stride + x];
}

// A dequantised plane as a decoder sees it: quantised details (many zeros, repeated low-pass
// values) of a test picture.
std::vector<double> decodedLikePlane(int width, int height, int levels, int bits, uint32_t seed) {
  const std::vector<uint8_t> px = makeTestPicture(width, height, 1, seed);
  std::vector<double> plane(px.begin(), px.end());
  forwardWavelet(plane.data(), plane.data(), width, height, width, height, levels);
  std::vector<int32_t> q(plane.size());
  ScaleTable table{};
  quantisePlane(plane.data(), q.data(), width, height, levels, bits, table);
  dequantisePlane(q.data(), plane.data(), width, height, levels, table);
  return plane;
}

TEST(HwlInverse, MatchesThePlainReferenceBitForBit) {
  struct Case {
    int width, height, levels, bits;
  };
  const Case cases[] = {{64, 32, 3, 4}, {32, 64, 0, 2}, {128, 64, 5, 6}, {16, 16, 2, 8},
                        {64, 64, 4, 1}};
  for (const Case& c : cases) {
    std::vector<double> src = decodedLikePlane(c.width, c.height, c.levels, c.bits, c.levels + 1);
    std::vector<double> refSrc = src, out(src.size(), -7), refOut(src.size(), -7);
    inverseWavelet(src.data(), out.data(), c.width, c.height, c.width, c.height, c.levels);
    referenceInverse(refSrc.data(), refOut.data(), c.width, c.height, c.width, c.height, c.levels);
    ASSERT_EQ(0, std::memcmp(out.data(), refOut.data(), out.size() * sizeof(double)))
        << c.width << "x" << c.height << " L" << c.levels;
    // The smoothing really happened somewhere: the reconstruction is not the plain Haar inverse.
    int smoothed = 0;
    for (size_t i = 0; i < out.size(); ++i) smoothed += std::fabs(out[i] - std::round(out[i])) > 1e-6;
    EXPECT_GT(smoothed, 0);
  }
  // A block inside a wider plane, reconstructed in place: the rest of the plane stays as it was.
  std::vector<double> block = decodedLikePlane(32, 16, 2, 3, 9);
  std::vector<double> plane(48 * 20, 5.5);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) plane[y * 48 + x] = block[y * 32 + x];
  std::vector<double> refPlane = plane;
  inverseWavelet(plane.data(), plane.data(), 32, 16, 48, 20, 2);
  referenceInverse(refPlane.data(), refPlane.data(), 32, 16, 48, 20, 2);
  EXPECT_EQ(0, std::memcmp(plane.data(), refPlane.data(), plane.size() * sizeof(double)));
}

TEST(HwlInverse, UndoesTheForwardTransformWhenDetailsAreNonzero) {
  const int width = 32, height = 16, levels = 3;
  std::vector<double> original(width * height), plane;
  uint32_t state = 1;
  for (double& v : original) {
    state = state * 1664525u + 1013904223u;
    v = (state >> 8) / 65536.0;  // irregular values: no detail is exactly 0
  }
  plane = original;
  forwardWavelet(plane.data(), plane.data(), width, height, width, height, levels);
  inverseWavelet(plane.data(), plane.data(), width, height, width, height, levels);
  for (size_t i = 0; i < plane.size(); ++i) EXPECT_NEAR(plane[i], original[i], 1e-9) << i;
}

TEST(HwlQuantise, BandScalesAndRounding) {
  // 4x4 with one level: the top-left 2x2 is the low-pass band, the rest is level 0's detail.
  std::vector<double> plane(16, 0.0);
  plane[0 * 4 + 2] = -3.5;
  plane[3 * 4 + 3] = 7.0;
  plane[1 * 4 + 1] = 2.0;  // low-pass band
  plane[0] = -1.0;
  std::vector<int32_t> q(16, 99);
  ScaleTable table{};
  quantisePlane(plane.data(), q.data(), 4, 4, 0, 4, table);
  EXPECT_EQ(table[0], static_cast<double>(15.0L / 7.0L));
  EXPECT_EQ(q[3 * 4 + 3], 15);
  // -3.5 times the stored 15/7 is just above -7.5 in extended precision: -7, not -8.
  EXPECT_EQ(q[0 * 4 + 2], -7);
  EXPECT_EQ(table[1], 7.5);
  EXPECT_EQ(q[1 * 4 + 1], 15);
  EXPECT_EQ(q[0], -8);  // -7.5: halves go to the even neighbour

  // A region of zeros gets scale 0 and decodes to zeros, not to a division by zero.
  std::vector<double> zeros(16, 0.0), back(16, 1.0);
  quantisePlane(zeros.data(), q.data(), 4, 4, 0, 4, table);
  EXPECT_EQ(table[0], 0.0);
  EXPECT_EQ(table[1], 0.0);
  dequantisePlane(q.data(), back.data(), 4, 4, 0, table);
  for (double v : back) EXPECT_EQ(v, 0.0);
}

TEST(HwlQuantise, QuantisedPlanesFitTheirBits) {
  for (int bits = 1; bits <= 8; ++bits) {
    std::vector<double> plane = decodedLikePlane(32, 32, 2, 8, bits);
    std::vector<int32_t> q(plane.size());
    ScaleTable table{};
    quantisePlane(plane.data(), q.data(), 32, 32, 2, bits, table);
    for (int32_t v : q) ASSERT_LE(std::abs(v), (1 << bits) - 1) << bits;
  }
}

TEST(HwlNumbers, RoundingAndSaturation) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, int> bytes[] = {{-0.3, 0},   {0.5, 0},     {1.5, 2},   {2.5, 2},
                                          {254.5, 254}, {254.6, 255}, {300, 255}, {nan, 0},
                                          {inf, 255},   {-inf, 0},    {127.49, 127}};
  for (auto [in, out] : bytes) EXPECT_EQ(realToByte(in), out) << in;
  const std::pair<long double, int32_t> ints[] = {
      {-7.5L, -8},       {2.5L, 2},          {-3.4999L, -3}, {Ext(nan), 0},
      {1e10L, INT32_MAX}, {-1e10L, INT32_MIN}, {Ext(inf), INT32_MAX}};
  for (auto [in, out] : ints) EXPECT_EQ(roundToInt32(in), out) << static_cast<double>(in);
}

TEST(HwlColour, GreyStaysGrey) {
  // Y = grey and U = V = 0 decode to grey bytes for every grey level...
  std::vector<double> y(256), u(256, 0.0), v(256, 0.0);
  for (int g = 0; g < 256; ++g) y[g] = g;
  std::vector<uint8_t> bgra(256 * 4);
  yuvToBgra(y.data(), u.data(), v.data(), 256, 1, bgra.data());
  for (int g = 0; g < 256; ++g)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(bgra[4 * g + c], g) << g;

  // ...and a grey colour picture has U = V = 0 and decodes grey, through the whole transform.
  const int width = 32, height = 16, levels = 2, total = width * height;
  const std::vector<uint8_t> px = makeTestPicture(width, height, 1, 3);
  std::vector<double> r(px.begin(), px.end()), g = r, b = r, py(total), pu(total), pv(total);
  forwardWaveletColour(r.data(), g.data(), b.data(), py.data(), pu.data(), pv.data(), width, height,
                       width, height, levels);
  for (int i = 0; i < total; ++i) ASSERT_TRUE(pu[i] == 0 && pv[i] == 0) << i;
  std::vector<double> outR(total), outG(total), outB(total);
  inverseWaveletColour(py.data(), pu.data(), pv.data(), outR.data(), outG.data(), outB.data(),
                       width, height, width, height, levels);
  std::vector<uint8_t> pixels(total * 4);
  planesToBgra(outR.data(), outG.data(), outB.data(), width, height, pixels.data());
  // (Flat areas are smoothed, so the bytes need not be the original ones; they stay grey.)
  for (int i = 0; i < total; ++i) {
    ASSERT_EQ(pixels[4 * i], pixels[4 * i + 1]) << i;
    ASSERT_EQ(pixels[4 * i], pixels[4 * i + 2]) << i;
    ASSERT_NEAR(pixels[4 * i], px[i], 80) << i;
  }
}

TEST(HwlColour, FusedConversionMatchesPlanesThenBytes) {
  // The decoder converts straight from Y, U, V to bytes; it must give the bytes of the R, G, B
  // planes converted one by one.
  const int width = 64, height = 32, levels = 2, total = width * height;
  std::vector<double> y(total), u(total), v(total), r(total), g(total), b(total);
  uint32_t state = 5;
  for (int i = 0; i < total; ++i) {
    state = state * 1664525u + 1013904223u;
    y[i] = (state >> 8) / 20000.0 - 100;  // beyond both byte limits now and then
    u[i] = ((state >> 4) & 0xFFF) / 10.0 - 200;
    v[i] = ((state >> 16) & 0xFFF) / 8.0 - 250;
    if (state % 3 == 0) u[i] = v[i] = 0;
  }
  std::vector<double> y2 = y, u2 = u, v2 = v;
  std::vector<uint8_t> fused(total * 4), plain(total * 4);
  inverseWaveletColour(y.data(), u.data(), v.data(), r.data(), g.data(), b.data(), width, height,
                       width, height, levels);
  planesToBgra(r.data(), g.data(), b.data(), width, height, plain.data());
  for (std::vector<double>* p : {&y2, &u2, &v2})
    inverseWavelet(p->data(), p->data(), width, height, width, height, levels);
  yuvToBgra(y2.data(), u2.data(), v2.data(), width, height, fused.data());
  EXPECT_EQ(fused, plain);
}

}  // namespace
