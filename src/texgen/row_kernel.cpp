/*
 * Picks AVX2 when the processor reports it, otherwise the plain kernel.
 */
#include "row_kernel.h"

bool rowKernelAvailable(RowKernel kernel) {
  return kernel == RowKernel::plain || __builtin_cpu_supports("avx2");
}

RowKernel bestRowKernel() { return rowKernelAvailable(RowKernel::avx2) ? RowKernel::avx2 : RowKernel::plain; }
