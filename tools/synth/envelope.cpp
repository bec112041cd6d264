/*
 * Produces a note's level sample by sample from times converted once into sample counts and decay
 * factors. envelopeStart must run first, then envelopeNext once per output sample, since its
 * position counter alone selects the phase.
 */
#include "envelope.h"

#include <cmath>

#include "dsp.h"

namespace synth {

namespace {

// e^-6.9 is about -60 dB: the release's exponential shape before it is bent down to zero.
constexpr double kReleaseSpan = 6.9;
// e^-5 is 0.7 %: the decay is "done" after its nominal time.
constexpr double kDecaySpan = 5.0;

// The minimum keeps these counts from being zero where they serve as divisors.
int64_t secondsToSamples(double seconds, int64_t minimum) {
  int64_t n = roundToInt64(seconds * kSampleRate);
  return n < minimum ? minimum : n;
}

}  // namespace

void envelopeStart(Envelope& env, const AdsrTimes& t, int64_t gateSamples) {
  env = Envelope{};
  env.attackSamples = secondsToSamples(t.attack, 1);
  env.gateSamples = gateSamples < 0 ? 0 : gateSamples;
  env.releaseSamples = secondsToSamples(t.release, kSampleRate / 1000);
  env.sustain = t.sustain < 0.0 ? 0.0 : (t.sustain > 1.0 ? 1.0 : t.sustain);
  int64_t decaySamples = secondsToSamples(t.decay, 1);
  env.decayFactor = std::exp(-kDecaySpan / static_cast<double>(decaySamples));
  env.releaseFactor = std::exp(-kReleaseSpan / static_cast<double>(env.releaseSamples));
  env.releaseFloor = std::exp(-kReleaseSpan);
}

double envelopeNext(Envelope& env) {
  int64_t n = env.position;
  double out;
  if (n < env.gateSamples) {
    // At n == attackSamples the ramp is exactly 1, and distance is still 1, so the decay continues
    // from the peak without a jump.
    if (n <= env.attackSamples) {
      out = static_cast<double>(n) / static_cast<double>(env.attackSamples);
    } else {
      env.distance *= env.decayFactor;
      out = env.sustain + (1.0 - env.sustain) * env.distance;
    }
    env.level = out;
  } else {
    int64_t m = n - env.gateSamples;
    if (m == 0) {
      // Starting from the last level returned lets a note that ends during its attack or decay
      // release smoothly. With a gate of 0 that level is 0 and the note stays silent.
      env.releaseStart = env.level;
      env.releaseTerm = 1.0;
    }
    if (m >= env.releaseSamples) {
      out = 0.0;
    } else {
      out = env.releaseStart * (env.releaseTerm - env.releaseFloor) / (1.0 - env.releaseFloor);
      env.releaseTerm *= env.releaseFactor;
    }
    env.level = out;
  }
  env.position = n + 1;
  return out;
}

}  // namespace synth
