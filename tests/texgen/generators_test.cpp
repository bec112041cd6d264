#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "generators.h"
#include "layers.h"
#include "pixel.h"

namespace {

class GeneratorTest : public ::testing::Test {
 protected:
  void init(int w, int h) { ASSERT_TRUE(initLayers(w, h)); }
  void TearDown() override { freeLayers(); }
  static size_t bytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }
  static std::vector<uint8_t> copy(int layer) {
    return std::vector<uint8_t>(layers[layer], layers[layer] + bytes());
  }
  static bool allBytes(int layer, uint8_t v) {
    for (size_t i = 0; i < bytes(); ++i)
      if (layers[layer][i] != v) return false;
    return true;
  }
};

// subPlasma written exactly as its algorithm reads, cell by cell and offset by offset, without
// the shortcut for steps larger than the layer.
void referenceSubPlasma(int layer, int step, int seed, int amplitude, bool rgb) {
  std::memset(layers[layer], 0, static_cast<size_t>(layerWidth) * layerHeight * 3);
  if (seed != 0) randomSeed = static_cast<uint32_t>(seed);
  for (int y = 0; y < layerHeight; y += step)
    for (int x = 0; x < layerWidth; x += step) {
      uint8_t* p = pixelAt(layer, x, y);
      p[0] = static_cast<uint8_t>(nextRandom() & (amplitude - 1));
      p[1] = rgb ? static_cast<uint8_t>(nextRandom() & (amplitude - 1)) : p[0];
      p[2] = rgb ? static_cast<uint8_t>(nextRandom() & (amplitude - 1)) : p[0];
    }
  if (step < 2) return;
  const float inv = static_cast<float>(1.0 / step);
  for (int y = 0; y < layerHeight; y += step)
    for (int x = 0; x < layerWidth; x += step) {
      uint8_t c00[3], c10[3], c01[3], c11[3];
      std::memcpy(c00, pixelAt(layer, x, y), 3);
      std::memcpy(c10, pixelAt(layer, (x + step) & widthMask, y), 3);
      std::memcpy(c01, pixelAt(layer, x, (y + step) & heightMask), 3);
      std::memcpy(c11, pixelAt(layer, (x + step) & widthMask, (y + step) & heightMask), 3);
      for (int i = 0; i < step; ++i)
        for (int j = 0; j < step; ++j)
          cosineBlend(c00, c10, c01, c11, static_cast<float>(j * static_cast<double>(inv)),
                      static_cast<float>(i * static_cast<double>(inv)),
                      pixelAt(layer, (x + j) & widthMask, (y + i) & heightMask));
    }
}

}  // namespace

TEST_F(GeneratorTest, SubPlasmaMatchesTheLiteralAlgorithm) {
  // Steps that divide the layer, steps that do not (wrapping cells read interpolated corners),
  // and steps beyond the layer size (cells overwrite themselves).
  const struct { int w, h, step; bool rgb; } cases[] = {
      {32, 32, 8, false}, {32, 16, 8, true}, {64, 64, 48, true}, {32, 32, 3, false},
      {16, 32, 20, true}, {16, 16, 37, false}, {8, 8, 100, true}, {512, 8, 300, true}, {512, 512, 300, false},
  };
  for (const auto& c : cases) {
    init(c.w, c.h);
    randomSeed = 5;
    referenceSubPlasma(1, c.step, 1234, 256, c.rgb);
    const uint32_t seedAfter = randomSeed;
    subPlasma(2, c.step, 1234, 256, c.rgb);
    EXPECT_EQ(std::memcmp(layers[1], layers[2], bytes()), 0) << c.w << "x" << c.h << " step " << c.step;
    EXPECT_EQ(randomSeed, seedAfter);
  }
}

TEST_F(GeneratorTest, SubPlasmaStepOneIsRawDraws) {
  init(4, 4);
  for (bool rgb : {false, true}) {
    subPlasma(0, 1, 99, 256, rgb);
    randomSeed = 99;
    for (int i = 0; i < 16; ++i) {
      const uint8_t* p = layers[0] + i * 3;
      const uint8_t r = static_cast<uint8_t>(nextRandom());
      const uint8_t g = rgb ? static_cast<uint8_t>(nextRandom()) : r;
      const uint8_t b = rgb ? static_cast<uint8_t>(nextRandom()) : r;
      ASSERT_EQ(p[0], r);
      ASSERT_EQ(p[1], g);
      ASSERT_EQ(p[2], b);
    }
  }
}

TEST_F(GeneratorTest, SubPlasmaSeedRulesAndTiling) {
  init(256, 256);
  subPlasma(0, 64, 7, 256, true);
  subPlasma(1, 64, 7, 256, true);
  EXPECT_EQ(std::memcmp(layers[0], layers[1], bytes()), 0);
  subPlasma(1, 64, 0, 256, true);  // continues the sequence
  EXPECT_NE(std::memcmp(layers[0], layers[1], bytes()), 0);
  // Seamless: the last column blends towards column 0, so neighbours across the seam differ
  // as little as neighbours inside the picture.
  int worst = 0;
  for (int y = 0; y < 256; ++y)
    for (int c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(pixelAt(0, 255, y)[c] - pixelAt(0, 0, y)[c]));
  EXPECT_LE(worst, 16);
  // A step below 1 does nothing at all.
  const auto before = copy(0);
  const uint32_t seed = randomSeed;
  subPlasma(0, 0, 3, 256, true);
  subPlasma(0, -8, 3, 256, true);
  EXPECT_EQ(copy(0), before);
  EXPECT_EQ(randomSeed, seed);
}

TEST_F(GeneratorTest, PerlinNoiseOctaveLimits) {
  init(32, 32);
  colorLayer(0, 9, 9, 9);
  perlinNoise(0, 8, 77, 200, 128, 1, false);  // one octave: seeding only, black
  EXPECT_TRUE(allBytes(0, 0));
  // 16 grid points, one draw each.
  uint32_t expected = 77;
  for (int i = 0; i < 16; ++i) expected *= 22695477u;
  EXPECT_EQ(randomSeed, expected);
  perlinNoise(0, 8, 77, 200, 0, 5, true);  // persistence 0 stops before any octave
  EXPECT_TRUE(allBytes(0, 0));
  perlinNoise(0, 8, 77, 255, 256, 1000000, true);  // runs until the step is used up
  EXPECT_FALSE(allBytes(0, 0));
}

TEST_F(GeneratorTest, SinePlasma) {
  init(16, 16);
  sinePlasma(0, 0.3f, 0.7f, 0.0f);
  EXPECT_TRUE(allBytes(0, 0));
  sinePlasma(0, 0.0f, 0.0f, 256.0f);
  EXPECT_TRUE(allBytes(0, 127));
  sinePlasma(0, 1e30f, std::nanf(""), 1e30f);  // defined, whatever it shows
}

TEST_F(GeneratorTest, ParticleCentreAndCorners) {
  init(64, 32);
  particle(3, 1.0f);
  EXPECT_EQ(pixelAt(3, 32, 16)[0], 255);
  EXPECT_EQ(pixelAt(3, 0, 0)[0], 0);
  EXPECT_EQ(pixelAt(3, 63, 0)[2], 0);
  // Radial fall-off, grey: a point on the horizontal axis a quarter width out.
  const uint8_t* p = pixelAt(3, 48, 16);
  EXPECT_EQ(p[0], clampByte(static_cast<float>(255.0 - 0.5 * 180.0)));
  EXPECT_EQ(p[0], p[1]);
}

TEST_F(GeneratorTest, CheckerBoardStateMachine) {
  const uint8_t A = 10, B = 200;  // first colour red 10, second colour red 200
  init(8, 8);
  checkerBoardLayer(0, 2, 2, A, 0, 0, B, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool second = ((x / 2) + (y / 2)) % 2 == 0;
      ASSERT_EQ(pixelAt(0, x, y)[0], second ? B : A) << x << "," << y;
    }
  checkerBoardLayer(0, 8, 8, A, 0, 0, B, 0, 0);  // one swap per row: stripes
  for (int y = 0; y < 8; ++y) EXPECT_EQ(pixelAt(0, 5, y)[0], y % 2 == 0 ? B : A);
  // 3-wide cells on 8 columns: 8 div 3 is even and leaves a remainder, so every row ends with an
  // extra swap, which makes each row start like the one before (traced by hand).
  checkerBoardLayer(0, 3, 8, A, 0, 0, B, 0, 0);
  const uint8_t row0[8] = {B, B, B, A, A, A, B, B};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(pixelAt(0, x, 0)[0], row0[x]) << x;
    EXPECT_EQ(pixelAt(0, x, 1)[0], row0[x]) << x;
  }
  const auto before = copy(0);
  checkerBoardLayer(0, 0, 2, 1, 2, 3, 4, 5, 6);
  checkerBoardLayer(0, 2, 0, 1, 2, 3, 4, 5, 6);
  EXPECT_EQ(copy(0), before);
  checkerBoardLayer(0, -2, INT32_MIN, 1, 2, 3, 4, 5, 6);  // defined
}

TEST_F(GeneratorTest, BlobsCountLimits) {
  init(32, 32);
  colorLayer(0, 50, 50, 50);
  blobsLayer(0, 3, 0, true);
  EXPECT_TRUE(allBytes(0, 0));
  blobsLayer(0, 3, -5, true);
  EXPECT_TRUE(allBytes(0, 0));
  blobsLayer(1, 3, 16, true);
  blobsLayer(2, 3, 1000, true);  // only 16 blobs are kept
  EXPECT_EQ(std::memcmp(layers[1], layers[2], bytes()), 0);
  EXPECT_FALSE(allBytes(1, 0));
  // One blob: its brightness at its own centre (field 1).
  blobsLayer(0, 11, 1, false);
  randomSeed = 11;
  const int bx = static_cast<int>(((nextRandom() * 32u) >> 8) & 31);
  const int by = static_cast<int>(((nextRandom() * 32u) >> 8) & 31);
  const float c = static_cast<float>(((nextRandom() & 255) * 0.00392156862745 + 0.1) * 150.0);
  EXPECT_EQ(pixelAt(0, bx, by)[0], clampByte(c));
  EXPECT_EQ(pixelAt(0, bx, by)[2], clampByte(c));
}

TEST_F(GeneratorTest, MandelBrotColours) {
  init(64, 64);
  mandelBrot(0, -2.0f, 3.0f, -1.5f, 3.0f, 16.0f);
  const uint8_t* inside = pixelAt(0, 43, 32);  // c = (0.015625, 0)
  EXPECT_EQ(inside[0], 255);
  EXPECT_EQ(inside[1], 0);
  const uint8_t* corner = pixelAt(0, 0, 0);  // c = (-2, -1.5): out after one step
  EXPECT_EQ(corner[0], 1);
  EXPECT_EQ(corner[1], 254);
  EXPECT_EQ(corner[2], 254);
  mandelBrot(0, std::nanf(""), INFINITY, -1e38f, 1e38f, 16.0f);  // bounded: at most 256 steps
}

TEST_F(GeneratorTest, CellMachineRules) {
  init(64, 16);
  cellMachine(0, 5, 0);
  randomSeed = 5;
  for (int x = 0; x < 64; ++x)
    EXPECT_EQ(pixelAt(0, x, 0)[0], (nextRandom() >> 10) == 0 ? 255 : 0) << x;
  for (int y = 1; y < 16; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pixelAt(0, x, y)[1], 0);
  cellMachine(1, 5, 255);
  for (int y = 1; y < 16; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pixelAt(1, x, y)[2], 255);
  // Rule 2 (only the left neighbour set) moves every white cell one column right per row: the
  // left neighbour is bit 0 of the neighbourhood number.
  cellMachine(2, 5, 2);
  for (int y = 1; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool onlyLeft = pixelAt(2, (x - 1) & 63, y - 1)[0] && !pixelAt(2, x, y - 1)[0] &&
                            !pixelAt(2, (x + 1) & 63, y - 1)[0];
      ASSERT_EQ(pixelAt(2, x, y)[0], onlyLeft ? 255 : 0);
    }
}
