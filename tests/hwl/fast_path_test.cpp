// The decoder's fused transform against the plain long-double path: every plane value bit for
// bit and every byte, on the data pictures and on random planes with extreme values and sizes.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>

#include "coding.h"

namespace {

namespace fs = std::filesystem;

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The plain path on one plane: in place, one full-size scratch plane.
std::vector<double> plainInverse(std::vector<double> plane, int width, int height, int levels) {
  std::vector<double> scratch(plane.size() + 1);
  inverseWaveletWith(plane.data(), plane.data(), width, height, width, levels, scratch.data());
  return plane;
}

std::vector<double> fastInverse(const std::vector<double>& plane, int width, int height,
                                int levels) {
  std::vector<double> scratch(inverseScratchSize(width, height), -3.25);
  std::vector<double> out(plane.size(), -9.5);
  inverseWaveletFast(plane.data(), out.data(), width, height, levels, scratch.data());
  return out;
}

// Compares planes, grey bytes and (for three planes) colour bytes of both paths.
void expectPathsAgree(const std::vector<double> planes[], int count, int width, int height,
                      int levels, const std::string& what) {
  SCOPED_TRACE(what);
  const size_t total = static_cast<size_t>(width) * height;
  std::vector<double> plain[3];
  for (int c = 0; c < count; ++c) {
    const std::vector<double> before = planes[c];
    plain[c] = plainInverse(planes[c], width, height, levels);
    ASSERT_TRUE(sameBits(fastInverse(planes[c], width, height, levels), plain[c])) << "plane " << c;
    ASSERT_TRUE(sameBits(planes[c], before)) << "the fast path wrote its input";
  }
  std::vector<double> scratch[3];
  for (auto& s : scratch) s.assign(inverseScratchSize(width, height), 0);
  if (count == 1) {
    std::vector<uint8_t> plainBytes(total), fastBytes(total, 77);
    planeToGrey(plain[0].data(), width, height, plainBytes.data());
    inverseWaveletToGrey(planes[0].data(), width, height, levels, scratch[0].data(),
                         fastBytes.data());
    EXPECT_EQ(fastBytes, plainBytes);
  } else {
    std::vector<uint8_t> plainBytes(total * 4), fastBytes(total * 4, 77);
    yuvToBgra(plain[0].data(), plain[1].data(), plain[2].data(), width, height,
              plainBytes.data());
    // The colour values before the bytes, bit for bit: a byte hides all but the rare value that
    // sits on a rounding boundary.
    std::vector<double> y = planes[0], u = planes[1], v = planes[2], rgb(total * 3);
    std::vector<double> plainRgb[3];
    for (auto& p : plainRgb) p.assign(total, 0);
    inverseWaveletColour(y.data(), u.data(), v.data(), plainRgb[0].data(), plainRgb[1].data(),
                         plainRgb[2].data(), width, height, width, height, levels);
    yuvToRgbRun(plain[0].data(), plain[1].data(), plain[2].data(), static_cast<int>(total),
                rgb.data());
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(sameBits(std::vector<double>(rgb.begin() + c * total, rgb.begin() + (c + 1) * total),
                           plainRgb[c]))
          << "RGB"[c];
    const double* const in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    double* const work[3] = {scratch[0].data(), scratch[1].data(), scratch[2].data()};
    inverseWaveletToBgra(in, width, height, levels, work, fastBytes.data());
    EXPECT_EQ(fastBytes, plainBytes);
  }
}

TEST(HwlFastPath, DataPicturesDecodeAsThePlainPath) {
  const char* dir = std::getenv("DATA_DIR");
  ASSERT_NE(dir, nullptr) << "DATA_DIR must name the built data folder";
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".hwl") continue;
    ++pictures;
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    HwlHeader h;
    std::vector<int32_t> q[3];
    ScaleTable tables[3];
    ASSERT_TRUE(readHwlStreamsMemory(bytes.data(), bytes.size(), name, h, q, tables).ok());
    const int w = h.width, ht = h.height, channels = h.depth == 24 ? 3 : 1;
    std::vector<double> planes[3];
    for (int c = 0; c < channels; ++c) {
      std::vector<double> fast(q[c].size(), -1);
      planes[c].assign(q[c].size(), -1);
      dequantisePlane(q[c].data(), planes[c].data(), w, ht, h.levels, tables[c]);
      dequantisePlaneFast(q[c].data(), fast.data(), w, ht, h.levels, tables[c]);
      ASSERT_TRUE(sameBits(fast, planes[c])) << name << " channel " << c;
    }
    expectPathsAgree(planes, channels, w, ht, h.levels, name);

    // And the whole decoder, which is what the presentation calls.
    std::vector<uint8_t> pixels, plainBytes(size_t(w) * ht * (channels == 3 ? 4 : 1));
    HwlHeader header;
    ASSERT_TRUE(decodeHwlMemory(bytes.data(), bytes.size(), name, header, pixels).ok());
    for (int c = 0; c < channels; ++c) planes[c] = plainInverse(planes[c], w, ht, h.levels);
    if (channels == 1)
      planeToGrey(planes[0].data(), w, ht, plainBytes.data());
    else
      yuvToBgra(planes[0].data(), planes[1].data(), planes[2].data(), w, ht, plainBytes.data());
    EXPECT_EQ(pixels, plainBytes) << name;
  }
  EXPECT_GE(pictures, 26);
}

// Random planes of three kinds: decoder-like (quantised steps, runs of equal values, most
// details zero, so that the flat rule decides often), wild (any magnitude, both zeros,
// subnormals, infinities, NaN) and a mix of the two.
std::vector<double> randomPlane(int width, int height, int kind, std::mt19937& rng) {
  static const double extremes[] = {DBL_MAX,  -DBL_MAX, DBL_MIN, -DBL_MIN,
                                    std::numeric_limits<double>::denorm_min(),
                                    -std::numeric_limits<double>::denorm_min(),
                                    0.0,      -0.0,     HUGE_VAL, -HUGE_VAL,
                                    std::numeric_limits<double>::quiet_NaN(), 1e300, -1e-300};
  std::uniform_int_distribution<int> pick(0, 99), small(-6, 6), extreme(0, 12);
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  std::vector<double> plane(static_cast<size_t>(width) * height);
  const double step = 0.3700000000000001;
  double run = 0;
  for (double& v : plane) {
    const int p = pick(rng);
    if (kind == 1 || (kind == 2 && p < 8)) {
      v = p < 50 ? extremes[extreme(rng)] : any(rng) * std::ldexp(1.0, small(rng) * 40);
    } else {
      if (p < 30) run = small(rng) * step;  // otherwise the value repeats
      v = p < 55 ? 0.0 : run;
    }
  }
  return plane;
}

TEST(HwlFastPath, RandomPlanesOfEverySizeAgreeBitForBit) {
  struct Size {
    int width, height, levels;
  };
  const Size sizes[] = {{1, 1, 0},   {1, 1, 3},  {1, 17, 2},  {17, 1, 2},  {2, 2, 0},
                        {3, 5, 1},   {6, 6, 1},  {7, 13, 2},  {12, 20, 2}, {30, 18, 3},
                        {64, 48, 4}, {100, 36, 2}, {256, 8, 2}, {8, 256, 6}, {2, 64, 5},
                        {96, 96, 5}};
  std::mt19937 rng(15);
  for (const Size& s : sizes)
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<double> planes[3];
      for (auto& p : planes) p = randomPlane(s.width, s.height, kind, rng);
      const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + " L" +
                               std::to_string(s.levels) + " kind " + std::to_string(kind);
      expectPathsAgree(planes, 1, s.width, s.height, s.levels, what + " grey");
      expectPathsAgree(planes, 3, s.width, s.height, s.levels, what + " colour");
    }
}

TEST(HwlFastPath, ColoursOnAHalfStepRoundAsThePlainPath) {
  // Y, U, V whose red, green or blue is exactly a half (found by search), where the value one ulp
  // to the side that a constant rounded to binary64 gives would round to the other byte; the
  // halves go to the even byte. A plane one row high comes out of the transform as it went in.
  struct Case {
    double y, u, v;
    int channel;  // 0 red, 1 green, 2 blue
    double value;
  };
  const Case cases[] = {
      {0x1.82767f7be0cf3p+5, 0x1.93cbaad13efbp+2, 0x1.cd28a898f44a4p+5, 1, 12.5},
      {0x1.c600f72a9f128p+5, 0x1.8e3281bb49e76p+5, 0x1.8e20d63d8ec8p+4, 1, 23.5},
      {0x1.7d3d1cd4878aap+6, 0x1.2a291a3ab6a58p+4, -0x1.361e078c9b3f2p+4, 1, 99.5},
      {0x1.b58c3c577525dp+6, 0x1.93c21d3c7e756p+5, -0x1.50a945286fce6p+4, 1, 102.5},
      {-0x1.1448bf060e157p+4, 0, 0x1.80402488a24d2p+5, 0, 37.5},
      {0x1.83759b058e66bp+5, 0, -0x1.0a2244757fed4p+5, 0, 10.5},
      {-0x1.72a9326539328p+5, 0x1.c04baae402014p+4, 0, 2, 10.5},
      {0x1.8ae4f3b8e32f4p+6, -0x1.747fe3968825p+4, 0, 2, 51.5},
  };
  constexpr int kCases = static_cast<int>(std::size(cases));
  // Twice over and three more, so that each case meets the four-pixel conversion and the tail.
  const int width = 2 * kCases + 3;
  std::vector<double> planes[3];
  for (auto& p : planes) p.resize(width);
  for (int x = 0; x < width; ++x) {
    const Case& c = cases[x % kCases];
    planes[0][x] = c.y;
    planes[1][x] = c.u;
    planes[2][x] = c.v;
  }
  std::vector<double> r(width), g(width), b(width);
  std::vector<double> y = planes[0], u = planes[1], v = planes[2];
  inverseWaveletColour(y.data(), u.data(), v.data(), r.data(), g.data(), b.data(), width, 1, width,
                       1, 0);
  for (int k = 0; k < kCases; ++k) {
    const double got = (cases[k].channel == 0 ? r : cases[k].channel == 1 ? g : b)[k];
    ASSERT_EQ(got, cases[k].value) << "case " << k << " is no longer on its half step";
  }
  expectPathsAgree(planes, 3, width, 1, 0, "half steps");
  std::vector<uint8_t> pixels(4 * static_cast<size_t>(width));
  std::vector<double> scratch[3];
  for (auto& s : scratch) s.assign(inverseScratchSize(width, 1), 0);
  const double* const in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  double* const work[3] = {scratch[0].data(), scratch[1].data(), scratch[2].data()};
  inverseWaveletToBgra(in, width, 1, 0, work, pixels.data());
  for (int x = 0; x < width; ++x) {
    const Case& c = cases[x % kCases];
    const int even = static_cast<int>(c.value) + (static_cast<int>(c.value) & 1);
    EXPECT_EQ(pixels[4 * x + 2 - c.channel], even) << "case " << x % kCases << " at " << x;
  }
}

TEST(HwlFastPath, DequantisationAgreesAtEveryMagnitude) {
  // Band lengths not a multiple of four leave a tail; coefficients beyond 11 bits take the x87
  // product; a zero scale gives 0.
  struct Case {
    int width, height, levels;
  };
  const Case cases[] = {{24, 40, 2}, {6, 2, 0}, {64, 32, 4}};
  const int32_t magnitudes[] = {0, 1, 255, 2047, 2048, 1 << 20, 2147481600};
  const double scales[] = {0.0, 1e-300, 3.7, 1e300, 0.1};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    std::vector<int32_t> q(static_cast<size_t>(c.width) * c.height);
    std::uniform_int_distribution<int> pick(0, 6), sign(0, 1), noise(-255, 255);
    for (int32_t& v : q) {
      const int32_t m = pick(rng) < 4 ? noise(rng) : magnitudes[pick(rng)];
      v = sign(rng) ? -m : m;
    }
    ScaleTable table{};
    for (int i = 0; i < c.levels + 2; ++i) table[i] = scales[i % 5];
    std::vector<double> plain(q.size(), -1), fast(q.size(), -1);
    dequantisePlane(q.data(), plain.data(), c.width, c.height, c.levels, table);
    dequantisePlaneFast(q.data(), fast.data(), c.width, c.height, c.levels, table);
    EXPECT_TRUE(sameBits(fast, plain)) << c.width << "x" << c.height;
  }
}

}  // namespace
