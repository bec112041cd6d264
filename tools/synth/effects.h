// Send effects, run once over the whole piece: a ping-pong delay and a feedback-delay-network
// reverb. Both read a stereo send bus and write their wet output into separate buffers.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

struct DelaySettings {
  double seconds = 0.5;
  double feedback = 0.35;
  double dampingHz = 4000.0;  // each repeat is darker than the one before
};
// Echoes alternate left and right; the input's low end is thinned so repeats do not muddy the bass.
void pingPongDelay(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int64_t count,
                   const DelaySettings& settings);

struct ReverbSettings {
  double seconds = 2.5;        // time to fall by 60 dB at low frequencies
  double dampingHz = 6000.0;   // high frequencies die away faster
  double preDelaySeconds = 0.02;
};
// Eight delay lines mixed through an orthogonal (Hadamard) matrix, each with a loss set from the
// decay time; diffusing all-pass filters before the network thicken the early echoes. Left and
// right take different sign patterns of the lines, which keeps them uncorrelated.
void reverb(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int64_t count,
            const ReverbSettings& settings);

}  // namespace synth
