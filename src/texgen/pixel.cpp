/*
 * Converts between floats, bytes and colours, approximates square roots and samples layers.
 * sampleLayer splits each coordinate into a wrapped integer part and a fraction, cosineBlend turns
 * the fractions into weights, and blendWeighted mixes the four neighbours with them. Both colour
 * conversions pass hues through normaliseHue. Only sampleLayer reads shared state, so initLayers
 * must have succeeded before it runs.
 */
#include "pixel.h"

#include <cmath>
#include <cstring>

#include "layers.h"

uint8_t clampByte(float v) {
  if (v >= 255.0f) return 255;
  if (v > 0.0f) return static_cast<uint8_t>(static_cast<int>(v));
  return 0;  // v <= 0 or NaN
}

float cosineWeight(float f) {
  // Cosine is even, so the negative fraction of a negative coordinate weighs the same as its
  // magnitude. A fraction of 0.25 gives about 0.146, and 0.5 gives 0.5.
  return static_cast<float>((1.0 - std::cos(static_cast<double>(kPi) * f)) * 0.5);
}

void blendWeighted(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01, const uint8_t* c11,
                   float wx, float wy, uint8_t out[3]) {
  const double ax = wx, ay = wy;
  // Each product is rounded to float before the sum uses it. The AVX2 blend repeats this rounding,
  // so dropping it here could make the two kernels' bytes differ.
  const float w00 = static_cast<float>((1.0 - ax) * (1.0 - ay));
  const float w10 = static_cast<float>(ax * (1.0 - ay));
  const float w01 = static_cast<float>((1.0 - ax) * ay);
  const float w11 = static_cast<float>(ax * ay);
  for (int c = 0; c < 3; ++c) {
    const double sum = c00[c] * static_cast<double>(w00) + c10[c] * static_cast<double>(w10) +
                       c01[c] * static_cast<double>(w01) + c11[c] * static_cast<double>(w11);
    out[c] = static_cast<uint8_t>(truncToInt(sum));
  }
}

void cosineBlend(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01, const uint8_t* c11,
                 float fx, float fy, uint8_t out[3]) {
  blendWeighted(c00, c10, c01, c11, cosineWeight(fx), cosineWeight(fy), out);
}

void sampleLayer(int layer, float x, float y, uint8_t out[3]) {
  const int32_t ix = truncToInt(x), iy = truncToInt(y);
  const float fx = static_cast<float>(static_cast<double>(x) - ix);
  const float fy = static_cast<float>(static_cast<double>(y) - iy);
  // Unsigned arithmetic for the +1: a saturated coordinate must wrap, not overflow.
  const int x0 = static_cast<int>(static_cast<uint32_t>(ix) & static_cast<uint32_t>(widthMask));
  // Masking makes the right neighbour wrap: at width 256, x = 255.5 blends columns 255 and 0
  // equally.
  const int x1 = static_cast<int>((static_cast<uint32_t>(ix) + 1u) & static_cast<uint32_t>(widthMask));
  const int y0 = static_cast<int>(static_cast<uint32_t>(iy) & static_cast<uint32_t>(heightMask));
  const int y1 = static_cast<int>((static_cast<uint32_t>(iy) + 1u) & static_cast<uint32_t>(heightMask));
  cosineBlend(pixelAt(layer, x0, y0), pixelAt(layer, x1, y0), pixelAt(layer, x0, y1),
              pixelAt(layer, x1, y1), fx, fy, out);
}

float fastSqrt(float v) {
  int32_t b;
  std::memcpy(&b, &v, sizeof b);
  // 64-bit so that negative inputs (outside the domain) stay defined; for v >= 0 this is the
  // 32-bit computation exactly.
  int64_t t = static_cast<int64_t>(b) - 0x3F800000;
  // Halving the distance from the bit pattern of 1.0 halves the exponent. For 4.0 (0x40800000) the
  // distance 0x01000000 becomes 0x00800000, giving 0x40000000, which is 2.0. An input of 0 gives a
  // tiny positive number, not 0.
  t >>= 1;
  t += 0x3F800000;
  const uint32_t bits = static_cast<uint32_t>(t);
  float r;
  std::memcpy(&r, &bits, sizeof r);
  return r;
}

uint32_t intSqrt(uint32_t n) {
  if (n == 0) return 0;
  uint32_t x = n, previous = 0;
  for (;;) {
    // The sum wraps only for n = 2^32 - 1 on the first step; y is then 0 and the loop ends.
    const uint32_t y = (n / x + x) / 2;
    const uint32_t diff = previous - y;
    // A drop of one also ends the loop: for 8 the estimates run 4, 3, and 3 is returned without
    // another step.
    if (diff == 0 || diff == 1) return y;
    previous = y;
    x = y;
  }
}

// Brings a hue into 0 <= h < 360 by whole turns, one float step at a time as the colour
// operations expect. Hues beyond 100 turns are reduced with fmod first so the loop stays short.
static float normaliseHue(float h) {
  if (std::isnan(h)) return h;
  if (h < -36000.0f || h >= 36360.0f) {
    // fmod keeps the sign of its argument: -36010 leaves -10, which the next line turns into 350.
    double r = std::fmod(static_cast<double>(h), 360.0);  // NaN for infinities
    if (r < 0) r += 360.0;
    h = static_cast<float>(r);
    if (std::isnan(h)) return h;
  }
  while (h < 0.0f) h = static_cast<float>(h + 360.0);
  while (h >= 360.0f) h = static_cast<float>(h - 360.0);
  return h;
}

Hsv rgbToHsv(float r, float g, float b) {
  float max = r, min = r;
  if (g > max) max = g;
  if (b > max) max = b;
  if (g < min) min = g;
  if (b < min) min = b;
  Hsv out;
  out.v = max;
  out.s = max != 0.0f ? static_cast<float>((static_cast<double>(max) - min) / max) : 0.0f;
  // Greys, black included, must leave here because d would be 0 in the divisions below.
  if (out.s == 0.0f) {
    out.h = -1.0f;
    return out;
  }
  const float d = static_cast<float>(static_cast<double>(max) - min);
  const float rc = static_cast<float>(static_cast<double>(max) - r);
  const float gc = static_cast<float>(static_cast<double>(max) - g);
  const float bc = static_cast<float>(static_cast<double>(max) - b);
  float h;
  // Ties go to the first match, red before green before blue. Magenta (255, 0, 255) takes the red
  // branch: (0 - 255) / 255 = -1, so -60 degrees, normalised to 300.
  if (r == max)
    h = static_cast<float>((static_cast<double>(bc) - gc) / d);
  else if (g == max)
    h = static_cast<float>(2.0 + (static_cast<double>(rc) - bc) / d);
  else
    h = static_cast<float>(4.0 + (static_cast<double>(gc) - rc) / d);
  h = static_cast<float>(h * 60.0);
  out.h = normaliseHue(h);
  return out;
}

float hsvToRgbHue(float h) { return normaliseHue(h); }

Rgb hsvToRgb(float h, float s, float v) {
  h = normaliseHue(h);
  // Without saturation the hue is ignored, so the -1 that rgbToHsv gives greys converts back to
  // the same grey.
  if (s == 0.0f) return {v, v, v};
  h = static_cast<float>(h * 0.016666667);
  // The whole part picks the 60-degree sector and f is the position inside it. Hue 180 with s = 1,
  // v = 255 gives i = 3, f = 0, p = 0, q = 255, hence (0, 255, 255).
  const float i = std::trunc(h);
  const float f = static_cast<float>(static_cast<double>(h) - i);
  const double ds = s, dv = v, df = f;
  const float p = static_cast<float>((1.0 - ds) * dv);
  const float q = static_cast<float>((1.0 - ds * df) * dv);
  const float t = static_cast<float>((1.0 - (1.0 - df) * ds) * dv);
  if (i == 0.0f) return {v, t, p};
  if (i == 1.0f) return {q, v, p};
  if (i == 2.0f) return {p, v, t};
  if (i == 3.0f) return {p, q, v};
  if (i == 4.0f) return {t, p, v};
  if (i == 5.0f) return {v, p, q};
  return {0.0f, 0.0f, 0.0f};
}
