/*
 * Owns the shared layer buffers and the size and mask globals that go with them; initLayers sets
 * both, freeLayers clears both, and nextRandom steps the shared seed.
 */
#include "layers.h"

#include <cstdlib>


static bool validSide(int n) {
  return n >= kMinLayerSize && n <= kMaxLayerSize && (n & (n - 1)) == 0;
}

bool initLayers(int width, int height) {
  freeLayers();
  if (!validSide(width) || !validSide(height)) return false;
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  for (int i = 0; i < kBufferCount; ++i) {
    layers[i] = static_cast<uint8_t*>(std::calloc(bytes + kLayerReadSlack, 1));
    if (!layers[i]) {
      freeLayers();
      return false;
    }
  }
  layerWidth = width;
  layerHeight = height;
  // With a power-of-two side the mask is all ones: width 256 gives 255, and 256 & 255 wraps to
  // column 0.
  widthMask = width - 1;
  heightMask = height - 1;
  for (LayerHistory& h : commandStore.layer) h.count = 0;
  return true;
}

void freeLayers() {
  for (uint8_t*& buffer : layers) {
    std::free(buffer);
    buffer = nullptr;
  }
  layerWidth = layerHeight = widthMask = heightMask = 0;
}

uint32_t nextRandom() {
  randomSeed *= 22695477u;  // no additive constant: a seed of 0 stays 0
  return randomSeed >> 16;
}
