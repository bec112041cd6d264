// The code that operations working on runs of pixels choose from: `plain`, the scalar code that
// is the reference, and `avx2`, the same arithmetic lane by lane on processors with AVX2. Both
// give the same bytes. bestRowKernel asks the processor on every call, so no state is shared
// between the threads that run scripts.
#pragma once

enum class RowKernel { plain, avx2 };
RowKernel bestRowKernel();
bool rowKernelAvailable(RowKernel kernel);
