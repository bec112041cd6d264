// Attack-decay-sustain-release envelopes for notes whose length is known in advance (the whole
// score is rendered offline). The attack is a straight line from exactly 0, so no note starts with
// a step; the release is an exponential bent to land on exactly 0 at its end, so no note stops
// with one either.
#pragma once

#include <cstdint>

namespace synth {

struct AdsrTimes {
  double attack = 0.005;  // seconds from 0 to the peak of 1
  double decay = 0.2;     // seconds to settle within 1 % of the sustain level
  double sustain = 1.0;   // level held while the note is down, 0..1
  double release = 0.1;   // seconds from the note's end to silence
};

struct Envelope {
  int64_t attackSamples = 1;
  int64_t gateSamples = 0;
  int64_t releaseSamples = 1;
  double sustain = 1.0;
  double decayFactor = 0.0;    // per-sample factor of the distance above the sustain level
  double releaseFactor = 0.0;  // per-sample factor of the release exponential
  double releaseFloor = 0.0;   // the exponential's value at the end, subtracted so it ends at 0
  int64_t position = 0;
  double distance = 1.0;
  double releaseStart = 0.0;
  double releaseTerm = 1.0;
  double level = 0.0;  // the last level returned
};

// Starts an envelope for a note held for `gateSamples` samples. Times are clamped to at least
// one sample (attack) and one millisecond (release).
void envelopeStart(Envelope& env, const AdsrTimes& times, int64_t gateSamples);
// Level of the current sample, then advances. Returns 0 for ever once the release is over.
double envelopeNext(Envelope& env);
// Samples from note start to the end of the release.
inline int64_t envelopeLength(const Envelope& env) { return env.gateSamples + env.releaseSamples; }

}  // namespace synth
