// The texture generator's global state: six RGB layers (0..4 named by commands, 5 = scratch),
// the command store that a .tex script is a dump of, and the generator's random sequence.
//
// Arithmetic convention of the whole generator (it decides every output byte):
//  - every real the algorithms name (arguments, weights, coordinates, accumulators, the real
//    parameters of the helpers) is a float;
//  - each expression between two such stores is evaluated in double and rounded to float only
//    when it is stored;
//  - sin, cos, atan, exp and square roots are taken in double on the double value of the argument;
//  - decimal constants are doubles, except kPi (float 3.1415927) and constants the algorithm
//    calls single precision.
#pragma once

#include <cstdint>

constexpr int kLayerCount = 5;   // layers a command may name
constexpr int kScratch = 5;      // the working buffer index
constexpr int kBufferCount = 6;
constexpr int kMaxCommands = 100;
constexpr float kPi = 3.1415927f;

extern uint8_t* layers[kBufferCount];  // layerWidth * layerHeight * 3 bytes each, RGB, rows top down
extern int layerWidth, layerHeight, widthMask, heightMask;
extern uint32_t randomSeed;            // 0 at start, survives script loads

// Allocates the six buffers (both sizes powers of two), blacks layers 0..4 and resets the counts of
// the five histories. Returns false for a size that is not a power of two or is too large.
bool initLayers(int width, int height);
void freeLayers();

// randomSeed := randomSeed * 22695477 (mod 2^32); returns randomSeed >> 16.
uint32_t nextRandom();

inline uint8_t* pixelAt(int layer, int x, int y) {
  return layers[layer] + (static_cast<size_t>(y) * layerWidth + x) * 3;
}
