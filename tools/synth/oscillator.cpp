#include "oscillator.h"

#include <cmath>

namespace synth {

void oscillatorStart(Oscillator& osc, Wave wave, double phase, uint32_t seed) {
  osc.wave = wave;
  osc.phase = phase - std::floor(phase);
  osc.integral = osc.phase < 0.5 ? -1.0 + 4.0 * osc.phase : 3.0 - 4.0 * osc.phase;
  noiseSeed(osc.noise, seed);
}

}  // namespace synth
