// Pixel helpers shared by the operation families. Each follows the generator's arithmetic
// convention (see layers.h); several operations depend on their exact, approximate results.
#pragma once

#include <cstdint>

// 255 if v >= 255, 0 if v <= 0 (NaN counts as 0), otherwise v truncated.
uint8_t clampByte(float v);

// Cosine-weighted blend of four RGB pixels c00 (x, y), c10 (x+1, y), c01 (x, y+1), c11 (x+1, y+1).
void cosineBlend(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01, const uint8_t* c11,
                 float fx, float fy, uint8_t out[3]);

// Wrapped, cosine-interpolated sample of buffer `layer` (0..5) at real coordinates.
void sampleLayer(int layer, float x, float y, uint8_t out[3]);

// Bit-trick square root approximation (exact at 1 and 4, about 6 % high at 2).
float fastSqrt(float v);

// Newton iteration on unsigned integers; one too high for some n (8 -> 3, 48 -> 7).
uint32_t intSqrt(uint32_t n);

struct Hsv { float h, s, v; };   // h in degrees 0..360, or -1 for grey; s 0..1; v 0..255
struct Rgb { float r, g, b; };
Hsv rgbToHsv(float r, float g, float b);
Rgb hsvToRgb(float h, float s, float v);
