/*
 * Pins the number and colour helpers to exact results, then checks sampleLayer on a small layer
 * with known bytes. The helper tests call pure conversions and need no layers, while the sampling
 * tests get a new 8 by 4 layer set from their fixture and free it afterwards. Infinite, NaN and
 * out-of-range inputs are part of the contract, so changing how they convert fails here even if
 * ordinary values stay right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "layers.h"
#include "pixel.h"

TEST(PixelHelpers, TruncToIntTruncatesAndSaturates) {
  const struct { double in; int32_t out; } cases[] = {
      {2.9, 2},       {-2.9, -2},        {3.99, 3},
      {-0.5, 0},      {1e10, INT32_MAX}, {-1e10, INT32_MIN},
      {std::numeric_limits<double>::infinity(), INT32_MAX},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(truncToInt(c.in), c.out) << c.in;
}

TEST(PixelHelpers, ClampByte) {
  // Fractions are cut, not rounded: 254.99 gives 254, and only 255 or more reaches the top byte.
  // NaN must give 0.
  const struct { float in; int out; } cases[] = {
      {-5.0f, 0}, {0.0f, 0}, {0.99f, 0}, {127.9f, 127}, {254.99f, 254}, {255.0f, 255},
      {1e30f, 255}, {std::nanf(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(clampByte(c.in), c.out) << c.in;
}

TEST(PixelHelpers, IntSqrtFollowsItsIteration) {
  // The result may be one too high just below a square: 8 gives 3 and 48 gives 7, where the true
  // integer roots are 2 and 6. The largest input is a pinned exception that gives 0.
  const struct { uint32_t n, root; } cases[] = {
      {0, 0}, {1, 1}, {4, 2}, {8, 3}, {48, 7}, {32768, 181}, {0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(intSqrt(c.n), c.root) << c.n;
  // Everywhere else it is the integer root or one above it.
  for (uint32_t n = 1; n < 200000; n += 7) {
    const uint32_t r = intSqrt(n), exact = static_cast<uint32_t>(std::sqrt(static_cast<double>(n)));
    EXPECT_TRUE(r == exact || r == exact + 1) << n;
  }
}

TEST(PixelHelpers, FastSqrtBitTrick) {
  // Even powers of two come out exact, but 2 gives 1.5 instead of about 1.414, so callers get an
  // approximation.
  EXPECT_EQ(fastSqrt(1.0f), 1.0f);
  EXPECT_EQ(fastSqrt(4.0f), 2.0f);
  EXPECT_EQ(fastSqrt(2.0f), 1.5f);
  EXPECT_EQ(fastSqrt(0.25f), 0.5f);
  EXPECT_TRUE(std::isnan(fastSqrt(-3.0f)));  // outside the domain, but defined
}

TEST(PixelHelpers, RgbToHsv) {
  // Hue is in degrees, saturation runs from 0 to 1 and value stays on the 0 to 255 scale. Greys,
  // black included, have no hue and report -1.
  const struct { float r, g, b, h, s, v; } cases[] = {
      {255, 0, 0, 0, 1, 255},   {0, 255, 0, 120, 1, 255},    {0, 0, 255, 240, 1, 255},
      {255, 0, 255, 300, 1, 255}, {128, 128, 128, -1, 0, 128}, {0, 0, 0, -1, 0, 0},
  };
  for (const auto& c : cases) {
    const Hsv hsv = rgbToHsv(c.r, c.g, c.b);
    EXPECT_EQ(hsv.h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(hsv.s, c.s);
    EXPECT_EQ(hsv.v, c.v);
  }
}

TEST(PixelHelpers, ByteRgbToHsvEqualsRgbToHsvForEveryColour) {
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; ++b) {
        const Hsv fast = byteRgbToHsv(r, g, b), exact = rgbToHsv(r, g, b);
        // Comparing bytes is stricter than ==, since 0.0 and -0.0 would count as different.
        ASSERT_EQ(std::memcmp(&fast, &exact, sizeof fast), 0) << r << "," << g << "," << b;
      }
}

TEST(PixelHelpers, HsvToRgb) {
  const Rgb a = hsvToRgb(-120, 1, 255), b = hsvToRgb(240, 1, 255);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  // Truncation lets a channel carry a small fraction and still pass as the right byte.
  EXPECT_EQ(truncToInt(b.r), 0);
  EXPECT_EQ(truncToInt(b.g), 0);
  EXPECT_EQ(truncToInt(b.b), 255);
  const Rgb grey = hsvToRgb(77, 0, 90);
  EXPECT_EQ(grey.r, 90);
  EXPECT_EQ(grey.b, 90);
  // A hue 3 turns out is the same hue; absurd hues end (fmod) and NaN gives black.
  const Rgb wrapped = hsvToRgb(120 + 3 * 360, 1, 255), plain = hsvToRgb(120, 1, 255);
  EXPECT_EQ(std::memcmp(&wrapped, &plain, sizeof plain), 0);
  EXPECT_TRUE(std::isfinite(hsvToRgb(1e30f, 1, 255).r));
  EXPECT_TRUE(std::isfinite(hsvToRgb(-INFINITY, 1, 255).r));
  const Rgb nan = hsvToRgb(std::nanf(""), 1, 255);
  EXPECT_EQ(nan.r + nan.g + nan.b, 0.0f);
}

class SampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initLayers(8, 4));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        // Red depends on x alone, green on y alone and blue on both, so swapped axes or channels
        // show up. The largest value is 210, so no byte wraps.
        uint8_t* p = pixelAt(1, x, y);
        p[0] = static_cast<uint8_t>(x * 30);
        p[1] = static_cast<uint8_t>(y * 60);
        p[2] = static_cast<uint8_t>(x * 10 + y);
      }
  }
  void TearDown() override { freeLayers(); }
};

TEST_F(SampleTest, IntegralCoordinatesGiveThePixel) {
  uint8_t out[3];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      sampleLayer(1, static_cast<float>(x), static_cast<float>(y), out);
      EXPECT_EQ(std::memcmp(out, pixelAt(1, x, y), 3), 0) << x << "," << y;
    }
}

TEST_F(SampleTest, WrapsAndWeighsNegativeFractionsLikePositive) {
  uint8_t out[3];
  // Halfway between the last column (210) and the first (0): equal weights.
  sampleLayer(1, 7.5f, 0.0f, out);
  EXPECT_EQ(out[0], 105);
  // -0.25 truncates to column 0 and weighs column 1 like +0.25 does.
  uint8_t pos[3];
  sampleLayer(1, -0.25f, 2.0f, out);
  sampleLayer(1, 0.25f, 2.0f, pos);
  EXPECT_EQ(std::memcmp(out, pos, 3), 0);
  // Absurd coordinates stay inside the layer.
  sampleLayer(1, 3e9f, -3e9f, out);
  sampleLayer(1, std::nanf(""), INFINITY, out);
}
