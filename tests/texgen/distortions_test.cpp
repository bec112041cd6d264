// The distortions against plain per-pixel implementations built on sampleLayer, the fast sampler
// against sampleLayer itself, and the fixed results that pin the definitions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "distortions.h"
#include "distortions_sampler.h"
#include "layers.h"
#include "fixtures.h"
#include "pixel.h"

namespace {



// ---- references: the algorithms as written, one sampleLayer call per pixel -----------------

// Runs sample(x, y, out) for every pixel into a fresh picture.
template <class F>
Bytes perPixel(F sample) {
  // A reference reads the layer size when it is called, so it has to be built after the last
  // initLayers. The cast comes first so that the product is not formed in int.
  Bytes out(static_cast<size_t>(layerWidth) * layerHeight * 3);
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x) sample(x, y, &out[(static_cast<size_t>(y) * layerWidth + x) * 3]);
  return out;
}

// The tests compare bytes, so the places where a double is narrowed to float belong to the
// definition: the x offset is rounded before x is added, while v is formed in double and rounded
// once. Moving a cast can change a result.
Bytes refSine(int source, float freqY, float amplitudeX, float freqX, float amplitudeY) {
  return perPixel([&](int x, int y, uint8_t* out) {
    const float shift = static_cast<float>(std::sin(y * static_cast<double>(freqY)) * amplitudeX);
    const float u = static_cast<float>(x + static_cast<double>(shift));
    const float v = static_cast<float>(std::sin(x * static_cast<double>(freqX)) * amplitudeY + y);
    sampleLayer(source, u, v, out);
  });
}

Bytes refTwirl(int source, float angle, float radius) {
  const int w = layerWidth, h = layerHeight, cx = w / 2, cy = h / 2;
  // On a 32 by 16 layer the square root is 32. Eight pixels from the centre t is about 8, so the
  // pixel turns by angle * 64 / (32 * radius), twice angle / radius.
  const float k = static_cast<float>(1.0 / (radius * std::sqrt(2.0 * w * h)));
  return perPixel([&](int x, int y, uint8_t* out) {
    const int dx = x - cx, dy = y - cy;
    const float t = static_cast<float>(cx - static_cast<double>(fastSqrt(static_cast<float>(dx * dx + dy * dy))));
    // t is the distance left to a circle of radius cx and reaches 0 on its rim. Without this exit
    // the squared t would start turning pixels again beyond the rim.
    if (t <= 0) return sampleLayer(source, static_cast<float>(x), static_cast<float>(y), out);
    const float a = static_cast<float>(static_cast<double>(angle) * t * t * k);
    const float u = static_cast<float>(dx * std::cos(static_cast<double>(a)) - dy * std::sin(static_cast<double>(a)) + cx);
    const float v = static_cast<float>(dx * std::sin(static_cast<double>(a)) + dy * std::cos(static_cast<double>(a)) + cy);
    sampleLayer(source, u, v, out);
  });
}

// The map is read at the pixel being written, not at the displaced place. Like the other
// references this reads the live layers, so it must run before an operation that overwrites its
// source.
Bytes refMap(int source, int map, float scaleX, float scaleY) {
  return perPixel([&](int x, int y, uint8_t* out) {
    const uint8_t* m = pixelAt(map, x, y);
    const float b = rgbToHsv(m[0], m[1], m[2]).v;
    sampleLayer(source, static_cast<float>(x + static_cast<double>(b) * scaleX),
                static_cast<float>(y + static_cast<double>(b) * scaleY), out);
  });
}

Bytes refTunnel(int source, float depth) {
  const int cx = layerWidth / 2, cy = layerHeight / 2;
  const float k = static_cast<float>(layerWidth / (2.0 * kPi));
  Bytes out(static_cast<size_t>(layerWidth) * layerHeight * 3);
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x) {
      uint8_t* o = &out[(static_cast<size_t>(y) * layerWidth + x) * 3];
      const int dx = x - cx, dy = y - cy;
      // A dx of 0 has no reciprocal, so the centre column repeats its left neighbour, which this
      // row has already written. That is why perPixel is not used here.
      if (dx == 0) {
        std::memcpy(o, o - 3, 3);
        continue;
      }
      const float inv = static_cast<float>(1.0 / dx);
      const float a = static_cast<float>(std::atan(dy * static_cast<double>(inv)));
      // The arctangent spans half a turn, so k * a reaches a quarter of the width either side of
      // 0. At width 32 the left half reads columns from about -8 to 8 and the right half, moved by
      // cx, from about 8 to 24.
      const float u = static_cast<float>(static_cast<double>(k) * a + (dx > 0 ? cx : 0));
      // The cosine of a is |dx| over the distance to the centre, so v comes to |depth| / distance:
      // depth 16 at distance 8 reads row 2.
      const float v = static_cast<float>(std::fabs(std::cos(static_cast<double>(a)) * depth * inv));
      sampleLayer(source, u, v, o);
    }
  return out;
}

Bytes refLogPol(int source) {
  const float k = static_cast<float>(2.0 * kPi / layerHeight);
  return perPixel([&](int x, int y, uint8_t* out) {
    // On a 32 by 16 layer the radius grows from 1 in row 0 to about 361 in row 15, and the columns
    // make two full turns, so most of the lower rows sample far outside the layer.
    const float r = static_cast<float>(std::exp(y * static_cast<double>(k)));
    const float a = static_cast<float>(x * static_cast<double>(k));
    sampleLayer(source, static_cast<float>(r * std::cos(static_cast<double>(a)) + layerWidth / 2),
                static_cast<float>(r * std::sin(static_cast<double>(a)) + layerHeight / 2), out);
  });
}

Bytes refNoise(int source, int seed, int bits) {
  // Pixels and the final randomSeed both depend on the draw order: x before y, pixel after pixel
  // along each row.
  randomSeed = static_cast<uint32_t>(seed);
  const int shift = 16 - bits;
  return perPixel([&](int x, int y, uint8_t* out) {
    // The subtraction is unsigned, so a draw below 32767 wraps to just under 2^32. With bits 0 a
    // draw of 0 gives 0xFFFF8001 >> 16 = 65535, which the mask turns into a step of -1.
    const uint32_t dx = (nextRandom() - 32767u) >> shift;
    const uint32_t dy = (nextRandom() - 32767u) >> shift;
    std::memcpy(out, pixelAt(source, (x + dx) & widthMask, (y + dy) & heightMask), 3);
  });
}

// Corners 1 to 4 are top left, top right, bottom left and bottom right. dstBefore is what the
// destination held before the call; for a run in place that is the source itself.
Bytes refKaleid(const Bytes& src, const Bytes& dstBefore, int corner) {
  const int w = layerWidth, h = layerHeight, hw = w / 2, hh = h / 2, q = corner - 1;
  Bytes d = dstBefore;
  auto P = [&](Bytes& b, int x, int y) { return &b[(static_cast<size_t>(y) * w + x) * 3]; };
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < hw; ++x) {
      const int px = (q % 2) * hw + x, py = (q / 2) * hh + y;
      std::memcpy(P(d, px, py), &src[(static_cast<size_t>(py) * w + px) * 3], 3);
    }
  // Each step mirrors one quarter onto the next and reads what the step before it wrote, so the
  // order matters. Corner 1 goes from top left to top right, then bottom right, then bottom left.
  for (int step : {q, (q + 1) % 4, (q + 2) % 4})
    for (int y = 0; y < hh; ++y)
      for (int x = 0; x < hw; ++x) switch (step) {
          case 0: std::memcpy(P(d, w - 1 - x, y), P(d, x, y), 3); break;
          case 1: std::memcpy(P(d, hw + x, h - 1 - y), P(d, hw + x, y), 3); break;
          case 2: std::memcpy(P(d, x, hh + y), P(d, w - 1 - x, hh + y), 3); break;
          default: std::memcpy(P(d, x, y), P(d, x, h - 1 - y), 3); break;
        }
  return d;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class Distortions : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test touches layers that
  // were not set up.
  void SetUp() override { ASSERT_TRUE(initLayers(32, 16)); }
  void TearDown() override { freeLayers(); }

  // Runs op(source 1 -> destination 2) and op(1 -> 1) and compares both with `want`.
  template <class Op>
  void expectBoth(const Bytes& want, Op op, const char* what) {
    // The run in place overwrites layer 1, so the source is put back for the caller's next
    // operation. The checks are EXPECT, not ASSERT, so that the restore still happens after a
    // mismatch.
    const Bytes src = snapshot(1);
    op(1, 2);
    EXPECT_EQ(snapshot(2), want) << what;
    op(1, 1);
    EXPECT_EQ(snapshot(1), want) << what << " in place";
    restore(1, src);
  }
};

TEST(FastSampler, WeightsEqualCosineWeightOverSpreadFractions) {
  // Every 509th float of [0, 1) and its negative, and every multiple of 2^-16 (the fractions of
  // coordinates from 128 up, read from the grid table).
  const CosineTable& table = cosineTable();
  for (int i = 0; i < 65536; ++i) {
    const float f = std::ldexp(static_cast<float>(i), -16);
    ASSERT_EQ(fastCosineWeight(table, f), cosineWeight(f)) << f;
  }
  // 0x3F800000 is the bit pattern of 1.0f. Stepping through patterns instead of values gives tiny
  // fractions as many samples per power of two as large ones.
  for (uint32_t bits = 0; bits < 0x3F800000u; bits += 509) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    ASSERT_EQ(fastCosineWeight(table, f), cosineWeight(f)) << f;
    ASSERT_EQ(fastCosineWeight(table, -f), cosineWeight(-f)) << -f;
  }
}

TEST_F(Distortions, FastSamplerEqualsSampleLayer) {
  fillRandom(1, 3);
  FastSampler sampler(1);
  std::mt19937 rng(5);
  // The first range crosses the layer's edges several times on both sides of 0, the second goes
  // past 128, and the third goes beyond what a 32-bit int can hold.
  std::uniform_real_distribution<float> near(-70.0f, 70.0f), wide(-3000.0f, 3000.0f), far(-3e9f, 3e9f);
  // ASSERT inside a lambda leaves just the lambda, so the loops go on and report further
  // mismatches.
  auto check = [&](float x, float y) {
    uint8_t fast[3], exact[3];
    sampler.sample(x, y, fast);
    sampleLayer(1, x, y, exact);
    ASSERT_TRUE(std::memcmp(fast, exact, 3) == 0) << x << "," << y;
  };
  for (int i = 0; i < 200000; ++i) check(near(rng), near(rng));
  for (int i = 0; i < 100000; ++i) check(wide(rng), wide(rng));
  for (int i = 0; i < 2000; ++i) check(far(rng), near(rng));
  // Including v in the inner list also tests both coordinates at the same extreme, such as NaN
  // with NaN.
  for (float v : {0.0f, -0.0f, 0.5f, -0.5f, 31.5f, 1e-30f, 3e38f, -3e38f, kInf, -kInf, kNaN})
    for (float u : {0.25f, 7.0f, v}) {
      check(u, v);
      check(v, u);
    }
}

TEST_F(Distortions, SampledOperationsMatchTheirDefinitions) {
  struct Sine {
    float freqY, amplitudeX, freqX, amplitudeY;
  };
  for (uint32_t seed : {1u, 2u}) {
    fillRandom(1, seed);
    fillRandom(3, seed + 10);
    // The infinite amplitude gives two kinds of bad coordinate: row 0 has sin(0) * infinity, which
    // is NaN, and the other rows are infinite.
    for (Sine s : {Sine{0.3f, 4.5f, 0.21f, -3.25f}, Sine{1.0f, 0.0f, 2.0f, 0.0f}, Sine{0.05f, 100.0f, -7.0f, 1e6f},
                   Sine{kNaN, 1.0f, 1.0f, 1.0f}, Sine{1.0f, kInf, 1.0f, 1.0f}}) {
      const Bytes want = refSine(1, s.freqY, s.amplitudeX, s.freqX, s.amplitudeY);
      expectBoth(want, [&](int a, int b) { sineDistort(a, b, s.freqY, s.amplitudeX, s.freqX, s.amplitudeY); }, "sine");
    }
    // Radius 1e-30 still gives a finite scale, about 3e28 on this layer, so the twirl is defined
    // and has to match.
    for (float angle : {0.0f, 2.5f, -40.0f, 1e9f, kNaN})
      for (float radius : {0.5f, -3.0f, 1e-30f}) {
        const Bytes want = refTwirl(1, angle, radius);
        expectBoth(want, [&](int a, int b) { twirlLayer(a, b, angle, radius); }, "twirl");
      }
    for (float sx : {0.0f, 0.37f, -2.0f, 1e7f, kNaN}) {
      // The second scale differs from the first in each finite case, so swapped scales would show:
      // 0.37 pairs with 0.13.
      const Bytes want = refMap(1, 3, sx, 0.5f - sx);
      const Bytes src = snapshot(1);
      mapDistort(1, 3, 2, sx, 0.5f - sx);
      EXPECT_EQ(snapshot(2), want) << "map " << sx;
      mapDistort(1, 3, 1, sx, 0.5f - sx);
      EXPECT_EQ(snapshot(1), want) << "map in place " << sx;
      restore(1, src);
    }
    for (float depth : {0.0f, 16.0f, -7.5f, 3e30f, kInf}) {
      const Bytes want = refTunnel(1, depth);
      expectBoth(want, [&](int a, int b) { tunnelDistort(a, b, depth); }, "tunnel");
    }
    expectBoth(refLogPol(1), logPolLayer, "logPol");
  }
}

TEST_F(Distortions, SampledOperationsMatchOnALargerLayer) {
  // Coordinates of 128 and more take the sampler's grid-table weights.
  ASSERT_TRUE(initLayers(256, 128));
  fillRandom(1, 5);
  fillRandom(3, 6);
  expectBoth(refSine(1, 0.05f, 8.0f, 0.07f, 6.0f), [](int a, int b) { sineDistort(a, b, 0.05f, 8.0f, 0.07f, 6.0f); }, "sine");
  expectBoth(refTwirl(1, 2.0f, 0.3f), [](int a, int b) { twirlLayer(a, b, 2.0f, 0.3f); }, "twirl");
  expectBoth(refTunnel(1, 32.0f), [](int a, int b) { tunnelDistort(a, b, 32.0f); }, "tunnel");
  expectBoth(refLogPol(1), logPolLayer, "logPol");
  const Bytes want = refMap(1, 3, 0.7f, -0.4f);
  mapDistort(1, 3, 2, 0.7f, -0.4f);
  EXPECT_EQ(snapshot(2), want) << "map";
}

TEST_F(Distortions, SampledOperationsMatchTheirDefinitionsForRandomParameters) {
  // A wide layer, so that widths and heights cannot stand in for each other; parameters from
  // the ranges scripts use and far beyond, and now and then a value that is not finite.
  ASSERT_TRUE(initLayers(64, 32));
  std::mt19937 rng(41);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float oddValues[] = {0.0f, -0.0f, 1.0f, 1e-30f, 1e30f, kInf, -kInf, kNaN};
  // Each parameter has an 8 percent chance of being an odd value, so about 28 percent of the sine
  // runs, with four parameters, contain at least one.
  auto draw = [&](float lo, float hi) {
    return unit(rng) < 0.08f ? oddValues[rng() % std::size(oddValues)] : lo + (hi - lo) * unit(rng);
  };
  struct Op {
    const char* name;
    // Runs the operation from layer 1 (map 3) into `destination` with parameters p and returns
    // the reference result for the same parameters.
    Bytes (*run)(int destination, const float* p);
    // Operations with fewer than four parameters leave the remaining bounds at 0. Values are still
    // drawn for those slots, but the operation ignores them.
    float lo[4], hi[4];
  };
  const Op ops[] = {
      {"sine",
       [](int d, const float* p) {
         Bytes want = refSine(1, p[0], p[1], p[2], p[3]);
         sineDistort(1, d, p[0], p[1], p[2], p[3]);
         return want;
       },
       {-0.6f, -40.0f, -0.6f, -40.0f}, {0.6f, 40.0f, 0.6f, 40.0f}},
      {"twirl",
       [](int d, const float* p) {
         // Without a finite scale (radius 0 or NaN) no twirl is defined: the layer stays.
         const bool defined = std::isfinite(static_cast<float>(1.0 / (p[1] * std::sqrt(2.0 * 64 * 32))));
         // An infinite radius gives scale 0, which is finite, so it counts as defined. The 64 and
         // 32 in the test above repeat this test's layer size and must change with it.
         Bytes want = defined ? refTwirl(1, p[0], p[1]) : snapshot(d);
         twirlLayer(1, d, p[0], p[1]);
         return want;
       },
       {-30.0f, -3.0f}, {30.0f, 3.0f}},
      {"map",
       [](int d, const float* p) {
         Bytes want = refMap(1, 3, p[0], p[1]);
         mapDistort(1, 3, d, p[0], p[1]);
         return want;
       },
       {-20.0f, -20.0f}, {20.0f, 20.0f}},
      {"tunnel",
       [](int d, const float* p) {
         Bytes want = refTunnel(1, p[0]);
         tunnelDistort(1, d, p[0]);
         return want;
       },
       {-300.0f}, {300.0f}},
      {"logPol",
       [](int d, const float*) {
         Bytes want = refLogPol(1);
         logPolLayer(1, d);
         return want;
       },
       {}, {}},
  };
  for (int round = 0; round < 25; ++round)
    for (const Op& op : ops) {
      // The previous operation ended with a run in place that overwrote layer 1, so the source is
      // filled again. This is also why destination 1 comes last below.
      fillRandom(1, 200 + round);
      fillRandom(3, 300 + round);
      float p[4];
      for (int i = 0; i < 4; ++i) p[i] = draw(op.lo[i], op.hi[i]);
      for (int destination : {2, 1}) {  // into another layer, then in place
        fillUniform(2, 9);
        const Bytes want = op.run(destination, p);
        ASSERT_EQ(snapshot(destination), want) << op.name << " " << p[0] << " " << p[1] << " " << p[2] << " " << p[3];
      }
    }
}

TEST_F(Distortions, WholePixelOperationsMatchTheirDefinitions) {
  fillRandom(1, 7);
  for (int seed : {0, 1, -5, 123456})
    for (int bits : {0, 1, 4, 16}) {
      const Bytes want = refNoise(1, seed, bits);
      // Saved now because the runs in expectBoth change the shared seed again.
      const uint32_t after = randomSeed;
      expectBoth(want, [&](int a, int b) { noiseDistort(a, b, seed, bits); }, "noise");
      EXPECT_EQ(randomSeed, after) << "noise leaves the seed where its draws end";
    }
  for (int corner = 1; corner <= 4; ++corner) {
    fillRandom(2, 8);
    const Bytes src = snapshot(1), before = snapshot(2);
    kaleidLayer(1, 2, corner);
    EXPECT_EQ(snapshot(2), refKaleid(src, before, corner)) << corner;
    kaleidLayer(1, 1, corner);
    EXPECT_EQ(snapshot(1), refKaleid(src, src, corner)) << corner << " in place";
    restore(1, src);
  }
}

TEST_F(Distortions, ParametersThatCopyTheSource) {
  fillRandom(1, 11);
  fillUniform(3, 0);  // a black map
  const Bytes src = snapshot(1);
  struct Case {
    const char* name;
    void (*run)();
  };
  const Case cases[] = {
      {"sine amplitudes 0", [] { sineDistort(1, 2, 0.7f, 0.0f, 0.3f, 0.0f); }},
      {"twirl angle 0", [] { twirlLayer(1, 2, 0.0f, 1.0f); }},
      {"map black", [] { mapDistort(1, 3, 2, 5.0f, 9.0f); }},
      {"move 0", [] { moveDistort(1, 2, 0, 0); }},
      {"move whole turns", [] { moveDistort(1, 2, 32 * 1000, -16 * 7); }},
  };
  for (const Case& c : cases) {
    // All cases expect the same picture, so without this fill the previous case's result could
    // hide an operation that writes nothing.
    fillUniform(2, 1);
    c.run();
    EXPECT_EQ(snapshot(2), src) << c.name;
  }
}

TEST_F(Distortions, MovesAndTiles) {
  fillRandom(1, 12);
  moveDistort(1, 2, 16, 0);
  // INT_MIN is a multiple of 32, so the x offset amounts to 16; -1 in y amounts to 15 on 16 rows.
  moveDistort(1, 3, INT_MIN + 16, -1);  // offsets wrap like any others
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(std::memcmp(pixelAt(2, x, y), pixelAt(1, (x + 16) % 32, y), 3), 0);
      ASSERT_EQ(std::memcmp(pixelAt(3, x, y), pixelAt(1, (x + 16) % 32, (y + 15) % 16), 3), 0);
    }
  fillUniform(1, 0);
  // The white pixel is one of four in its 2 by 2 block, so the half-size picture holds 255 / 4 =
  // 63 there, repeated every 16 columns and 8 rows.
  std::memset(pixelAt(1, 0, 0), 255, 3);
  tileLayer(1, 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) EXPECT_EQ(pixelAt(1, x, y)[0], (x % 16 == 0 && y % 8 == 0) ? 63 : 0) << x << "," << y;
}

TEST_F(Distortions, KaleidCornerOneIsSymmetric) {
  fillRandom(1, 13);
  kaleidLayer(1, 2, 1);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      ASSERT_EQ(std::memcmp(pixelAt(2, x, y), pixelAt(2, 31 - x, y), 3), 0);
      ASSERT_EQ(std::memcmp(pixelAt(2, x, y), pixelAt(2, x, 15 - y), 3), 0);
      if (x < 16 && y < 8) {
        ASSERT_EQ(std::memcmp(pixelAt(2, x, y), pixelAt(1, x, y), 3), 0);
      }
    }
}

TEST_F(Distortions, NoiseIsRepeatableAndSmallForZeroBits) {
  fillRandom(1, 14);
  noiseDistort(1, 2, 77, 3);
  noiseDistort(1, 3, 77, 3);
  EXPECT_EQ(snapshot(2), snapshot(3));
  // With 0 bits each offset is 0 or -1, so the result must equal one of four source pixels.
  noiseDistort(1, 2, 99, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      bool found = false;
      for (int oy : {0, -1})
        for (int ox : {0, -1}) found |= std::memcmp(pixelAt(2, x, y), pixelAt(1, (x + ox) & 31, (y + oy) & 15), 3) == 0;
      EXPECT_TRUE(found) << x << "," << y;
    }
}

TEST_F(Distortions, TunnelCentreColumnAndTwirlRim) {
  fillRandom(1, 15);
  tunnelDistort(1, 2, 20.0f);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(std::memcmp(pixelAt(2, 16, y), pixelAt(2, 15, y), 3), 0);
  twirlLayer(1, 3, 5.0f, 0.7f);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const float d2 = static_cast<float>((x - 16) * (x - 16) + (y - 8) * (y - 8));
      // Uses fastSqrt, as refTwirl does, so that both agree on which pixels lie on the rim.
      if (fastSqrt(d2) >= 16.0f) {
        EXPECT_EQ(std::memcmp(pixelAt(3, x, y), pixelAt(1, x, y), 3), 0);
      }
    }
}

TEST_F(Distortions, UnsupportedParametersLeaveTheDestinationAlone) {
  fillRandom(1, 16);
  fillUniform(2, 42);
  const Bytes untouched = snapshot(2);
  twirlLayer(1, 2, 1.0f, 0.0f);
  twirlLayer(1, 2, 1.0f, -0.0f);
  twirlLayer(1, 2, 1.0f, kNaN);
  // INT_MIN is included because corner - 1 overflows for it.
  for (int corner : {0, 5, -1, INT_MIN, INT_MAX}) kaleidLayer(1, 2, corner);
  EXPECT_EQ(snapshot(2), untouched);
  // Bit counts outside 0..16 still make all 2 * W * H draws and stay inside the layer.
  for (int bits : {17, 100, -1, -16, -17, INT_MIN, INT_MAX}) {
    noiseDistort(1, 2, 5, bits);
    // refNoise cannot serve here: its shift of 16 - bits would be -1 for 17 and 32 for -16, both
    // undefined for a uint32_t. The seed is compared with 1024 plain draws instead.
    randomSeed = 5;
    for (int i = 0; i < 2 * 32 * 16; ++i) nextRandom();
    const uint32_t expected = randomSeed;
    noiseDistort(1, 2, 5, bits);
    EXPECT_EQ(randomSeed, expected) << bits;
  }
  noiseDistort(1, 2, 5, -20);  // shift 36: every offset 0
  EXPECT_EQ(snapshot(2), snapshot(1));
}

}  // namespace
