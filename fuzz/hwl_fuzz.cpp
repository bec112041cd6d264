// Arbitrary bytes into the .hwl decoder. Headers announcing pictures above 512 x 512 are skipped:
// a few header bytes legitimately ask for a full-size decode of empty streams (up to 8192 x 8192,
// gigabytes of planes), which would only measure the machine; every smaller size runs the whole
// decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hwl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= kHwlHeaderSize) {
    HwlHeader header;
    std::memcpy(&header, data, kHwlHeaderSize);
    if (static_cast<uint32_t>(header.width) * header.height > 512u * 512u) return 0;
  }
  HwlHeader header;
  std::vector<uint8_t> pixels;
  const HwlResult result = decodeHwlMemory(data, size, "fuzz", header, pixels);
  if (result.ok()) {
    const size_t expected = static_cast<size_t>(header.width) * header.height *
                            (header.depth == 24 ? 4 : 1);
    if (pixels.size() != expected) __builtin_trap();
  } else if (!pixels.empty() || result.message.empty()) {
    __builtin_trap();
  }
  return 0;
}
