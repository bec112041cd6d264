// Work buffers: large ones mapped alone with a huge-page hint, small ones from operator new.
#include "work_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Below this the C library's reuse of freed blocks serves repeated decodes better than fresh
// huge pages, which the system must clear on every fault.
constexpr size_t kMappedFrom = size_t(4) << 20;

}  // namespace

void* allocateWork(size_t bytes) {
  if (bytes < kMappedFrom) return ::operator new(bytes > 0 ? bytes : 1);
  // Huge pages need 2 MB alignment: map one huge page more, keep the part from the first
  // boundary and give the ends back.
  const size_t length = bytes + kHugePage;
  void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = start + ((bytes + 4095) & ~size_t(4095));
  if (start > first) munmap(raw, start - first);
  if (first + length > end) munmap(reinterpret_cast<void*>(end), first + length - end);
  // Only a hint: without huge pages the buffer works the same, page by page.
  madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void releaseWork(void* data, size_t bytes) {
  if (bytes < kMappedFrom)
    ::operator delete(data);
  else
    munmap(data, bytes);
}
