// The two HSV colour operations over a run of pixels, in the code a RowKernel names. Each pixel
// is a pure function of its source pixel: the byte colour to HSV, the step on the three values,
// the clamps, and back to bytes. Every kernel gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "row_kernel.h"

enum class HsvStep {
  scale,   // h *= hue, s *= saturation, v *= value
  adjust,  // h += hue, s += saturation, v += value
};

// out[3k..3k+2] := the operation on in[3k..3k+2] for k < count; `in` and `out` may be the same.
void hsvPixels(RowKernel kernel, HsvStep step, float hue, float saturation, float value, const uint8_t* in,
               uint8_t* out, size_t count);
