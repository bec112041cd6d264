// VX_ASSERT(condition, message): an invariant that must never fail, with what the caller did wrong.
// In debug builds a failure prints the place, the condition and the message, then aborts; in
// release builds (NDEBUG) nothing is evaluated.
#pragma once

#ifdef NDEBUG
#define VX_ASSERT(condition, message) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#include <cstdio>
#include <cstdlib>
#define VX_ASSERT(condition, message)                                                                 \
  ((condition) ? static_cast<void>(0)                                                                 \
               : (std::fprintf(stderr, "%s:%d: %s does not hold: %s\n", __FILE__, __LINE__, #condition, \
                               message),                                                               \
                  std::abort()))
#endif
