// Large work buffers of one decode. Memory fresh from the system costs a page fault per 4 KB page
// on first touch, which on some machines (virtual ones above all) costs more than the decoding
// itself, and the C library hands out large blocks (from 32 MB always, smaller ones often) fresh
// from the system. Buffers of 4 MB and more (planes of pictures above 512 x 512) are therefore
// mapped here and asked for as transparent huge pages, one fault per 2 MB where the system grants
// them; smaller ones come from operator new, which reuses freed memory. Either way the contents
// start undefined, and a failure throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <new>

void* allocateWork(size_t bytes);
void releaseWork(void* data, size_t bytes);  // bytes as allocated

class WorkBuffer {
 public:
  WorkBuffer() = default;
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  ~WorkBuffer() { release(); }

  // Drops the old contents; the new buffer holds `bytes`.
  void allocate(size_t bytes) {
    release();
    data_ = allocateWork(bytes);
    bytes_ = bytes;
  }
  void release() {
    if (data_) releaseWork(data_, bytes_);
    data_ = nullptr;
  }
  template <class T>
  T* as() const {
    return static_cast<T*>(data_);
  }

 private:
  void* data_ = nullptr;
  size_t bytes_ = 0;
};

// The same memory for a std::vector whose elements are written before they are read: resize
// leaves them uninitialised instead of zeroing them.
template <class T>
struct WorkAllocator {
  using value_type = T;
  WorkAllocator() = default;
  template <class U>
  WorkAllocator(const WorkAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocateWork(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { releaseWork(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <class U>
  bool operator==(const WorkAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const WorkAllocator<U>&) const {
    return false;
  }
};
