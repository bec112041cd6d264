// Band-limited oscillators. Saw and square carry a two-sample polynomial correction at each jump
// (the jump is spread over the samples around it), which removes most of the aliasing a naive
// waveform folds back; the triangle is the integral of that square, so its corners are smoothed too.
#pragma once

#include <cmath>
#include <cstdint>

#include "dsp.h"

namespace synth {

enum class Wave : uint8_t { Sine, Triangle, Saw, Square, Noise };

struct Oscillator {
  Wave wave = Wave::Sine;
  double phase = 0.0;     // position in the cycle, [0, 1)
  double integral = 0.0;  // triangle state: the running integral of the square
  NoiseSource noise;
};

// Sets the waveform and start phase; the triangle's integrator starts on the waveform's own value
// so that it has no offset to leak away.
void oscillatorStart(Oscillator& osc, Wave wave, double phase, uint32_t seed);

namespace detail {

// The band-limited step residual: what must be added around a unit upward jump at phase 0.
inline double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

inline double squareAt(double phase, double dt) {
  double v = phase < 0.5 ? 1.0 : -1.0;
  double half = phase + 0.5;
  if (half >= 1.0) half -= 1.0;
  return v + polyBlep(phase, dt) - polyBlep(half, dt);
}

}  // namespace detail

// One sample in [-1, 1] (about), then advances by `step` cycles (frequency / sample rate). Steps are
// clamped to [0, 0.45] so a pitch above the Nyquist limit cannot run the phase backwards or wild.
inline double oscillatorNext(Oscillator& osc, double step) {
  double dt = step;
  if (!(dt > 0.0)) dt = 0.0;
  if (dt > 0.45) dt = 0.45;
  double v = 0.0;
  switch (osc.wave) {
    case Wave::Sine:
      v = sinCycle(osc.phase);
      break;
    case Wave::Saw:
      v = 2.0 * osc.phase - 1.0 - detail::polyBlep(osc.phase, dt > 1e-9 ? dt : 1e-9);
      break;
    case Wave::Square:
      v = detail::squareAt(osc.phase, dt > 1e-9 ? dt : 1e-9);
      break;
    case Wave::Triangle: {
      // The slope of a +-1 triangle is 4 per cycle; a slight leak keeps rounding from drifting.
      v = osc.integral;
      osc.integral = osc.integral * 0.9995 + 4.0 * dt * detail::squareAt(osc.phase, dt > 1e-9 ? dt : 1e-9);
      break;
    }
    case Wave::Noise:
      v = noiseNext(osc.noise);
      break;
  }
  osc.phase += dt;
  if (osc.phase >= 1.0) osc.phase -= 1.0;
  return v;
}

// Adds `gain` x the next `count` samples into `out`, at a fixed step: the same samples as
// oscillatorNext, with the waveform chosen once per block instead of once per sample.
void oscillatorAdd(Oscillator& osc, double step, double gain, double* out, int count);

}  // namespace synth
