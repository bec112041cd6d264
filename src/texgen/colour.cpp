// The colour operations. Every per-channel operation is a function of the byte alone, so each
// builds a 256-entry table per channel with the exact formula and then maps the layer through
// it; the HSV operations work on whole pixels.
#include "colour.h"

#include <cmath>

#include "layers.h"
#include "pixel.h"

namespace {

struct ChannelTables {
  uint8_t lut[3][256];
};

void applyTables(int source, int destination, const ChannelTables& t) {
  const size_t pixels = static_cast<size_t>(layerWidth) * layerHeight;
  const uint8_t* in = layers[source];
  uint8_t* out = layers[destination];
  for (size_t i = 0; i < pixels; ++i) {
    out[3 * i] = t.lut[0][in[3 * i]];
    out[3 * i + 1] = t.lut[1][in[3 * i + 1]];
    out[3 * i + 2] = t.lut[2][in[3 * i + 2]];
  }
}

template <class F>
void mapChannels(int source, int destination, F value) {
  ChannelTables t;
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) t.lut[c][v] = value(c, v);
  applyTables(source, destination, t);
}

// Nearest integer, halves to even, independent of the floating-point rounding mode.
double roundHalfEven(double v) {
  const double down = std::floor(v), rest = v - down;
  if (rest > 0.5) return down + 1.0;
  if (rest < 0.5) return down;
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

uint8_t toByte(double v) {
  const int32_t i = truncToInt(v);
  return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
}

// Counts each channel of the source: hist[c][value].
void histograms(int source, uint32_t hist[3][256]) {
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) hist[c][v] = 0;
  const size_t pixels = static_cast<size_t>(layerWidth) * layerHeight;
  const uint8_t* in = layers[source];
  for (size_t i = 0; i < pixels; ++i) {
    ++hist[0][in[3 * i]];
    ++hist[1][in[3 * i + 1]];
    ++hist[2][in[3 * i + 2]];
  }
}

// The cumulative curve both histogram operations use: acc starts at `start` and grows by
// hist[i] * k; each step is stored as a float and rounded to the table entry.
void cumulativeCurve(const uint32_t hist[256], float start, float k, uint8_t lut[256]) {
  float acc = start;
  for (int i = 0; i < 256; ++i) {
    acc = static_cast<float>(acc + hist[i] * static_cast<double>(k));
    // The curve ends at 255 (or hi) up to float rounding; the clamp only guards the byte.
    lut[i] = toByte(roundHalfEven(acc));
  }
}

// hsvToRgb, the byte conversion included, with the sector picked from a table instead of a
// chain of branches. A hue within one turn of 0..360 takes the one step hsvToRgb's reduction
// would take; any other (NaN and infinities included) goes through that reduction itself.
inline void hsvToBytes(float h, float s, float v, uint8_t* out) {
  if (!(h >= 0.0f && h < 360.0f)) {
    const float turned = static_cast<float>(h < 0.0f ? h + 360.0 : h - 360.0);
    h = turned >= 0.0f && turned < 360.0f ? turned : hsvToRgbHue(h);
  }
  h = static_cast<float>(h * 0.016666667);
  const float i = std::trunc(h);
  const float f = static_cast<float>(static_cast<double>(h) - i);
  const double ds = s, dv = v, df = f;
  const float vals[5] = {v, static_cast<float>((1.0 - ds) * dv), static_cast<float>((1.0 - ds * df) * dv),
                         static_cast<float>((1.0 - (1.0 - df) * ds) * dv), 0.0f};
  // Rows 0..5: the sectors as (v, p, q, t) indices; 6: black for a sector outside 0..5 (a NaN
  // hue, or one that the scaling rounds up to 6); 7: grey for saturation 0.
  static constexpr uint8_t kPick[8][3] = {{0, 3, 1}, {2, 0, 1}, {1, 0, 3}, {1, 2, 0},
                                          {3, 1, 0}, {0, 1, 2}, {4, 4, 4}, {0, 0, 0}};
  const int row = s == 0.0f ? 7 : (i >= 0.0f && i <= 5.0f) ? static_cast<int>(i) : 6;
  out[0] = static_cast<uint8_t>(truncToInt(vals[kPick[row][0]]));
  out[1] = static_cast<uint8_t>(truncToInt(vals[kPick[row][1]]));
  out[2] = static_cast<uint8_t>(truncToInt(vals[kPick[row][2]]));
}

// The HSV operations are pure functions of the source pixel: the byte colour to HSV, the step
// on the three values, the clamps, and back to bytes.
template <class Step>
void hsvPixels(int source, int destination, Step step) {
  const size_t pixels = static_cast<size_t>(layerWidth) * layerHeight;
  const uint8_t* in = layers[source];
  uint8_t* out = layers[destination];
  for (size_t i = 0; i < pixels; ++i) {
    Hsv c = byteRgbToHsv(in[3 * i], in[3 * i + 1], in[3 * i + 2]);
    step(c);
    if (c.s > 1.0f)
      c.s = 1.0f;
    else if (c.s < 0.0f)
      c.s = 0.0f;
    if (c.v > 255.0f)
      c.v = 255.0f;
    else if (c.v < 0.0f)
      c.v = 0.0f;
    hsvToBytes(c.h, c.s, c.v, out + 3 * i);
  }
}

}  // namespace

void invertLayer(int source, int destination) {
  mapChannels(source, destination, [](int, int v) { return static_cast<uint8_t>(255 - v); });
}

void scaleLayerRGB(int source, int destination, float red, float green, float blue) {
  const float f[3] = {red, green, blue};
  mapChannels(source, destination, [&f](int c, int v) { return clampByte(static_cast<float>(v * static_cast<double>(f[c]))); });
}

void adjustLayerRGB(int source, int destination, int red, int green, int blue) {
  const int f[3] = {red, green, blue};
  mapChannels(source, destination, [&f](int c, int v) {
    const int64_t sum = static_cast<int64_t>(v) + f[c];  // 64 bits: offsets may be any int
    return static_cast<uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
  });
}

void sineLayerRGB(int source, int destination, float red, float green, float blue) {
  float fpi[3];
  const float f[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c) fpi[c] = static_cast<float>(static_cast<double>(f[c]) * kPi);
  mapChannels(source, destination, [&fpi](int c, int v) {
    // (sin + 1) * 127.5 lies in 0..255; a NaN factor truncates to 0.
    return static_cast<uint8_t>(truncToInt((std::sin(v * static_cast<double>(fpi[c])) + 1.0) * 127.5));
  });
}

void woodLayer(int source, int destination, int bits) {
  // 32-bit shifts with their counts taken modulo 32, as the rotation is defined for any bits.
  const uint32_t left = static_cast<uint32_t>(bits) & 31u, right = (8u - static_cast<uint32_t>(bits)) & 31u;
  mapChannels(source, destination, [left, right](int, int v) {
    const uint32_t c = static_cast<uint32_t>(v);
    return static_cast<uint8_t>(((c << left) | (c >> right)) & 255u);
  });
}

void scaleLayerHSV(int source, int destination, float hue, float saturation, float value) {
  hsvPixels(source, destination, [=](Hsv& c) {
    c.h = static_cast<float>(static_cast<double>(c.h) * hue);
    c.s = static_cast<float>(static_cast<double>(c.s) * saturation);
    c.v = static_cast<float>(static_cast<double>(c.v) * value);
  });
}

void adjustLayerHSV(int source, int destination, float hue, float saturation, float value) {
  hsvPixels(source, destination, [=](Hsv& c) {
    c.h = static_cast<float>(static_cast<double>(c.h) + hue);
    c.s = static_cast<float>(static_cast<double>(c.s) + saturation);
    c.v = static_cast<float>(static_cast<double>(c.v) + value);
  });
}

void equalizeRGB(int source, int destination) {
  uint32_t hist[3][256];
  histograms(source, hist);
  const float k = static_cast<float>(255.0 / (static_cast<double>(layerWidth) * layerHeight));
  ChannelTables t;
  for (int c = 0; c < 3; ++c) cumulativeCurve(hist[c], 0.0f, k, t.lut[c]);
  applyTables(source, destination, t);
}

void stretchRGB(int source, int destination) {
  uint32_t hist[3][256];
  histograms(source, hist);
  ChannelTables t;
  for (int c = 0; c < 3; ++c) {
    int lo = 0, hi = 255;
    while (lo < 255 && hist[c][lo] == 0) ++lo;
    while (hi > 0 && hist[c][hi] == 0) --hi;
    const float k = static_cast<float>((hi - lo) / (static_cast<double>(layerWidth) * layerHeight));
    cumulativeCurve(hist[c], static_cast<float>(lo), k, t.lut[c]);
  }
  applyTables(source, destination, t);
}
