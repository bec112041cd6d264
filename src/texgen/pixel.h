// Pixel helpers shared by the operation families. Each follows the generator's arithmetic
// convention (see layers.h); several operations depend on their exact, approximate results.
//
// Two clarifications of that convention, followed by every operation family:
//  - an expression that is truncated straight to an integer ("..., truncated") is truncated from
//    its double value; it is not rounded to float first;
//  - every float-to-int conversion goes through truncToInt below (NaN gives 0, out-of-range values
//    saturate), never a plain cast, so damaged scripts cannot reach undefined behaviour.
#pragma once

#include <cstdint>

// Truncation toward zero with saturation: NaN -> 0, >= 2^31 -> INT32_MAX, <= -2^31 - 1 -> INT32_MIN.
inline int32_t truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// 255 if v >= 255, 0 if v <= 0 (NaN counts as 0), otherwise v truncated.
uint8_t clampByte(float v);

// Cosine-weighted blend of four RGB pixels c00 (x, y), c10 (x+1, y), c01 (x, y+1), c11 (x+1, y+1).
void cosineBlend(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01, const uint8_t* c11,
                 float fx, float fy, uint8_t out[3]);

// The one-axis weight of cosineBlend: (1 - cos(pi * f)) * 0.5 as a float. Loops that reuse a
// fraction for a whole row or column may precompute it; blendWeighted then gives the same bytes.
float cosineWeight(float f);
void blendWeighted(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01, const uint8_t* c11,
                   float wx, float wy, uint8_t out[3]);

// Wrapped, cosine-interpolated sample of buffer `layer` (0..5) at real coordinates.
void sampleLayer(int layer, float x, float y, uint8_t out[3]);

// Bit-trick square root approximation (exact at 1 and 4, about 6 % high at 2).
float fastSqrt(float v);

// Newton iteration on unsigned integers; one too high for some n (8 -> 3, 48 -> 7).
uint32_t intSqrt(uint32_t n);

struct Hsv { float h, s, v; };   // h in degrees 0..360, or -1 for grey; s 0..1; v 0..255
struct Rgb { float r, g, b; };
Hsv rgbToHsv(float r, float g, float b);
// Hues more than 100 turns away from 0..360 (and infinite ones) are first reduced with fmod: the
// exact add-360 loop would take millions of steps or never end. A hue that is NaN (or a saturation
// that makes the sector index leave 0..5) gives black.
Rgb hsvToRgb(float h, float s, float v);
// The hue reduction hsvToRgb starts with (whole turns into 0 <= h < 360; NaN stays NaN).
float hsvToRgbHue(float h);

// rgbToHsv of a byte colour without branches on the colour (the colour operations run it per
// pixel, where the branches of the general code mispredict). It gives the very floats rgbToHsv
// gives: channel differences of bytes are exact integers, so (max - b) - (max - g) is g - b; only
// the red sector can give a negative hue, at least -60, which one turn brings into 0..360.
inline Hsv byteRgbToHsv(int r, int g, int b) {
  const int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int d = max - min;
  const bool red = r == max, green = !red && g == max;
  const int num = red ? g - b : green ? b - r : r - g;
  const double offset = red ? 0.0 : green ? 2.0 : 4.0;
  // Divisors of 1 on grey pixels only keep the unused quotients finite.
  const double dd = d != 0 ? d : 1, dmax = max != 0 ? max : 1;
  float h = static_cast<float>(offset + num / dd);
  h = static_cast<float>(h * 60.0);
  const float wrapped = static_cast<float>(h + 360.0);
  Hsv out;
  out.v = static_cast<float>(max);
  out.s = d != 0 ? static_cast<float>(d / dmax) : 0.0f;
  out.h = d == 0 ? -1.0f : h < 0.0f ? wrapped : h;
  return out;
}
