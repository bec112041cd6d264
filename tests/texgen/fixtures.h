// What the generator's tests share: command records from a list of values, and layer contents
// (copies, random and uniform fills).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "layers.h"
#include "store.h"

using Bytes = std::vector<uint8_t>;

inline CommandRecord rec(std::initializer_list<float> values) {
  CommandRecord r{};
  int i = 0;
  for (float v : values) r.param[i++] = v;
  return r;
}

inline size_t layerBytes() { return static_cast<size_t>(layerWidth) * layerHeight * 3; }
inline Bytes snapshot(int layer) { return Bytes(layers[layer], layers[layer] + layerBytes()); }
inline void restore(int layer, const Bytes& b) { std::memcpy(layers[layer], b.data(), b.size()); }
inline void fillRandom(int layer, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < layerBytes(); ++i) layers[layer][i] = static_cast<uint8_t>(rng() >> 24);
}
inline void fillUniform(int layer, uint8_t v) { std::memset(layers[layer], v, layerBytes()); }
