// Rendering of single notes: a synth voice or a drum hit, added into an instrument's stereo track
// buffers at the note's start sample. Each note is independent, so the sequencer can render notes
// in any order and overlapping notes simply add.
#pragma once

#include <cstdint>

#include "patch.h"
#include "score.h"

namespace synth {

// Samples from the note's start until it has died away (held length plus release for synths, the
// decay of the body or the noise for drums).
int64_t noteSpan(const Patch& patch, const NoteEvent& note);

// Adds the note into left/right (each `bufferLength` samples); samples beyond the buffer are
// dropped. `cutoff` and `resonance` are the instrument's automation curves (they may be empty).
void renderSynthNote(const Patch& patch, const NoteEvent& note, const AutomationCurve& cutoff,
                     const AutomationCurve& resonance, float* left, float* right, int64_t bufferLength);
void renderDrumHit(const Patch& patch, const NoteEvent& note, float* left, float* right, int64_t bufferLength);

// Velocity 0..1 to amplitude: a little steeper than linear, so soft notes sound softer.
double velocityGain(double velocity);

}  // namespace synth
