/*
 * Starts an oscillator and adds blocks of its samples into a buffer, keeping the running phase in
 * a local variable and storing it back after the loop so that consecutive blocks join without a
 * jump.
 */
#include "oscillator.h"

#include <cmath>

namespace synth {

void oscillatorStart(Oscillator& osc, Wave wave, double phase, uint32_t seed) {
  osc.wave = wave;
  osc.phase = phase - std::floor(phase);
  // Phase 0 gives -1, 0.25 gives 0 and 0.5 gives +1: the lowest, middle and highest points.
  osc.integral = osc.phase < 0.5 ? -1.0 + 4.0 * osc.phase : 3.0 - 4.0 * osc.phase;
  noiseSeed(osc.noise, seed);
}

void oscillatorAdd(Oscillator& osc, double step, double gain, double* out, int count) {
  double dt = step;
  if (!(dt > 0.0)) dt = 0.0;
  if (dt > 0.45) dt = 0.45;
  const double blepDt = dt > 1e-9 ? dt : 1e-9;
  double phase = osc.phase;
  switch (osc.wave) {
    case Wave::Saw:
      for (int i = 0; i < count; ++i) {
        out[i] += gain * (2.0 * phase - 1.0 - detail::polyBlep(phase, blepDt));
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
      }
      break;
    case Wave::Square:
      for (int i = 0; i < count; ++i) {
        out[i] += gain * detail::squareAt(phase, blepDt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
      }
      break;
    case Wave::Sine:
      for (int i = 0; i < count; ++i) {
        out[i] += gain * sinCycle(phase);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
      }
      break;
    case Wave::Triangle:
    case Wave::Noise:
      osc.phase = phase;
      for (int i = 0; i < count; ++i) out[i] += gain * oscillatorNext(osc, dt);
      // oscillatorNext has already advanced osc.phase, so the stale local copy must not be stored
      // over it.
      return;
  }
  osc.phase = phase;
}

}  // namespace synth
