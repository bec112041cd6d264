#include "release_watch.h"

#include <cstdlib>
#include <new>

namespace {
ReleaseWatcher releaseWatcher = nullptr;
}  // namespace

void watchReleases(ReleaseWatcher watcher) { releaseWatcher = watcher; }

// Kept in a file of their own, so that no caller sees them inlined next to a library allocation.
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (releaseWatcher && p) releaseWatcher(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
