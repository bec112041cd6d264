// Small numeric helpers shared by every part of the synthesiser.
#pragma once

#include <cmath>
#include <cstdint>

namespace synth {

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double gainToDb(double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -HUGE_VAL; }
// MIDI note numbers: 69 is A4 at 440 Hz; fractional notes are allowed (detune, transposition).
inline double noteToHz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

// Float to integer without undefined behaviour: NaN gives 0, out-of-range values saturate.
inline int64_t saturateToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}
inline int64_t roundToInt64(double v) { return saturateToInt64(std::floor(v + 0.5)); }
inline int16_t toPcm16(float v) {
  double s = std::floor(static_cast<double>(v) * 32767.0 + 0.5);
  if (!(s == s)) return 0;
  if (s > 32767.0) return 32767;
  if (s < -32768.0) return -32768;
  return static_cast<int16_t>(s);
}

// sin(2*pi*phase) for any phase, to about 1e-7. An odd polynomial on the quarter wave is several
// times cheaper than std::sin and gives the same bits on every machine.
inline double sinCycle(double phase) {
  double p = phase - std::floor(phase);
  double x = p < 0.25 ? p : (p < 0.75 ? 0.5 - p : p - 1.0);
  double t = 2.0 * kPi * x;
  double t2 = t * t;
  return t * (1.0 + t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040 + t2 * (1.0 / 362880 +
              t2 * (-1.0 / 39916800 + t2 * (1.0 / 6227020800.0)))))));
}

// Deterministic white noise: xorshift32, uniform in [-1, 1). A zero seed is replaced, since
// xorshift would stay at zero for ever.
struct NoiseSource {
  uint32_t state = 0x9E3779B9u;
};
inline void noiseSeed(NoiseSource& n, uint32_t seed) { n.state = seed ? seed : 0x9E3779B9u; }
inline uint32_t noiseNextBits(NoiseSource& n) {
  uint32_t x = n.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  n.state = x;
  return x;
}
inline double noiseNext(NoiseSource& n) {
  return static_cast<double>(noiseNextBits(n)) * (2.0 / 4294967296.0) - 1.0;
}
// Mixes two words into a well-spread seed (per-note randomness that stays the same each build).
inline uint32_t hashSeed(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x85EBCA6Bu ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// A gentle saturator: odd, monotonic, |y| < 1, slope 1 at zero.
inline double softClip(double x) {
  if (x > 3.0) return 1.0;
  if (x < -3.0) return -1.0;
  double x2 = x * x;
  return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

}  // namespace synth
