// The sequencer: plays a compiled score into a stereo mix. Every note is rendered into its
// instrument's track, the track is levelled, panned and automated into the dry bus and the two
// send buses, and the delay and reverb returns are added at the end. No master processing here.
#pragma once

#include <vector>

#include "score.h"

namespace synth {

void renderScore(const Score& score, std::vector<float>* left, std::vector<float>* right);

// How far the kick pushes ducking instruments down at each sample, 0..1: a 5 ms rise at every kick
// and a 120 ms fall, so pads breathe with the beat instead of masking it.
std::vector<float> kickDuckCurve(const Score& score, int64_t count);

}  // namespace synth
