// The sampler of distortions_sampler.h over runs of pixels, so that one call does several pixels
// at once with vector instructions. Each lane repeats the scalar arithmetic operation for
// operation, in the same order and precision (no fused multiply-add), so the bytes are those of
// FastSampler and of sampleLayer. A lane whose weight needs the library cosine (a fraction far
// from the grid and close to a float rounding boundary, or not finite) is finished by the scalar
// code for that lane alone.
#pragma once

#include <cstdint>

#include "distortions_sampler.h"
#include "row_kernel.h"

struct RowSampler {
  FastSampler scalar;
  RowKernel kernel;

  explicit RowSampler(int layer, RowKernel k = bestRowKernel()) : scalar(layer), kernel(k) {}

  // i[k], w[k] := the truncated coordinate v[k] and the cosine weight of its fraction.
  void axes(const float* v, int n, int32_t* i, float* w) const;
  // out[3k..3k+2] := the blend of the four pixels around (ix[k], iy[k]) with weights wx[k], wy[k].
  void blend(const int32_t* ix, const float* wx, const int32_t* iy, const float* wy, int n, uint8_t* out) const;
  // out[3k..3k+2] := the sample at (u[k], v[k]); the same bytes as FastSampler::sample.
  void sample(const float* u, const float* v, int n, uint8_t* out) const;
};

// Coordinate rows, each element rounded to float from the double expression, in the kernel's
// code (the scalar loops chain their conversions through one register and cost as much as the
// vector sampling):
//  out[k] := a[k] + c
void floatsOfSum(RowKernel kernel, const double* a, double c, int n, float* out);
//  out[k] := a[k] + b[k]
void floatsOfSums(RowKernel kernel, const double* a, const double* b, int n, float* out);
//  out[k] := a[k] * m + c
void floatsOfProductSum(RowKernel kernel, const double* a, double m, double c, int n, float* out);
//  with dx = firstDx + k: u[k] := dx * cosine[k] - dy * sine[k] + cx, v[k] := dx * sine[k] + dy * cosine[k] + cy
void rotatedRow(RowKernel kernel, const double* cosine, const double* sine, int firstDx, int dy, int cx, int cy, int n,
                float* u, float* v);
