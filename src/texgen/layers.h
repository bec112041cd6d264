// The texture generator's layers: six RGB buffers (0..4 named by commands, 5 = scratch) in the
// generator's state (generator_state.h), and the generator's random sequence.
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

#include <cstddef>
#include <cstdint>

#include "generator_state.h"

constexpr float kPi = 3.1415927f;
// Layer sides the generator accepts: powers of two in this range. Two is the least that keeps the
// half-size and neighbour arithmetic of the operations inside the layer; 4096 bounds the memory
// (six buffers of 48 MiB).
constexpr int kMinLayerSize = 2;
constexpr int kMaxLayerSize = 4096;
// Every buffer has this many zero bytes after its last pixel, so that a pixel can be read as a
// 32-bit word (the vector sampler does) without leaving the allocation.
constexpr size_t kLayerReadSlack = 1;


// Allocates the six buffers (both sizes powers of two), blacks layers 0..4 and resets the counts of
// the five histories. Returns false for a size that is not a power of two or is too large, or when
// memory runs out; the layers are then left unallocated. Any earlier buffers are released first.
// The scratch buffer is zeroed as well, so nothing depends on stale memory.
bool initLayers(int width, int height);
void freeLayers();
inline bool layersReady() { return layers[0] != nullptr; }

// randomSeed := randomSeed * 22695477 (mod 2^32); returns randomSeed >> 16.
uint32_t nextRandom();

inline uint8_t* pixelAt(int layer, int x, int y) {
  return layers[layer] + (static_cast<size_t>(y) * layerWidth + x) * 3;
}
