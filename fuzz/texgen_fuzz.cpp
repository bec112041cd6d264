// Arbitrary bytes as a texture script, replayed at 32 x 32 and 64 x 64.
// Random bytes almost never hold five counts in 0..100, so besides the input as it stands (which
// exercises the refusals) the fuzzer also replays a repaired copy: zero-padded to the script size
// and with each count folded into 0..100. That copy reaches every operation with arbitrary
// arguments. Run with -max_len=22100 or more so inputs can grow to a whole script.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "texgen.h"

static void replay(const uint8_t* data, size_t size) {
  for (int side : {32, 64}) {
    uint32_t* pixels = nullptr;
    const TexResult r = loadTexScriptFromMemory(pixels, data, size, "fuzz.tex", side, side, true);
    if (r.ok() != (pixels != nullptr)) std::abort();  // a picture exactly when the load succeeds
    std::free(pixels);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  replay(data, size);
  std::vector<uint8_t> repaired(kTexScriptSize, 0);
  std::memcpy(repaired.data(), data, size < kTexScriptSize ? size : kTexScriptSize);
  for (int layer = 0; layer < 5; ++layer) {
    uint8_t* count = repaired.data() + layer * sizeof(LayerHistory);
    const uint32_t folded = (count[0] | count[1] << 8 | static_cast<uint32_t>(count[2]) << 16 |
                             static_cast<uint32_t>(count[3]) << 24) % 101u;
    std::memset(count, 0, 4);
    count[0] = static_cast<uint8_t>(folded);
  }
  replay(repaired.data(), repaired.size());
  return 0;
}
