// An instrument: a subtractive synthesiser voice or one of the drum models, plus its place in the
// mix. Every setting has a name in the score's instrument file; the table in patch.cpp maps those
// names onto the fields with their allowed ranges.
#pragma once

#include <string>

#include "envelope.h"
#include "filter.h"
#include "oscillator.h"

namespace synth {

enum class PatchKind : unsigned char { Synth, Kick, Snare, Hat, Crash, Tom, Clap };

struct Patch {
  std::string name;
  PatchKind kind = PatchKind::Synth;

  // Synth voice: two oscillators (the second offset in semitones, mixed at a level), noise,
  // unison copies spread in pitch and across the stereo field.
  Wave osc1 = Wave::Saw;
  Wave osc2 = Wave::Saw;
  double osc2Semitones = 0.0;
  double osc2Level = 0.0;
  double noiseLevel = 0.0;
  double unison = 1.0;       // copies of each oscillator, 1..8
  double detuneCents = 0.0;  // spread of the unison copies, outermost to centre
  double stereoSpread = 0.0; // 0 mono .. 1 copies panned hard left and right
  double randomPhase = 1.0;  // 1: each copy starts at a per-note random phase; 0: at phase 0

  FilterMode filter = FilterMode::Low;
  double cutoff = 18000.0;     // Hz
  double resonance = 0.0;      // 0..1
  double filterEnvOctaves = 0; // filter envelope depth
  double keyTrack = 0.0;       // 1: cutoff follows pitch exactly
  double velocityOctaves = 0;  // cutoff shift per unit of velocity above 0.75
  AdsrTimes amp;
  AdsrTimes filterEnv{0.001, 0.3, 0.0, 0.2};
  double vibratoHz = 0.0;
  double vibratoCents = 0.0;
  double drive = 0.0;  // 0 clean, >0 soft saturation after the filter

  // Two-operator FM on osc1 (which must then be a sine): a sine modulator at fmRatio x the note's
  // pitch moves osc1's phase by up to fmIndex radians. The index starts at fmIndex and falls
  // exponentially (time constant fmDecay seconds) towards fmSustain x fmIndex, so a struck note is
  // bright at first and mellows, as bells and electric pianos do.
  double fmRatio = 1.0;
  double fmIndex = 0.0;
  double fmDecay = 1.0;
  double fmSustain = 1.0;

  // Drums: the tone's pitch and its sweep from pitch x sweep down to pitch, the body's decay, the
  // noise part (level = tone..1 mix, filtered at cutoff) and its decay, and a click at the start.
  double pitch = 50.0;
  double sweep = 3.0;
  double sweepTime = 0.04;
  double decay = 0.4;
  double noiseDecay = 0.2;
  double tone = 0.5;  // 1 all tone, 0 all noise
  double click = 0.0;
  // A steep low-pass after the drum's own sound (Hz; 0: none). Hats and cymbals are square waves and noise
  // through a high-pass, bright up to the top of the band; this darkens them.
  double lowpass = 0.0;

  // Mix.
  double gainDb = 0.0;
  double pan = 0.0;  // -1 left .. 1 right
  double delaySend = 0.0;
  double reverbSend = 0.0;
  double duck = 0.0;  // how far the kick pushes this instrument down, 0..1
};

// Sets one setting by name from its text value. Returns false with a reason on an unknown name,
// a malformed value or a value outside the setting's range.
bool patchSet(Patch& patch, const std::string& key, const std::string& value, std::string* why);
bool parsePatchKind(const std::string& text, PatchKind* kind);
// A finite decimal number filling the whole text (at most 32 characters).
bool parseNumber(const std::string& text, double* out);
bool isDrum(const Patch& patch);

}  // namespace synth
