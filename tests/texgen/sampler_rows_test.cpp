// The row kernels of the sampler against the scalar sampler and sampleLayer, bit for bit, each
// kernel as its own test (skipped where the processor cannot run it): all grid fractions, a
// spread of floats, random and extreme coordinates, run lengths that leave a tail for the scalar
// code, and blends whose sum gives another byte when its terms are added in another order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "fixtures.h"
#include "layers.h"
#include "pixel.h"
#include "sampler_rows.h"

// The kernel's name in the test names ctest lists.
void PrintTo(RowKernel k, std::ostream* out) { *out << (k == RowKernel::plain ? "plain" : "avx2"); }

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

const char* name(RowKernel k) { return k == RowKernel::plain ? "plain" : "avx2"; }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Coordinates whose weights take every path: each multiple of 2^-16 in [0, 1) with both signs
// and shifted by whole pixels (fractions of coordinates from 128 up are all such multiples),
// every 509th float of [0, 1), random ones near and far, and values that are not finite.
std::vector<float> testCoordinates() {
  std::vector<float> v;
  for (int i = 0; i < 65536; ++i) {
    const float f = std::ldexp(static_cast<float>(i), -16);
    v.insert(v.end(), {f, -f, 200.0f + f, -1000.0f - f});
  }
  for (uint32_t bits = 0; bits < 0x3F800000u; bits += 509) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    v.insert(v.end(), {f, -f, f + 3.0f});
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> near(-70.0f, 70.0f), far(-3e9f, 3e9f);
  for (int i = 0; i < 50000; ++i) v.push_back(near(rng));
  for (int i = 0; i < 2000; ++i) v.push_back(far(rng));
  for (float odd : {0.0f, -0.0f, 0.5f, -0.5f, 1e-30f, 1e-45f, 2147483520.0f, 2147483648.0f, -2147483648.0f,
                    -2147483904.0f, 3e38f, -3e38f, kInf, -kInf, kNaN})
    for (int i = 0; i < 5; ++i) v.push_back(odd);  // in every lane position
  v.push_back(0.25f);  // an odd count: a tail for the scalar code
  return v;
}

class RowKernels : public ::testing::TestWithParam<RowKernel> {
 protected:
  void SetUp() override {
    if (!rowKernelAvailable(GetParam())) GTEST_SKIP() << "this processor cannot run the " << name(GetParam()) << " kernel";
    ASSERT_TRUE(initLayers(64, 32));
  }
  void TearDown() override { freeLayers(); }
};

TEST_P(RowKernels, AxesEqualTheScalarSampler) {
  const std::vector<float> v = testCoordinates();
  const int n = static_cast<int>(v.size());
  const FastSampler scalar(1);
  const RowSampler sampler(1, GetParam());
  std::vector<int32_t> i(v.size());
  std::vector<float> w(v.size());
  sampler.axes(v.data(), n, i.data(), w.data());
  for (int k = 0; k < n; ++k) {
    const FastSampler::Axis want = scalar.axis(v[k]);
    ASSERT_EQ(i[k], want.i) << v[k];
    ASSERT_TRUE(sameBits(w[k], want.w)) << v[k] << ": " << w[k] << " != " << want.w;
  }
}

TEST_P(RowKernels, SamplesEqualSampleLayer) {
  // Layers of several shapes, the smallest included, so that masks and row lengths differ.
  struct Shape {
    int w, h;
  };
  for (Shape shape : {Shape{64, 32}, Shape{2, 8}, Shape{256, 4}}) {
    ASSERT_TRUE(initLayers(shape.w, shape.h));
    fillRandom(1, 11);
    // Every fifth coordinate of the set (the weights were checked on all of them above).
    std::vector<float> u;
    const std::vector<float> all = testCoordinates();
    for (size_t k = 0; k < all.size(); k += 5) u.push_back(all[k]);
    u.insert(u.end(), all.end() - 80, all.end());
    std::vector<float> v = u;
    std::mt19937 rng(3);
    std::shuffle(v.begin(), v.end(), rng);
    const int n = static_cast<int>(u.size());
    const RowSampler sampler(1, GetParam());
    Bytes got(3 * u.size());
    sampler.sample(u.data(), v.data(), n, got.data());
    for (int k = 0; k < n; ++k) {
      uint8_t want[3];
      sampleLayer(1, u[k], v[k], want);
      ASSERT_EQ(std::memcmp(&got[3 * k], want, 3), 0) << shape.w << "x" << shape.h << " at " << u[k] << ", " << v[k];
    }
  }
}

TEST_P(RowKernels, BlendsAddTheirFourTermsInTheScalarOrder) {
  // Weights whose sum lands within an ulp under a whole number, found by search: the blend's
  // ((c00 w00 + c10 w10) + c01 w01) + c11 w11 truncates to the byte below, and each of the other
  // orders of adding the four terms comes out on the whole number for at least one case.
  struct Case {
    uint8_t colour;  // of all four pixels, every channel
    float wx, wy;
    uint8_t byte;
  };
  const Case cases[] = {
      {250, 0x1.ffffap-37f, 0x1.fffffep-13f, 249}, {15, 0x1.6418cep-4f, 0x1p-27f, 14},
      {28, 0x1.ff9ecep-4f, 0x1p-27f, 27},          {80, 0x1p-27f, 0x1.000eb8p-6f, 79},
      {139, 0x1p-26f, 0x1.fb224cp-4f, 139},
  };
  constexpr int kCases = static_cast<int>(std::size(cases));
  // Case k takes the pixels from (2k, 0) to (2k + 1, 1); the table runs four times over, one
  // case further each time, so that every case meets every lane of the vector.
  std::vector<int32_t> ix, iy;
  std::vector<float> wx, wy;
  for (int k = 0; k < kCases; ++k)
    for (int x = 2 * k; x < 2 * k + 2; ++x)
      for (int y = 0; y < 2; ++y) std::memset(layers[1] + (y * layerWidth + x) * 3, cases[k].colour, 3);
  for (int round = 0; round < 4; ++round)
    for (int k = 0; k < kCases; ++k) {
      ix.push_back(2 * k);
      iy.push_back(0);
      wx.push_back(cases[k].wx);
      wy.push_back(cases[k].wy);
    }
  const int n = static_cast<int>(ix.size());
  Bytes got(3 * ix.size());
  const RowSampler sampler(1, GetParam());
  sampler.blend(ix.data(), wx.data(), iy.data(), wy.data(), n, got.data());
  for (int k = 0; k < n; ++k)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(got[3 * k + c], cases[k % kCases].byte) << "case " << k % kCases << " at " << k << ", channel " << c;
}

TEST_P(RowKernels, CoordinateRowsEqualThePlainLoops) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> wide(-1e4, 1e4);
  const double odd[] = {0.0, -0.0, 1e300, -1e300, 1e-320, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()};
  const int n = 203;
  std::vector<double> a(n), b(n), c(n);
  for (int k = 0; k < n; ++k) {
    a[k] = k % 17 == 0 ? odd[k % 7] : wide(rng);
    b[k] = k % 13 == 0 ? odd[k % 7] : wide(rng);
    c[k] = wide(rng) * 1e-4;
  }
  auto expectRow = [&](const std::vector<float>& got, auto want, const char* what) {
    for (int k = 0; k < n; ++k) ASSERT_TRUE(sameBits(got[k], static_cast<float>(want(k)))) << what << " " << k;
  };
  struct Case {
    double m;
    int dy;
  };
  const RowKernel kernel = GetParam();
  for (Case cs : {Case{0.0, 0}, Case{1.0, -7}, Case{-3.5, 40}, Case{1e30, -128}}) {
    const double m = cs.m;
    const int dy = cs.dy;
    std::vector<float> u(n), v(n);
    floatsOfSum(kernel, a.data(), m, n, u.data());
    expectRow(u, [&](int k) { return a[k] + m; }, "sum");
    floatsOfSums(kernel, a.data(), b.data(), n, u.data());
    expectRow(u, [&](int k) { return a[k] + b[k]; }, "sums");
    floatsOfProductSum(kernel, a.data(), m, 256.0, n, u.data());
    expectRow(u, [&](int k) { return a[k] * m + 256.0; }, "product sum");
    rotatedRow(kernel, b.data(), c.data(), -100, dy, 256, 128, n, u.data(), v.data());
    expectRow(u, [&](int k) { return (-100 + k) * b[k] - dy * c[k] + 256; }, "rotation u");
    expectRow(v, [&](int k) { return (-100 + k) * c[k] + dy * b[k] + 128; }, "rotation v");
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, RowKernels, ::testing::Values(RowKernel::plain, RowKernel::avx2),
                         [](const ::testing::TestParamInfo<RowKernel>& info) { return std::string(name(info.param)); });

}  // namespace
