// The colour operations. Every per-channel operation is a function of the byte alone, so each
// builds a 256-entry table per channel with the exact formula and then maps the layer through
// it; the HSV operations work on whole pixels (colour_hsv.h).
#include "colour.h"

#include <cmath>

#include "colour_hsv.h"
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
  hsvPixels(bestRowKernel(), HsvStep::scale, hue, saturation, value, layers[source], layers[destination],
            static_cast<size_t>(layerWidth) * layerHeight);
}

void adjustLayerHSV(int source, int destination, float hue, float saturation, float value) {
  hsvPixels(bestRowKernel(), HsvStep::adjust, hue, saturation, value, layers[source], layers[destination],
            static_cast<size_t>(layerWidth) * layerHeight);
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
