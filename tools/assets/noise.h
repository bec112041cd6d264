// Deterministic value noise for surface detail (marble veins, grain, clouds). The hash is a fixed
// integer mix, so the same coordinates give the same value on every run and machine.
#pragma once

#include <cmath>
#include <cstdint>

#include "vec.h"

inline uint32_t hash3(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h = (h << 17) | (h >> 15);
  h ^= static_cast<uint32_t>(z) * 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

inline double hashUnit(int32_t x, int32_t y, int32_t z, uint32_t seed) {
  return (hash3(x, y, z, seed) >> 8) * (1.0 / 16777216.0);
}

// Smooth 3-D value noise in 0..1.
inline double valueNoise(Vec3 p, uint32_t seed) {
  const double fx = std::floor(p.x), fy = std::floor(p.y), fz = std::floor(p.z);
  const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
  auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
  const double ux = fade(p.x - fx), uy = fade(p.y - fy), uz = fade(p.z - fz);
  double c[2][2][2];
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      for (int d = 0; d < 2; ++d) c[a][b][d] = hashUnit(ix + a, iy + b, iz + d, seed);
  auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
  const double x00 = lerp(c[0][0][0], c[1][0][0], ux), x10 = lerp(c[0][1][0], c[1][1][0], ux);
  const double x01 = lerp(c[0][0][1], c[1][0][1], ux), x11 = lerp(c[0][1][1], c[1][1][1], ux);
  return lerp(lerp(x00, x10, uy), lerp(x01, x11, uy), uz);
}

// Fractal sum of `octaves` noise layers, normalised to 0..1.
inline double fbm(Vec3 p, int octaves, uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += valueNoise(p, seed + static_cast<uint32_t>(i) * 101u) * amp;
    norm += amp;
    amp *= 0.5;
    p = p * 2.03;
  }
  return sum / norm;
}
