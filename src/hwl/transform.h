// Wavelet transform, quantisation and byte conversion: the numeric core of the codec, shared by
// the decoder, the encoder and the tests.
//
// Number rules (they decide every output byte):
//  - each formula is evaluated in x87 extended precision (long double, 64-bit significand) with its
//    decimal constants as long double literals, and rounded to binary64 when its result is stored;
//  - every stored value is a binary64: plane values, the pair rule's outputs, the dequantisation
//    factor, the quantisation scale, Y/U/V of the forward colour conversion, R and B before G;
//  - the Haar factor k is the binary64 0.7071067811865476 (1/sqrt(2) computed in binary64 is one
//    ulp lower, which would change pictures);
//  - real-to-integer conversions round to nearest, halves to even, and saturate (NaN gives 0).
//
// Planes are raster ordered (index = row * stride + column). Level i of the transform works on the
// top-left (width >> i) x (height >> i) block and leaves its low-pass quarter top-left; scale table
// entry i belongs to level i's detail region, entry L + 1 to the final low-pass band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the codec's results are defined in x87 extended precision");

using ScaleTable = std::array<double, 18>;  // L + 2 <= 18 entries are used

constexpr double kHaarK = 0.7071067811865476;

// ---- Decode direction ----

// Integer plane times 1 / table entry of its region (0 when the entry is 0).
void dequantisePlane(const int32_t* coefficients, double* plane, int width, int height, int levels,
                     const ScaleTable& table);
void dequantiseColour(const int32_t* const coefficients[3], double* const planes[3], int width,
                      int height, int levels, const ScaleTable tables[3]);

// Rebuilds the blockWidth x blockHeight block at the top-left of `source` (levels + 1 transform
// levels) into `destination` (may be `source`). The source is used as scratch. Blocks that are odd
// at some level leave their last row or column unreconstructed.
void inverseWavelet(double* source, double* destination, int blockWidth, int blockHeight,
                    int stride, int planeHeight, int levels);
// The same with a caller's scratch plane of stride * blockHeight values (reused across calls).
void inverseWaveletWith(double* source, double* destination, int blockWidth, int blockHeight,
                        int stride, int levels, double* scratch);
// Y, U, V in (used as scratch), R, G, B out.
void inverseWaveletColour(double* y, double* u, double* v, double* r, double* g, double* b,
                          int width, int height, int stride, int planeHeight, int levels);

// One pass of the pair rule over a sequence of n low-pass values lo[0], lo[step], ... followed by
// n high-pass values hi[0], hi[step], ...; writes out[0], out[outStep], ... (2n values). Exposed
// for tests; the transform uses a row-oriented form of the same rule.
void reconstructPairs(const double* lo, const double* hi, int step, int n, double* out, int outStep);

// Byte conversion: <= 0 (and NaN) gives 0, >= 255 gives 255, otherwise nearest, halves to even.
uint8_t realToByte(double v);
void planeToGrey(const double* plane, int width, int height, uint8_t* pixels);
void planesToBgra(const double* r, const double* g, const double* b, int width, int height,
                  uint8_t* pixels);

// Y, U, V of one stage into blue, green, red, 0 bytes: the fused form of the colour conversion
// followed by planesToBgra, with the same stored intermediates.
void yuvToBgra(const double* y, const double* u, const double* v, int width, int height,
               uint8_t* pixels);

// The same values as dequantisePlane, four at a time.
void dequantisePlaneFast(const int32_t* coefficients, double* plane, int width, int height,
                         int levels, const ScaleTable& table);

// The decoder's path: the same values as inverseWaveletWith(plane, plane, width, height, width,
// levels, ...) and then planeToGrey or yuvToBgra, without writing the levels back into the
// coefficient planes. scratch holds inverseScratchSize(width, height) values per plane.
size_t inverseScratchSize(int width, int height);
// out must not overlap the coefficients.
void inverseWaveletFast(const double* coefficients, double* out, int width, int height,
                        int levels, double* scratch);
void inverseWaveletToGrey(const double* coefficients, int width, int height, int levels,
                          double* scratch, uint8_t* pixels);
// The colour conversion inverseWaveletToBgra applies to each run of pixels, exposed for tests:
// R, G, B of count pixels into rgb[0 .. count), rgb[count .. 2 count), rgb[2 count .. 3 count),
// the same values as inverseWaveletColour's.
void yuvToRgbRun(const double* y, const double* u, const double* v, int count, double* rgb);
// Y, U, V coefficient planes to blue, green, red, 0 bytes.
void inverseWaveletToBgra(const double* const coefficients[3], int width, int height, int levels,
                          double* const scratch[3], uint8_t* pixels);

// ---- Encode direction ----

void forwardWavelet(double* source, double* destination, int blockWidth, int blockHeight,
                    int stride, int planeHeight, int levels);
// R, G, B in (unchanged), Y, U, V transformed planes out.
void forwardWaveletColour(const double* r, const double* g, const double* b, double* y, double* u,
                          double* v, int width, int height, int stride, int planeHeight,
                          int levels);

// bits 1..8; table receives L + 2 scales.
void quantisePlane(const double* plane, int32_t* coefficients, int width, int height, int levels,
                   int bits, ScaleTable& table);
void quantiseColour(const double* const planes[3], int32_t* const coefficients[3], int width,
                    int height, int levels, const int bits[3], ScaleTable tables[3]);

// Zeroes every detail coefficient c != 0 with |c| <= threshold outside the top-left
// (width >> (level + 1)) x (height >> (level + 1)) block; returns how many changed.
int64_t zeroSmallCoefficients(double* plane, double threshold, int width, int height, int level);
int64_t countZeroCoefficients(const int32_t* plane, int width, int height);

// Nearest integer, halves to even, saturated to int32 (NaN gives 0).
int32_t roundToInt32(long double v);

// Calls f(y, x0, x1) for each row segment [x0, x1) of level i's detail region: the right half of
// the top half of the level's block, then the whole width of its bottom half.
template <class F>
void forEachDetailSegment(int width, int height, int level, F&& f) {
  const int halfW = width >> (level + 1), halfH = height >> (level + 1);
  const int blockW = width >> level, blockH = height >> level;
  for (int y = 0; y < halfH; ++y) f(y, halfW, blockW);
  for (int y = halfH; y < blockH; ++y) f(y, 0, blockW);
}

// The same for the final low-pass band after levels + 1 levels.
template <class F>
void forEachLowPassSegment(int width, int height, int levels, F&& f) {
  const int bandW = width >> (levels + 1), bandH = height >> (levels + 1);
  for (int y = 0; y < bandH; ++y) f(y, 0, bandW);
}
