// The layer combiners. Each channel result depends on the two channel bytes only, through
// per-layer factors a * weightA and b * weightB; those products are exact in double, so they are
// tabulated once per call (256 entries per source) and the pixel loops only add and compare.
#include "combiners.h"

#include <cmath>
#include <cstring>

#include "layers.h"
#include "pixel.h"

namespace {

// clampByte's rule, inline for the pixel loops: 255 from 255 up, 0 for v <= 0 and NaN.
inline uint8_t clampToByte(float v) {
  if (v >= 255.0f) return 255;
  if (v > 0.0f) return static_cast<uint8_t>(static_cast<int>(v));
  return 0;
}

template <class F>
void combine(int sourceA, int sourceB, int destination, F value) {
  const size_t bytes = static_cast<size_t>(layerWidth) * layerHeight * 3;
  const uint8_t* a = layers[sourceA];
  const uint8_t* b = layers[sourceB];
  uint8_t* out = layers[destination];
  for (size_t i = 0; i < bytes; ++i) out[i] = value(a[i], b[i]);
}

struct Weighted {
  double a[256], b[256];
  Weighted(float weightA, float weightB) {
    for (int v = 0; v < 256; ++v) {
      a[v] = v * static_cast<double>(weightA);
      b[v] = v * static_cast<double>(weightB);
    }
  }
};

struct Truncated {
  int32_t a[256], b[256];
  Truncated(float weightA, float weightB) {
    for (int v = 0; v < 256; ++v) {
      a[v] = truncToInt(v * static_cast<double>(weightA));
      b[v] = truncToInt(v * static_cast<double>(weightB));
    }
  }
};

}  // namespace

void addLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Weighted w(weightA, weightB);
  combine(sourceA, sourceB, destination,
          [&w](uint8_t a, uint8_t b) { return clampToByte(static_cast<float>(w.a[a] + w.b[b])); });
}

void mulLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  // The constant is the single-precision 0.00392156862745 (a little above 1/255, so that
  // 255 * 255 with weights 1 gives 255); m is the product of the two weights and that constant,
  // evaluated in double like every expression here and stored once as a float.
  const float m = static_cast<float>(static_cast<double>(weightA) * weightB * static_cast<double>(0.00392156862745f));
  combine(sourceA, sourceB, destination,
          [m](uint8_t a, uint8_t b) { return clampToByte(static_cast<float>((a * b) * static_cast<double>(m))); });
}

void minCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Weighted w(weightA, weightB);
  combine(sourceA, sourceB, destination, [&w](uint8_t a, uint8_t b) { return w.a[a] < w.b[b] ? a : b; });
}

void maxCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Weighted w(weightA, weightB);
  combine(sourceA, sourceB, destination, [&w](uint8_t a, uint8_t b) { return w.a[a] > w.b[b] ? a : b; });
}

void xorLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Truncated t(weightA, weightB);
  combine(sourceA, sourceB, destination, [&t](uint8_t a, uint8_t b) { return static_cast<uint8_t>((t.a[a] ^ t.b[b]) & 255); });
}

void orLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Truncated t(weightA, weightB);
  combine(sourceA, sourceB, destination, [&t](uint8_t a, uint8_t b) { return static_cast<uint8_t>((t.a[a] | t.b[b]) & 255); });
}

void andLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const Truncated t(weightA, weightB);
  combine(sourceA, sourceB, destination, [&t](uint8_t a, uint8_t b) { return static_cast<uint8_t>((t.a[a] & t.b[b]) & 255); });
}

namespace {

// Rounds of randCombineLayers for one source: round(W * H * w * 1.5) with halves to even, none
// for a negative or NaN product, and at most kMaxRoundsPerPixel * W * H: far beyond that every
// pixel has long been hit, and the bound keeps absurd weights from running for hours.
constexpr int kMaxRoundsPerPixel = 64;

int64_t scatterRounds(float weight) {
  const double pixels = static_cast<double>(layerWidth) * layerHeight;
  const float w = static_cast<float>(static_cast<double>(weight) * 1.5);
  const double n = pixels * w;
  const double limit = pixels * kMaxRoundsPerPixel;
  if (!(n > 0.0)) return 0;
  if (n >= limit) return static_cast<int64_t>(limit);
  const double down = std::floor(n), rest = n - down;
  const double r = rest > 0.5 ? down + 1.0 : rest < 0.5 ? down : (std::fmod(down, 2.0) == 0.0 ? down : down + 1.0);
  return static_cast<int64_t>(r);
}

}  // namespace

void randCombineLayers(int sourceA, int sourceB, int destination, float weightA, float weightB) {
  const size_t bytes = static_cast<size_t>(layerWidth) * layerHeight * 3;
  std::memset(layers[kScratch], 127, bytes);
  const int64_t roundsA = scatterRounds(weightA), roundsB = scatterRounds(weightB);
  // nextRandom's sequence, kept in a local so the loop does not call out per draw; the state is
  // handed back to randomSeed at the end.
  uint32_t seed = 0x02B49C6Au;
  auto draw = [&seed]() -> uint32_t {
    seed *= 22695477u;
    return seed >> 16;
  };
  const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);
  const size_t w = static_cast<size_t>(layerWidth);
  const uint8_t* a = layers[sourceA];
  const uint8_t* b = layers[sourceB];
  uint8_t* s = layers[kScratch];
  auto copy = [&](const uint8_t* from, uint32_t x, uint32_t y) {
    const size_t at = (y * w + x) * 3;
    s[at] = from[at];
    s[at + 1] = from[at + 1];
    s[at + 2] = from[at + 2];
  };
  for (int64_t i = 0, j = 0; i < roundsA || j < roundsB;) {
    if (i < roundsA) {
      const uint32_t r1 = draw(), r2 = draw();
      copy(a, (r1 >> 1) & wm, r2 & hm);
      const uint32_t r3 = draw(), r4 = draw();
      copy(a, r3 & wm, (r4 >> 2) & hm);
      ++i;
    }
    if (j < roundsB) {
      const uint32_t r5 = draw(), r6 = draw();
      copy(b, r6 & wm, (r5 >> 1) & hm);
      const uint32_t r7 = draw(), r8 = draw();
      copy(b, (r8 >> 2) & wm, r7 & hm);
      ++j;
    }
  }
  randomSeed = seed;
  std::memcpy(layers[destination], s, bytes);
}
