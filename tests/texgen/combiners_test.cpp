// The combiners against per-channel implementations of their definitions, the random scatter
// against a literal replay of its draws, and the fixed results that pin the definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "combiners.h"
#include "layers.h"
#include "fixtures.h"
#include "pixel.h"

namespace {

using Combiner = void (*)(int, int, int, float, float);


constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- references -----------------------------------------------------------------------------

using ChannelRule = std::function<int(int a, int b, float wa, float wb)>;

// Turns a weighted value into the integer that the xor, or and and rules work on, so those rules
// share the library's own conversion for values beyond the int range.
int trunc32(double v) { return truncToInt(v); }

// Pairs a combiner with the rule for one channel byte. The three ints of run are source A, source
// B and destination; the rule sees only the two bytes and the weights, so a combiner may not let
// neighbouring channels affect each other.
struct Row {
  const char* name;
  Combiner run;
  ChannelRule rule;
};
// Min and max compare the weighted values but return the unweighted byte, and a tie or a NaN
// comparison selects b. With bytes 255 and 128 and weights 0 and 1, min compares 0 < 128 and gives
// 255. The bit operations truncate first and keep the low byte: 255 * 2 = 510, or 0, masked with
// 255 is 254.
const Row kRows[] = {
    {"add", addLayers, [](int a, int b, float wa, float wb) { return clampByte(static_cast<float>(a * static_cast<double>(wa) + b * static_cast<double>(wb))); }},
    {"mul", mulLayers,
     [](int a, int b, float wa, float wb) {
       // The weights and the factor near 1/255 are rounded to one float before the bytes come in.
       // The results are compared byte for byte, so regrouping this product could move a value
       // across a truncation boundary.
       const float m = static_cast<float>(static_cast<double>(wa) * wb * static_cast<double>(0.00392156862745f));
       return clampByte(static_cast<float>((a * b) * static_cast<double>(m)));
     }},
    {"min", minCombineLayers, [](int a, int b, float wa, float wb) { return a * static_cast<double>(wa) < b * static_cast<double>(wb) ? a : b; }},
    {"max", maxCombineLayers, [](int a, int b, float wa, float wb) { return a * static_cast<double>(wa) > b * static_cast<double>(wb) ? a : b; }},
    {"xor", xorLayers, [](int a, int b, float wa, float wb) { return (trunc32(a * static_cast<double>(wa)) ^ trunc32(b * static_cast<double>(wb))) & 255; }},
    {"or", orLayers, [](int a, int b, float wa, float wb) { return (trunc32(a * static_cast<double>(wa)) | trunc32(b * static_cast<double>(wb))) & 255; }},
    {"and", andLayers, [](int a, int b, float wa, float wb) { return (trunc32(a * static_cast<double>(wa)) & trunc32(b * static_cast<double>(wb))) & 255; }},
};

// Works on saved copies and not on the layers, so the expected bytes stay valid when the combiner
// overwrites one of its sources.
Bytes refCombine(const Row& row, const Bytes& a, const Bytes& b, float wa, float wb) {
  Bytes out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = static_cast<uint8_t>(row.rule(a[i], b[i], wa, wb));
  return out;
}

// The scatter exactly as described, with nextRandom itself. Rounds are n = round(W * H * w * 1.5).
Bytes refScatter(int sourceA, int sourceB, float weightA, float weightB) {
  // Pixels that no draw hits keep this 127 grey, which is also the whole result when both weights
  // are 0.
  Bytes s(static_cast<size_t>(layerWidth) * layerHeight * 3, 127);
  const float wa = static_cast<float>(weightA * 1.5), wb = static_cast<float>(weightB * 1.5);
  // The seed is set here and not by the caller, because the operation restarts the same sequence
  // on each call.
  randomSeed = 45390954;
  const double pixels = static_cast<double>(layerWidth) * layerHeight;
  // NaN products give no rounds, like negative ones.
  auto rounds = [&](float w) { return pixels * w > 0 ? static_cast<int64_t>(std::nearbyint(pixels * w)) : 0; };
  // On the 32 x 16 test layer, weights 0.5 and 0.2 become 0.75 and about 0.3, giving 512 * 0.75 =
  // 384 rounds for A and 153.6, rounded to 154, for B. There is no upper limit here, so callers
  // must pass moderate weights.
  const int64_t na = rounds(wa), nb = rounds(wb);
  // A pixel keeps its position: x and y address both the source layer and the result.
  auto copy = [&](int layer, uint32_t x, uint32_t y) { std::memcpy(&s[(y * layerWidth + x) * 3], pixelAt(layer, x, y), 3); };
  // Rounds of A and B alternate while both have some left, then the longer one goes on alone. A
  // later copy overwrites an earlier one, so running all of A before B would give another picture.
  for (int64_t i = 0, j = 0; i < na || j < nb;) {
    if (i < na) {
      // Separate declarators are evaluated from left to right, which fixes the order of the draws.
      // As arguments of one call, their order would be unspecified.
      const uint32_t r1 = nextRandom(), r2 = nextRandom();
      copy(sourceA, (r1 >> 1) & widthMask, r2 & heightMask);
      const uint32_t r3 = nextRandom(), r4 = nextRandom();
      copy(sourceA, r3 & widthMask, (r4 >> 2) & heightMask);
      ++i;
    }
    if (j < nb) {
      const uint32_t r5 = nextRandom(), r6 = nextRandom();
      // Here the first draw of each pair gives y and the second x, the reverse of the rounds for
      // A. The shifts differ between the two pairs as well, and both are part of the expected
      // result.
      const uint32_t y = (r5 >> 1) & heightMask, x = r6 & widthMask;
      copy(sourceB, x, y);
      const uint32_t r7 = nextRandom(), r8 = nextRandom();
      const uint32_t y2 = r7 & heightMask, x2 = (r8 >> 2) & widthMask;
      copy(sourceB, x2, y2);
      ++j;
    }
  }
  return s;
}

class Combiners : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(32, 16)); }
  void TearDown() override { freeLayers(); }
};

// Besides ordinary blends, these reach the edges: 1e10 takes any nonzero byte past the int range,
// NaN makes each min and max comparison false, and infinity times a 0 byte is NaN.
const float kWeights[][2] = {{1, 1},    {0.5f, 0.5f}, {1, 0},       {0, 1},          {2.5f, -0.75f},
                             {1e10f, 3}, {-1e10f, 1},  {kNaN, 1},    {kInf, -kInf},   {0.3f, 1.7f}};

TEST_F(Combiners, ChannelCombinersMatchTheirDefinitions) {
  fillRandom(1, 31);
  fillRandom(2, 32);
  // The index counts bytes, not pixels, so steps of 5 put the equal values in all three channels
  // in turn.
  for (int i = 0; i < 40; ++i) layers[1][5 * i] = layers[2][5 * i];  // some equal channels
  const Bytes a = snapshot(1), b = snapshot(2);
  for (const Row& row : kRows)
    for (const auto& w : kWeights) {
      const Bytes want = refCombine(row, a, b, w[0], w[1]);
      row.run(1, 2, 3, w[0], w[1]);
      EXPECT_EQ(snapshot(3), want) << row.name << " " << w[0] << "," << w[1];
      // Writing into a source shows whether a byte is read again after it was overwritten. The
      // source must be restored before the next run, which reads it too.
      row.run(1, 2, 1, w[0], w[1]);
      EXPECT_EQ(snapshot(1), want) << row.name << " into A";
      restore(1, a);
      row.run(1, 2, 2, w[0], w[1]);
      EXPECT_EQ(snapshot(2), want) << row.name << " into B";
      restore(2, b);
    }
}

TEST_F(Combiners, FixedValues) {
  fillUniform(1, 255);
  fillUniform(2, 128);
  fillUniform(4, 0);
  struct Case {
    const char* name;
    std::function<void()> run;
    int expect;
  };
  const Case cases[] = {
      {"add 1,0 copies A", [] { addLayers(2, 1, 3, 1, 0); }, 128},
      {"add 0.5,0.5 averages", [] { addLayers(1, 2, 3, 0.5f, 0.5f); }, 191},
      {"add 1,1 saturates", [] { addLayers(1, 2, 3, 1, 1); }, 255},
      {"mul 255*255", [] { mulLayers(1, 1, 3, 1, 1); }, 255},
      {"mul 255*128", [] { mulLayers(1, 2, 3, 1, 1); }, 128},
      {"mul by black", [] { mulLayers(1, 4, 3, 1, 1); }, 0},
      {"max weightA 0 gives B", [] { maxCombineLayers(1, 2, 3, 0, 1); }, 128},
      {"min weightA 0 gives A where b > 0", [] { minCombineLayers(1, 2, 3, 0, 1); }, 255},
      {"min weightA 0 gives 0 where b = 0", [] { minCombineLayers(1, 4, 3, 0, 1); }, 0},
      {"xor with itself", [] { xorLayers(2, 2, 3, 1, 1); }, 0},
      {"and with itself", [] { andLayers(2, 2, 3, 1, 1); }, 128},
      {"or keeps low bits of 510", [] { orLayers(1, 4, 3, 2, 1); }, 254},
  };
  for (const Case& c : cases) {
    // No case expects 7, so a combiner that writes nothing cannot pass on the result of the case
    // before it.
    fillUniform(3, 7);
    c.run();
    EXPECT_EQ(snapshot(3), Bytes(snapshot(3).size(), static_cast<uint8_t>(c.expect))) << c.name;
  }
}

TEST_F(Combiners, ScatterFollowsItsDrawsExactly) {
  fillRandom(1, 33);
  fillRandom(2, 34);
  for (const auto& w : {std::pair<float, float>{1, 1}, {0.5f, 0.2f}, {0, 0.7f}, {2.0f, 0}, {-1, 1}, {kNaN, 0.25f}}) {
    randomSeed = 99;
    const Bytes want = refScatter(1, 2, w.first, w.second);
    // The end state of the generator depends on how many numbers were drawn, so comparing it also
    // catches surplus or absent draws that leave the picture unchanged.
    const uint32_t seedAfter = randomSeed;
    randomSeed = 12345;  // the operation sets its own seed
    randCombineLayers(1, 2, 3, w.first, w.second);
    EXPECT_EQ(snapshot(3), want) << w.first << "," << w.second;
    EXPECT_EQ(randomSeed, seedAfter);
  }
  // Into one of its own sources, twice: the same picture each time.
  const Bytes a = snapshot(1);
  randCombineLayers(1, 2, 1, 0.8f, 0.6f);
  const Bytes first = snapshot(1);
  // The first run changed its own source, so the second needs the original pixels back to be
  // comparable.
  restore(1, a);
  randCombineLayers(1, 2, 1, 0.8f, 0.6f);
  EXPECT_EQ(snapshot(1), first);
  // Zero weights: uniform grey and no draws after the fixed seed.
  randCombineLayers(1, 2, 3, 0, 0);
  EXPECT_EQ(snapshot(3), Bytes(a.size(), 127));
  EXPECT_EQ(randomSeed, 45390954u);
}

TEST_F(Combiners, ScatterWithHugeWeightsIsBounded) {
  // 64 rounds per pixel at most: the call ends, every pixel has been hit, and the result is
  // the one of exactly that many rounds.
  fillRandom(1, 35);
  fillRandom(2, 36);
  // The reference multiplies by 1.5 again, which gives 64 rounds per pixel, or 64 * 512 = 32768
  // for each source.
  const float capped = 64.0f / 1.5f;
  const Bytes want = refScatter(1, 2, capped, capped);
  randCombineLayers(1, 2, 3, 1e30f, kInf);
  EXPECT_EQ(snapshot(3), want);
}

}  // namespace
