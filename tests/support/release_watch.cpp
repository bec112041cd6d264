/*
 * Replaces the program's global new and delete so that a test can look at each block at the moment
 * it is given back. The new forms go through one malloc-based allocator, and the delete forms end
 * in one release function, which shows the block to the installed watcher before freeing it. The
 * watcher pointer is the only shared state, and with none installed a release is a plain free.
 */
#include "release_watch.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

ReleaseWatcher releaseWatcher = nullptr;

void* allocate(std::size_t size, std::size_t alignment = 0) {
  // malloc(0) may return null, which allocateOrThrow would take for a failure.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a size that is a multiple of the alignment, so 100 bytes at alignment 64
  // become 163 / 64 * 64 = 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  if (void* p = allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

void release(void* p) noexcept {
  // Runs before the free, while the block's bytes can still be read. A watcher that itself deletes
  // a non-null pointer re-enters this function.
  if (releaseWatcher && p) releaseWatcher(p);
  std::free(p);
}

}  // namespace

// Replaces the previous watcher; null turns watching off.
void watchReleases(ReleaseWatcher watcher) { releaseWatcher = watcher; }

// The whole family is replaced, so that every allocation and release in the program (libraries
// included) pairs malloc with free, also under AddressSanitizer. Kept in a file of their own, so
// that no caller sees them inlined next to a library allocation.
void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
// The alignment can be ignored, since free also takes blocks from aligned_alloc.
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
