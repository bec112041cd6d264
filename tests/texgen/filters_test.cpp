// The filters against a plain per-pixel implementation of their definitions, plus the fixed
// results on uniform layers, a single white pixel and steps that pin the definitions themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filters.h"
#include "filters_local.h"
#include "layers.h"
#include "fixtures.h"
#include "pixel.h"

namespace {



// ---- reference: each value straight from its definition -----------------------------------

int sculptureRef(int gx, int gy) {
  // A gx of 0 would divide by zero below, so vertical gradients and flat areas have fixed values.
  if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
  const float a = static_cast<float>(std::atan(static_cast<double>(gy) / gx));
  const float k = 40.584511f;
  const double v = gx > 0 ? static_cast<double>(a) * k + 127.5 : static_cast<double>(a) * k;
  // A positive gx gives 63 to 191. A negative gx gives values around 0, truncated toward zero and
  // then wrapped: gx = -1, gy = 1 gives -31.875, then -31, then 225.
  return static_cast<int>(v) & 255;
}

enum Op { Blur, Sharpen, EdgeH, EdgeV, Emboss, Sculpture, Erode, Dilate, Median };

int refValue(Op op, const Bytes& s, int x, int y, int c) {
  // The masks wrap neighbours round the edges, (0 - 1) & 31 being 31, which works because the
  // sizes are powers of two.
  const int xm = (x - 1) & widthMask, xp = (x + 1) & widthMask, ym = (y - 1) & heightMask, yp = (y + 1) & heightMask;
  auto S = [&](int u, int v) { return static_cast<int>(s[(static_cast<size_t>(v) * layerWidth + u) * 3 + c]); };
  switch (op) {
    case Blur:
      return (S(xm, ym) + 2 * S(x, ym) + S(xp, ym) + 2 * S(xm, y) + 4 * S(x, y) + 2 * S(xp, y) + S(xm, yp) +
              2 * S(x, yp) + S(xp, yp)) / 16;
    case Sharpen: {
      // Each of the three terms is truncated on its own, and merging the divisions would change
      // results. On a uniform 77 they are 192, 38 and 77, which gives 77 back.
      const int v = (5 * S(x, y)) / 2 - (S(xm, ym) + S(xm, yp) + S(xp, ym) + S(xp, yp)) / 8 -
                    (S(xm, y) + S(xp, y) + S(x, ym) + S(x, yp)) / 4;
      return v < 0 ? 0 : v > 255 ? 255 : v;
    }
    case EdgeH:
      return std::min(255, 2 * std::abs(S(xm, ym) + 2 * S(x, ym) + S(xp, ym) - S(xm, yp) - 2 * S(x, yp) - S(xp, yp)));
    case EdgeV:
      return std::min(255, 2 * std::abs(S(xm, ym) + 2 * S(xm, y) + S(xm, yp) - S(xp, ym) - 2 * S(xp, y) - S(xp, yp)));
    case Emboss: {
      // The offset of 128 is part of both gradients, so flat areas do not come out black. Each
      // gradient stays within 128 + 3 * 255 = 893 in size, so the squares fit easily in an int.
      const int gx = 128 - S(xm, ym) - S(xm, y) - S(xm, yp) + S(xp, ym) + S(xp, y) + S(xp, yp);
      const int gy = 128 - S(xm, ym) - S(x, ym) - S(xp, ym) + S(xm, yp) + S(x, yp) + S(xp, yp);
      return static_cast<int>(std::min<uint32_t>(255, intSqrt(static_cast<uint32_t>(gx * gx + gy * gy))));
    }
    case Sculpture: {
      // Left minus right here and top minus bottom below: brightness rising to the right makes gx
      // negative. Swapping the signs would select the other branch of sculptureRef.
      const int gx = S(xm, ym) + 2 * S(xm, y) + S(xm, yp) - S(xp, ym) - 2 * S(xp, y) - S(xp, yp);
      const int gy = S(xm, ym) + 2 * S(x, ym) + S(xp, ym) - S(xm, yp) - 2 * S(x, yp) - S(xp, yp);
      return sculptureRef(gx, gy);
    }
    default: {
      int v[9], n = 0;
      for (int v2 : {ym, y, yp})
        for (int u : {xm, x, xp}) v[n++] = S(u, v2);
      std::sort(v, v + 9);
      // After sorting, the smallest, largest and fifth of the nine values are the erosion,
      // dilation and median.
      return op == Erode ? v[0] : op == Dilate ? v[8] : v[4];
    }
  }
}

Bytes reference3x3(Op op, const Bytes& s) {
  // Results go to a separate buffer, so each neighbour is read unfiltered. Filters run in place
  // must give the same picture, although they overwrite their own input.
  Bytes out(s.size());
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x)
      for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(y) * layerWidth + x) * 3 + c] = static_cast<uint8_t>(refValue(op, s, x, y, c));
  return out;
}

Bytes referenceMotionBlur(const Bytes& s, int radius) {
  Bytes out(s.size());
  // The weights rise to radius + 1 and fall again, and their sum is the square of that: radius 2
  // gives 1 + 2 + 3 + 2 + 1 = 9.
  const int64_t norm = static_cast<int64_t>(radius + 1) * (radius + 1);
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int k = -radius; k <= radius; ++k)
          sum += s[(static_cast<size_t>(y) * layerWidth + ((x + k) & widthMask)) * 3 + c] * static_cast<int64_t>(radius + 1 - std::abs(k));
        out[(static_cast<size_t>(y) * layerWidth + x) * 3 + c] = static_cast<uint8_t>(sum / norm);
      }
  return out;
}

// `before` is the destination's content before the call: pixels inside the circle keep it.
Bytes referenceTilable(const Bytes& s, const Bytes& before, int border) {
  Bytes out = before;
  const int w = layerWidth, h = layerHeight;
  // The subtraction is done in double because w / 2 - INT_MIN would overflow an int.
  const double r = w / 2 - static_cast<double>(border);
  const float r2 = static_cast<float>(r * r);
  const float den = static_cast<float>(static_cast<double>(w / 2) * (h / 2) - r2);
  // With border 8 on a 32 by 16 layer, r2 is 64, den is 128 - 64 = 64 and the scale is 0.75 / 64.
  // Pixel (24, 12) has d = 16 and t = 0.1875, so it keeps 0.8125 of itself and takes about 0.0625
  // of each mirror pixel.
  const float scale = den != 0.0f ? static_cast<float>(0.75 / den) : 75000.0f;
  auto S = [&](int u, int v, int c) { return s[(static_cast<size_t>(v) * w + u) * 3 + c]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double sq = static_cast<double>(x - w / 2) * (x - w / 2) + static_cast<double>(y - h / 2) * (y - h / 2);
      const float d = static_cast<float>(sq - r2);
      if (d <= 0) continue;
      float t = static_cast<float>(static_cast<double>(d) * scale), a;
      // At t = 0.75 the other branch also arrives at about a quarter for each of the four pixels,
      // so the blend has no visible step here.
      if (t > 0.75) {
        a = 0.25f;
        t = 0.25f;
      } else {
        a = static_cast<float>(1.0 - t);
        t = static_cast<float>(t * 0.333333);
      }
      for (int c = 0; c < 3; ++c) {
        const double v = S(x, y, c) * static_cast<double>(a) +
                         (S(w - 1 - x, y, c) + S(w - 1 - x, h - 1 - y, c) + S(x, h - 1 - y, c)) * static_cast<double>(t);
        // A negative den makes t negative and a greater than 1, so the sum can leave 0..255; the
        // mask then wraps it instead of clamping.
        out[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(truncToInt(v) & 255);
      }
    }
  return out;
}

// ---- fixture ------------------------------------------------------------------------------

class Filters : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(initLayers(32, 16)); }
  void TearDown() override { freeLayers(); }
};

struct Named {
  const char* name;
  Op op;
  void (*run)(int, int);
};
const Named kThreeByThree[] = {
    {"blur", Blur, blurLayer},          {"sharpen", Sharpen, sharpenLayer}, {"edgeH", EdgeH, edgeHLayer},
    {"edgeV", EdgeV, edgeVLayer},       {"emboss", Emboss, embossLayer},    {"sculpture", Sculpture, sculptureLayer},
    {"erode", Erode, erodeLayer},       {"dilate", Dilate, dilateLayer},    {"median", Median, medianLayer},
};

TEST_F(Filters, EveryFilterMatchesItsDefinitionInPlaceAndBetweenLayers) {
  for (const int size : {0, 1}) {
    if (size == 1) {
      ASSERT_TRUE(initLayers(4, 64));  // narrow: every column is an edge column
    }
    for (const Named& f : kThreeByThree) {
      for (uint32_t seed = 1; seed <= 3; ++seed) {
        fillRandom(0, seed);
        const Bytes src = snapshot(0), want = reference3x3(f.op, src);
        f.run(0, 3);
        EXPECT_EQ(snapshot(3), want) << f.name << " seed " << seed;
        EXPECT_EQ(snapshot(0), src) << f.name << " must leave its source alone";
        // The run in place comes last because it overwrites the source that the checks above still
        // need.
        f.run(0, 0);
        EXPECT_EQ(snapshot(0), want) << f.name << " in place";
      }
    }
  }
}

TEST_F(Filters, UniformLayers) {
  struct Case {
    void (*run)(int, int);
    int (*expect)(int v);
  };
  // Flat input has no gradient. Emboss is left with its two offsets, and the root of 2 * 128 * 128
  // is 181.02; sculpture takes its fixed value for a zero gradient.
  const Case cases[] = {
      {blurLayer, [](int v) { return v; }},    {erodeLayer, [](int v) { return v; }},
      {dilateLayer, [](int v) { return v; }},  {medianLayer, [](int v) { return v; }},
      {sharpenLayer, [](int v) { return v; }}, {edgeHLayer, [](int) { return 0; }},
      {edgeVLayer, [](int) { return 0; }},     {embossLayer, [](int) { return 181; }},
      {sculptureLayer, [](int) { return 128; }},
  };
  for (const Case& c : cases)
    for (int v : {0, 1, 77, 254, 255}) {
      fillUniform(1, static_cast<uint8_t>(v));
      c.run(1, 2);
      EXPECT_EQ(snapshot(2), Bytes(snapshot(1).size(), static_cast<uint8_t>(c.expect(v)))) << "value " << v;
    }
}

TEST_F(Filters, SingleWhitePixel) {
  auto at = [](int x, int y) { return pixelAt(2, x, y)[1]; };
  auto setup = [] {
    fillUniform(1, 0);
    std::memset(pixelAt(1, 5, 7), 255, 3);
  };
  setup();
  dilateLayer(1, 2);
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x) EXPECT_EQ(at(x, y), (std::abs(x - 5) <= 1 && std::abs(y - 7) <= 1) ? 255 : 0);
  for (auto op : {erodeLayer, medianLayer}) {
    setup();
    op(1, 2);
    EXPECT_EQ(snapshot(2), Bytes(snapshot(2).size(), 0));
  }
  setup();
  blurLayer(1, 2);
  // The weights 4, 2 and 1 out of 16 give 63.75, 31.875 and 15.94, all truncated.
  EXPECT_EQ(at(5, 7), 63);
  EXPECT_EQ(at(4, 7), 31);
  EXPECT_EQ(at(5, 8), 31);
  EXPECT_EQ(at(6, 6), 15);
  EXPECT_EQ(at(7, 7), 0);
}

TEST_F(Filters, VerticalStepAndGradients) {
  // Black left half, white right half: the step columns 15/16 and, by wrap-around, 0/31.
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x) std::memset(pixelAt(1, x, y), x < 16 ? 0 : 255, 3);
  edgeVLayer(1, 2);
  edgeHLayer(1, 3);
  for (int x = 0; x < layerWidth; ++x) {
    EXPECT_EQ(pixelAt(2, x, 3)[0], (x == 0 || x == 15 || x == 16 || x == 31) ? 255 : 0) << x;
    EXPECT_EQ(pixelAt(3, x, 3)[0], 0);
  }
  // Rising to the right gives gx < 0, gy = 0: 0; rising to the left gives 127.
  for (int y = 0; y < layerHeight; ++y)
    for (int x = 0; x < layerWidth; ++x) {
      std::memset(pixelAt(1, x, y), 4 * x, 3);
      std::memset(pixelAt(2, x, y), 200 - 4 * x, 3);
    }
  sculptureLayer(1, 3);
  sculptureLayer(2, 4);
  // Column 10 is far from the wrap-around, where the ramp jumps back. Its neighbours differ by 8,
  // so gx is -32 here and 32 in the mirrored ramp.
  EXPECT_EQ(pixelAt(3, 10, 5)[2], 0);
  EXPECT_EQ(pixelAt(4, 10, 5)[2], 127);
}

TEST(FilterTables, SculptureTableMatchesTheFormulaForEveryGradient) {
  const SculptureTable& table = sculptureTable();
  // Each gradient has weights 1, 2, 1 on either side, so it cannot exceed 4 * 255 = 1020 in size.
  for (int gx = -1020; gx <= 1020; ++gx)
    for (int gy = -1020; gy <= 1020; ++gy)
      ASSERT_EQ(sculptureValue(table, gx, gy), sculptureRef(gx, gy)) << gx << "," << gy;
}

TEST(FilterTables, EmbossGradientsBeyondTheTableGive255) {
  // |gx|, |gy| <= 128 + 3 * 255: every sum of squares past the table must have intSqrt >= 255.
  const uint32_t most = 2u * 893u * 893u;
  // A root of 255 needs a sum of at least 255 * 255 = 65025, so a table much shorter than that
  // would fail here.
  for (uint32_t n = kEmbossRootSize; n <= most; ++n) ASSERT_GE(intSqrt(n), 255u) << n;
}

TEST_F(Filters, MotionBlurRadii) {
  fillRandom(1, 9);
  const Bytes src = snapshot(1);
  // 0 copies; 1 is 1-2-1; 15 and 31 reach round the 32-pixel row, 70 wraps more than twice.
  for (int radius : {0, 1, 2, 15, 31, 70}) {
    motionBlur(1, 2, radius);
    EXPECT_EQ(snapshot(2), referenceMotionBlur(src, radius)) << "radius " << radius;
  }
  motionBlur(1, 2, 0);
  EXPECT_EQ(snapshot(2), src);
  // A negative radius would divide by zero: the destination is left as it was.
  fillUniform(3, 9);
  motionBlur(1, 3, -1);
  motionBlur(1, 3, INT_MIN);
  EXPECT_EQ(snapshot(3), Bytes(src.size(), 9));
  // The largest radius finishes at once; its weights are nearly flat, so each value is within
  // one of the row mean.
  motionBlur(1, 3, INT_MAX);
  // referenceMotionBlur cannot check this radius: radius + 1 overflows an int, and its loop would
  // need about four billion steps per value.
  for (int y = 0; y < layerHeight; ++y)
    for (int c = 0; c < 3; ++c) {
      double mean = 0;
      for (int x = 0; x < layerWidth; ++x) mean += pixelAt(1, x, y)[c];
      mean /= layerWidth;
      for (int x = 0; x < layerWidth; ++x) EXPECT_NEAR(pixelAt(3, x, y)[c], mean, 1.0);
    }
}

TEST_F(Filters, MakeTilableBorders) {
  // On the square layer border 0 makes den 0 (the fixed scale); negative and huge borders push
  // r2 far past the layer, where den turns negative.
  for (int size : {0, 1}) {
    if (size == 1) {
      ASSERT_TRUE(initLayers(16, 16));
    }
    fillRandom(1, 4);
    fillRandom(2, 5);
    const Bytes src = snapshot(1), before = snapshot(2);
    for (int border : {0, 3, 8, -5, INT_MAX, INT_MIN}) {
      // Pixels inside the circle keep the destination's content, so each border has to start from
      // the same picture. Border -5 on the 32 by 16 layer gives r2 = 441, above the largest
      // squared distance of 320, and nothing is written.
      restore(2, before);
      makeTilable(1, 2, border);
      EXPECT_EQ(snapshot(2), referenceTilable(src, before, border)) << "border " << border;
    }
    makeTilable(1, 1, 3);
    EXPECT_EQ(snapshot(1), referenceTilable(src, src, 3));
  }
}

}  // namespace
