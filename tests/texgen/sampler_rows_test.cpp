// The row kernels of the sampler against the scalar sampler and sampleLayer, bit for bit, for
// every kernel this processor can run: all grid fractions, a spread of floats, random and
// extreme coordinates, and run lengths that leave a tail for the scalar code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fixtures.h"
#include "layers.h"
#include "pixel.h"
#include "sampler_rows.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::vector<RowKernel> kernels() {
  std::vector<RowKernel> out;
  for (RowKernel k : {RowKernel::plain, RowKernel::avx2})
    if (rowKernelAvailable(k)) out.push_back(k);
  return out;
}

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

class RowKernels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(64, 32)); }
  void TearDown() override { freeLayers(); }
};

TEST_F(RowKernels, AxesEqualTheScalarSampler) {
  const std::vector<float> v = testCoordinates();
  const int n = static_cast<int>(v.size());
  const FastSampler scalar(1);
  for (RowKernel kernel : kernels()) {
    const RowSampler sampler(1, kernel);
    std::vector<int32_t> i(v.size());
    std::vector<float> w(v.size());
    sampler.axes(v.data(), n, i.data(), w.data());
    for (int k = 0; k < n; ++k) {
      const FastSampler::Axis want = scalar.axis(v[k]);
      ASSERT_EQ(i[k], want.i) << name(kernel) << " " << v[k];
      ASSERT_TRUE(sameBits(w[k], want.w)) << name(kernel) << " " << v[k] << ": " << w[k] << " != " << want.w;
    }
  }
}

TEST_F(RowKernels, SamplesEqualSampleLayer) {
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
    for (RowKernel kernel : kernels()) {
      const RowSampler sampler(1, kernel);
      Bytes got(3 * u.size());
      sampler.sample(u.data(), v.data(), n, got.data());
      for (int k = 0; k < n; ++k) {
        uint8_t want[3];
        sampleLayer(1, u[k], v[k], want);
        ASSERT_EQ(std::memcmp(&got[3 * k], want, 3), 0)
            << name(kernel) << " " << shape.w << "x" << shape.h << " at " << u[k] << ", " << v[k];
      }
    }
  }
}

TEST_F(RowKernels, CoordinateRowsEqualThePlainLoops) {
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
  auto expectRow = [&](const std::vector<float>& got, auto want, const char* what, RowKernel kernel) {
    for (int k = 0; k < n; ++k)
      ASSERT_TRUE(sameBits(got[k], static_cast<float>(want(k)))) << what << " " << name(kernel) << " " << k;
  };
  struct Case {
    double m;
    int dy;
  };
  for (RowKernel kernel : kernels())
    for (Case cs : {Case{0.0, 0}, Case{1.0, -7}, Case{-3.5, 40}, Case{1e30, -128}}) {
      const double m = cs.m;
      const int dy = cs.dy;
      std::vector<float> u(n), v(n);
      floatsOfSum(kernel, a.data(), m, n, u.data());
      expectRow(u, [&](int k) { return a[k] + m; }, "sum", kernel);
      floatsOfSums(kernel, a.data(), b.data(), n, u.data());
      expectRow(u, [&](int k) { return a[k] + b[k]; }, "sums", kernel);
      floatsOfProductSum(kernel, a.data(), m, 256.0, n, u.data());
      expectRow(u, [&](int k) { return a[k] * m + 256.0; }, "product sum", kernel);
      rotatedRow(kernel, b.data(), c.data(), -100, dy, 256, 128, n, u.data(), v.data());
      expectRow(u, [&](int k) { return (-100 + k) * b[k] - dy * c[k] + 256; }, "rotation u", kernel);
      expectRow(v, [&](int k) { return (-100 + k) * c[k] + dy * b[k] + 128; }, "rotation v", kernel);
    }
}

}  // namespace
