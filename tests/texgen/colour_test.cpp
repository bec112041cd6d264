// The colour operations against per-pixel implementations of their definitions, and the fixed
// results (histogram curves, rotations, tone curves) that pin the definitions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "colour.h"
#include "colour_hsv.h"
#include "layers.h"
#include "fixtures.h"
#include "pixel.h"

namespace {


void fillPixels(int layer, uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < layerWidth * layerHeight; ++i) {
    layers[layer][3 * i] = r;
    layers[layer][3 * i + 1] = g;
    layers[layer][3 * i + 2] = b;
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- references -----------------------------------------------------------------------------

Bytes perChannel(const Bytes& s, const std::function<int(int c, int v)>& f) {
  Bytes out(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<uint8_t>(f(static_cast<int>(i % 3), s[i]));
  return out;
}

Bytes refHsv(const Bytes& s, bool scale, float hue, float sat, float val) {
  Bytes out(s.size());
  for (size_t i = 0; i < s.size(); i += 3) {
    Hsv c = rgbToHsv(s[i], s[i + 1], s[i + 2]);
    float h = scale ? static_cast<float>(static_cast<double>(c.h) * hue) : static_cast<float>(static_cast<double>(c.h) + hue);
    float sv = scale ? static_cast<float>(static_cast<double>(c.s) * sat) : static_cast<float>(static_cast<double>(c.s) + sat);
    float v = scale ? static_cast<float>(static_cast<double>(c.v) * val) : static_cast<float>(static_cast<double>(c.v) + val);
    if (sv > 1) sv = 1; else if (sv < 0) sv = 0;
    if (v > 255) v = 255; else if (v < 0) v = 0;
    const Rgb rgb = hsvToRgb(h, sv, v);
    out[i] = static_cast<uint8_t>(truncToInt(rgb.r));
    out[i + 1] = static_cast<uint8_t>(truncToInt(rgb.g));
    out[i + 2] = static_cast<uint8_t>(truncToInt(rgb.b));
  }
  return out;
}

// Histogram curve with acc starting at lo (0 for equalisation) and k = (hi - lo) / (W * H).
Bytes refHistogram(const Bytes& s, bool stretch) {
  Bytes out(s.size());
  for (int c = 0; c < 3; ++c) {
    double hist[256] = {};
    for (size_t i = c; i < s.size(); i += 3) ++hist[s[i]];
    int lo = 0, hi = 255;
    if (stretch) {
      while (lo < 255 && hist[lo] == 0) ++lo;
      while (hi > 0 && hist[hi] == 0) --hi;
    }
    const float k = static_cast<float>((hi - lo) / (static_cast<double>(layerWidth) * layerHeight));
    float acc = static_cast<float>(lo);
    int lut[256];
    for (int i = 0; i < 256; ++i) {
      acc = static_cast<float>(acc + hist[i] * k);
      lut[i] = static_cast<int>(std::nearbyint(acc));  // the default rounding mode: halves to even
    }
    for (size_t i = c; i < s.size(); i += 3) out[i] = static_cast<uint8_t>(lut[s[i]]);
  }
  return out;
}

class Colour : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(32, 16)); }
  void TearDown() override { freeLayers(); }

  template <class Op>
  void expectBoth(const Bytes& want, Op op, const std::string& what) {
    const Bytes src = snapshot(1);
    op(1, 2);
    EXPECT_EQ(snapshot(2), want) << what;
    op(1, 1);
    EXPECT_EQ(snapshot(1), want) << what << " in place";
    restore(1, src);
  }
};

TEST_F(Colour, ChannelOperationsMatchTheirDefinitions) {
  fillRandom(1, 21);
  const Bytes s = snapshot(1);
  expectBoth(perChannel(s, [](int, int v) { return 255 - v; }), invertLayer, "invert");
  const float factors[][3] = {{1.0f, 0.5f, 2.0f}, {-1.0f, 0.0f, 1e30f}, {kNaN, kInf, -kInf}, {0.37f, 3.3f, 1.0f / 3}};
  for (const auto& f : factors) {
    expectBoth(perChannel(s, [&](int c, int v) { return clampByte(static_cast<float>(v * static_cast<double>(f[c]))); }),
               [&](int a, int b) { scaleLayerRGB(a, b, f[0], f[1], f[2]); }, "scale");
    expectBoth(perChannel(s,
                          [&](int c, int v) {
                            const float fpi = static_cast<float>(static_cast<double>(f[c]) * kPi);
                            return truncToInt((std::sin(v * static_cast<double>(fpi)) + 1.0) * 127.5);
                          }),
               [&](int a, int b) { sineLayerRGB(a, b, f[0], f[1], f[2]); }, "sine");
  }
  const int offsets[][3] = {{10, -20, 300}, {-300, 0, 255}, {INT_MAX, INT_MIN, -1}};
  for (const auto& o : offsets)
    expectBoth(perChannel(s, [&](int c, int v) { return std::max<int64_t>(0, std::min<int64_t>(255, int64_t{v} + o[c])); }),
               [&](int a, int b) { adjustLayerRGB(a, b, o[0], o[1], o[2]); }, "adjust");
  for (int bits : {0, 1, 3, 4, 7, 8}) {
    expectBoth(perChannel(s, [&](int, int v) { return ((v << bits) | (v >> (8 - bits))) & 255; }),
               [&](int a, int b) { woodLayer(a, b, bits); }, "wood " + std::to_string(bits));
  }
}

TEST_F(Colour, WoodShiftCountsOutsideTheByte) {
  // 32-bit shifts with counts modulo 32: 12 shifts left by 12 and right by 28 (8 - 12 = -4), so
  // nothing is left in the low byte; -24 shifts left by 8 and right by 0, a copy.
  fillPixels(1, 0x12, 0xF0, 0x01);
  struct Case {
    int bits;
    uint8_t r, g, b;
  };
  for (Case c : {Case{4, 0x21, 0x0F, 0x10}, Case{12, 0, 0, 0}, Case{-1, 0, 0, 0}, Case{-24, 0x12, 0xF0, 0x01},
                 Case{INT_MIN, 0x12, 0xF0, 0x01}}) {
    woodLayer(1, 2, c.bits);
    EXPECT_EQ(pixelAt(2, 3, 3)[0], c.r) << c.bits;
    EXPECT_EQ(pixelAt(2, 3, 3)[1], c.g) << c.bits;
    EXPECT_EQ(pixelAt(2, 3, 3)[2], c.b) << c.bits;
  }
}

TEST_F(Colour, HsvOperationsMatchTheirDefinitions) {
  fillRandom(1, 22);
  // Grey pixels take the h = -1 path; the second half repeats a few colours, as generated
  // pictures do.
  for (int i = 0; i < 40; ++i) std::memset(layers[1] + 3 * (i * 7), i * 6, 3);
  const int half = layerWidth * layerHeight / 2;
  for (int i = half; i < 2 * half; ++i) std::memcpy(layers[1] + 3 * i, layers[1] + 3 * (i % 37), 3);
  const Bytes s = snapshot(1);
  const float params[][3] = {{1.0f, 1.0f, 1.0f}, {1.5f, 0.5f, 1.2f}, {-2.0f, 3.0f, -1.0f},
                             {1e9f, 1.0f, 1.0f}, {kNaN, kNaN, kNaN}, {kInf, -kInf, kInf}};
  for (const auto& p : params) {
    expectBoth(refHsv(s, true, p[0], p[1], p[2]), [&](int a, int b) { scaleLayerHSV(a, b, p[0], p[1], p[2]); }, "scaleHSV");
    expectBoth(refHsv(s, false, p[0] * 40, p[1] / 4, p[2] * 30),
               [&](int a, int b) { adjustLayerHSV(a, b, p[0] * 40, p[1] / 4, p[2] * 30); }, "adjustHSV");
  }
  // Saturation 0 makes each pixel grey at its largest channel.
  scaleLayerHSV(1, 2, 1.0f, 0.0f, 1.0f);
  for (size_t i = 0; i < s.size(); i += 3) {
    const uint8_t m = std::max(s[i], std::max(s[i + 1], s[i + 2]));
    ASSERT_EQ(layers[2][i], m);
    ASSERT_EQ(layers[2][i + 1], m);
    ASSERT_EQ(layers[2][i + 2], m);
  }
}

TEST_F(Colour, HsvOperationsMatchTheirDefinitionsForRandomParameters) {
  // Hues a few turns either way, saturation and value steps that reach and pass the clamps,
  // and now and then a value that is not finite.
  ASSERT_TRUE(initLayers(64, 64));
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), hueAdd(-1500.0f, 1500.0f), scale(-4.0f, 4.0f),
      satAdd(-1.5f, 1.5f), valueAdd(-300.0f, 300.0f);
  const float oddValues[] = {0.0f, -0.0f, 1.0f, 360.0f, -360.0f, 1e-30f, 1e30f, kInf, -kInf, kNaN};
  auto pick = [&](std::uniform_real_distribution<float>& d) {
    return unit(rng) < 0.1f ? oddValues[rng() % std::size(oddValues)] : d(rng);
  };
  struct Op {
    bool scale;
    void (*run)(int, int, float, float, float);
  };
  const Op ops[] = {{true, scaleLayerHSV}, {false, adjustLayerHSV}};
  for (int round = 0; round < 60; ++round) {
    fillRandom(1, 100 + round);
    const Bytes s = snapshot(1);
    for (const Op& op : ops) {
      const float h = op.scale ? pick(scale) : pick(hueAdd), sat = op.scale ? pick(scale) : pick(satAdd),
                  v = op.scale ? pick(scale) : pick(valueAdd);
      op.run(1, 2, h, sat, v);
      ASSERT_EQ(snapshot(2), refHsv(s, op.scale, h, sat, v)) << op.scale << " " << h << " " << sat << " " << v;
    }
  }
}

TEST(HsvKernels, EveryColourGivesThePlainBytes) {
  // All 2^24 colours through each kernel, against the plain code (which the tests above hold
  // to the definitions): ordinary steps, hues that need more than one turn or none at all, a
  // hue that lands just under 360 after the step, and values that are not finite.
  if (!rowKernelAvailable(RowKernel::avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  // The first two cases take every colour, the others every ninth block of 2^16 of them.
  struct Case {
    HsvStep step;
    float hue, saturation, value;
  };
  const Case cases[] = {{HsvStep::scale, 1.5f, 0.8f, 1.1f},        {HsvStep::adjust, 359.99997f, 0.5f, 0.0f},
                        {HsvStep::scale, -2.5f, 3.0f, -1.0f},      {HsvStep::scale, 1e9f, 1.0f, 1.0f},
                        {HsvStep::adjust, 30.0f, 0.1f, -10.0f},    {HsvStep::adjust, -725.0f, -0.2f, 300.0f},
                        {HsvStep::adjust, kNaN, 1.0f, kInf}};
  constexpr size_t kChunk = 1 << 16;
  std::vector<uint8_t> in(3 * kChunk), plain(3 * kChunk), wide(3 * kChunk);
  for (const Case& c : cases)
    for (uint32_t first = 0; first < (1u << 24); first += (&c < cases + 2 ? 1 : 9) * kChunk) {
      for (size_t i = 0; i < kChunk; ++i) {
        const uint32_t colour = first + static_cast<uint32_t>(i);
        in[3 * i] = static_cast<uint8_t>(colour >> 16);
        in[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
        in[3 * i + 2] = static_cast<uint8_t>(colour);
      }
      hsvPixels(RowKernel::plain, c.step, c.hue, c.saturation, c.value, in.data(), plain.data(), kChunk);
      // An odd count leaves a tail to the scalar code.
      hsvPixels(RowKernel::avx2, c.step, c.hue, c.saturation, c.value, in.data(), wide.data(), kChunk - 1);
      hsvPixels(RowKernel::avx2, c.step, c.hue, c.saturation, c.value, &in[3 * (kChunk - 1)], &wide[3 * (kChunk - 1)], 1);
      if (plain != wide) {
        size_t i = 0;
        while (std::memcmp(&plain[3 * i], &wide[3 * i], 3) == 0) ++i;
        FAIL() << "colour " << std::hex << first + i << std::dec << " step " << static_cast<int>(c.step) << " "
               << c.hue << " " << c.saturation << " " << c.value << ": " << int(wide[3 * i]) << " " << int(wide[3 * i + 1])
               << " " << int(wide[3 * i + 2]) << " instead of " << int(plain[3 * i]) << " " << int(plain[3 * i + 1]) << " "
               << int(plain[3 * i + 2]);
      }
    }
}

TEST_F(Colour, HistogramOperations) {
  for (uint32_t seed : {23u, 24u}) {
    fillRandom(1, seed);
    // Leave some values unused and narrow the green range so that stretch has a lo and hi.
    for (int i = 0; i < layerWidth * layerHeight; ++i) layers[1][3 * i + 1] = static_cast<uint8_t>(40 + layers[1][3 * i + 1] / 3);
    const Bytes s = snapshot(1);
    expectBoth(refHistogram(s, false), equalizeRGB, "equalize");
    expectBoth(refHistogram(s, true), stretchRGB, "stretch");
  }
  // One uniform colour: equalisation gives 255, stretching keeps it.
  fillPixels(1, 10, 200, 0);
  equalizeRGB(1, 2);
  stretchRGB(1, 3);
  EXPECT_EQ(snapshot(2), Bytes(snapshot(1).size(), 255));
  EXPECT_EQ(snapshot(3), snapshot(1));
  // Half 0, half 255: 127.5 rounds to 128 in both.
  for (int i = 0; i < layerWidth * layerHeight; ++i) std::memset(layers[1] + 3 * i, i % 2 ? 255 : 0, 3);
  for (auto op : {equalizeRGB, stretchRGB}) {
    op(1, 2);
    EXPECT_EQ(pixelAt(2, 0, 0)[0], 128);
    EXPECT_EQ(pixelAt(2, 1, 0)[0], 255);
  }
}

TEST_F(Colour, FixedValues) {
  fillPixels(1, 0, 200, 255);
  struct Case {
    const char* name;
    std::function<void()> run;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      {"sine factors 0", [] { sineLayerRGB(1, 2, 0, 0, 0); }, 127, 127, 127},
      {"sine factor 1 at 0 and 255", [] { sineLayerRGB(1, 2, 1, 0, 1); }, 127, 127, 127},
      {"scale by 2", [] { scaleLayerRGB(1, 2, 2, 2, 2); }, 0, 255, 255},
      {"scale by -1", [] { scaleLayerRGB(1, 2, -1, -1, -1); }, 0, 0, 0},
      {"adjust by -300", [] { adjustLayerRGB(1, 2, -300, -300, -300); }, 0, 0, 0},
      {"invert", [] { invertLayer(1, 2); }, 255, 55, 0},
  };
  for (const Case& c : cases) {
    c.run();
    EXPECT_EQ(pixelAt(2, 5, 5)[0], c.r) << c.name;
    EXPECT_EQ(pixelAt(2, 5, 5)[1], c.g) << c.name;
    EXPECT_EQ(pixelAt(2, 5, 5)[2], c.b) << c.name;
  }
}

}  // namespace
