// The distortions that move whole pixels: 2 x 2 reduction, random jitter, wrapped moves and the
// four-quadrant mirroring. No interpolation, so no rounding questions; only the index arithmetic
// must stay inside the layer whatever the arguments.
#include <cstring>

#include "distortions.h"
#include "layers.h"

namespace {

size_t layerBytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }

void copyPixel(uint8_t* dst, const uint8_t* src) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

}  // namespace

void tileLayer(int source, int destination) {
  const int w = layerWidth, h = layerHeight;
  for (int y = 0; y < h; ++y) {
    const int sy = (2 * y) & heightMask;
    const uint8_t* top = pixelAt(source, 0, sy);
    const uint8_t* bottom = pixelAt(source, 0, sy + 1);
    uint8_t* out = pixelAt(kScratch, 0, y);
    for (int x = 0; x < w; ++x) {
      const int j = 3 * ((2 * x) & widthMask);
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>((top[j + c] + top[j + 3 + c] + bottom[j + c] + bottom[j + 3 + c]) / 4);
    }
  }
  std::memcpy(layers[destination], layers[kScratch], layerBytes());
}

void noiseDistort(int source, int destination, int seed, int bits) {
  randomSeed = static_cast<uint32_t>(seed);
  // A shift count outside 0..31 has no meaning for a 32-bit value: more than 16 bits act as 16
  // (shift 0), and a shift of 32 or more moves every bit out (offset 0). The draws are made all
  // the same, so later commands see the same random state.
  const int64_t shift64 = 16 - static_cast<int64_t>(bits);
  const int shift = shift64 < 0 ? 0 : shift64 > 32 ? 32 : static_cast<int>(shift64);
  auto offset = [shift](uint32_t draw) -> uint32_t {
    const uint32_t v = draw - 32767u;
    return shift >= 32 ? 0u : v >> shift;
  };
  const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);
  for (int y = 0; y < layerHeight; ++y) {
    uint8_t* out = pixelAt(kScratch, 0, y);
    for (int x = 0; x < layerWidth; ++x) {
      const uint32_t dx = offset(nextRandom());
      const uint32_t dy = offset(nextRandom());
      const uint32_t sx = (static_cast<uint32_t>(x) + dx) & wm, sy = (static_cast<uint32_t>(y) + dy) & hm;
      copyPixel(out + 3 * x, pixelAt(source, static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  std::memcpy(layers[destination], layers[kScratch], layerBytes());
}

void moveDistort(int source, int destination, int offsetX, int offsetY) {
  // Unsigned sums wrap modulo 2^32, which the masks (powers of two) respect for any offset.
  const uint32_t wm = static_cast<uint32_t>(widthMask), hm = static_cast<uint32_t>(heightMask);
  const size_t first = (static_cast<uint32_t>(offsetX) & wm);
  const size_t rowBytes = static_cast<size_t>(layerWidth) * 3;
  for (int y = 0; y < layerHeight; ++y) {
    const uint32_t sy = (static_cast<uint32_t>(y) + static_cast<uint32_t>(offsetY)) & hm;
    const uint8_t* in = pixelAt(source, 0, static_cast<int>(sy));
    uint8_t* out = pixelAt(kScratch, 0, y);
    std::memcpy(out, in + 3 * first, rowBytes - 3 * first);
    std::memcpy(out + rowBytes - 3 * first, in, 3 * first);
  }
  std::memcpy(layers[destination], layers[kScratch], layerBytes());
}

void kaleidLayer(int source, int destination, int corner) {
  if (corner < 1 || corner > 4) return;  // no quadrant to start from
  const int w = layerWidth, h = layerHeight, hw = w / 2, hh = h / 2;
  const size_t halfRow = static_cast<size_t>(hw) * 3;
  const int q = corner - 1;
  const int top = (q / 2) * hh, left = (q % 2) * hw;
  if (source != destination)
    for (int y = 0; y < hh; ++y) std::memcpy(pixelAt(destination, left, top + y), pixelAt(source, left, top + y), halfRow);

  auto mirrorStep = [&](int step) {
    for (int y = 0; y < hh; ++y) {
      switch (step) {
        case 0:  // top-right := mirror of top-left
          for (int x = 0; x < hw; ++x) copyPixel(pixelAt(destination, w - 1 - x, y), pixelAt(destination, x, y));
          break;
        case 1:  // bottom-right := top-right upside down
          std::memcpy(pixelAt(destination, hw, h - 1 - y), pixelAt(destination, hw, y), halfRow);
          break;
        case 2:  // bottom-left := mirror of bottom-right
          for (int x = 0; x < hw; ++x)
            copyPixel(pixelAt(destination, x, hh + y), pixelAt(destination, w - 1 - x, hh + y));
          break;
        default:  // top-left := bottom-left upside down
          std::memcpy(pixelAt(destination, 0, y), pixelAt(destination, 0, h - 1 - y), halfRow);
          break;
      }
    }
  };
  mirrorStep(q);
  mirrorStep((q + 1) % 4);
  mirrorStep((q + 2) % 4);
}
