// A picture being drawn: linear floating-point colour plus a coverage plane, with the few
// operations every renderer shares. Colours are 0..1 per channel; conversion to bytes happens once,
// at the end, with a fixed rounding rule so that the output is the same on every run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "vec.h"

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Vec3> rgb;       // width * height, rows top first
  std::vector<double> cover;   // 0..1: how much of the pixel the shape covers (masks, own alpha)

  Vec3& at(int x, int y) { return rgb[static_cast<size_t>(y) * width + x]; }
  const Vec3& at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  double& coverAt(int x, int y) { return cover[static_cast<size_t>(y) * width + x]; }
  double coverAt(int x, int y) const { return cover[static_cast<size_t>(y) * width + x]; }
};

Canvas makeCanvas(int width, int height);

// Runs body(y) for every row. Rows are shared out among threads, but every row is computed by
// exactly one call whose result depends only on y, so the picture never depends on scheduling.
void forEachRow(int height, const std::function<void(int)>& body);

// 0..1 to 0..255: clamp, scale, round half up. Bytes are R, G, B interleaved.
uint8_t toByte(double v);
std::vector<uint8_t> canvasBytes(const Canvas& c);
// The coverage plane as a grey picture in R, G and B (the form in which masks are stored).
std::vector<uint8_t> coverageBytes(const Canvas& c);

// Separable Gaussian blur of colour (and coverage), wrapping nothing: outside pixels count as black.
void blurCanvas(Canvas& c, double sigma);

// Rotates the picture by 180 degrees in place.
void rotate180(Canvas& c);

// Filmic-looking tone curve from linear light to display values (0..1), then a 2.2 gamma.
Vec3 toneMap(Vec3 linear);
