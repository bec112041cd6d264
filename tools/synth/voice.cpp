/*
 * Renders one note at a time and adds it into the caller's stereo buffers. Synth notes run in
 * short blocks: filter, vibrato and FM depth are set per block, the unison copies are summed into
 * block buffers, and each sample then passes through noise, filter, drive and amplitude envelope.
 * Drum hits run sample by sample through a recipe chosen by patch kind. Noise and random start
 * phases are seeded from the note's own seed, so rendering order does not affect them.
 */
#include "voice.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"
#include "envelope.h"
#include "filter.h"
#include "oscillator.h"

namespace synth {

namespace {

constexpr int kControlInterval = 8;  // samples between filter and vibrato updates
// Bounds the per-copy arrays. The seed indices rely on it too: phases use 0 to 15, oscillators 100
// to 107 and 200 to 207, noise 300, so no two share one.
constexpr int kMaxCopies = 8;

int64_t secondsToSamples(double s) { return roundToInt64(s * kSampleRate); }

// An envelope that rises in `attack` seconds and falls to exactly 0 over `decay` seconds.
void startHit(Envelope& env, double attack, double decay) {
  AdsrTimes t;
  t.attack = attack;
  t.decay = 1.0;
  t.sustain = 1.0;
  t.release = decay;
  int64_t a = std::max<int64_t>(1, secondsToSamples(attack));
  // The gate closes one sample after the attack, and a sustain of 1.0 leaves the decay stage
  // nothing to fall to, so the release does all the falling.
  envelopeStart(env, t, a + 1);
}

int64_t drumSpan(const Patch& p) {
  double seconds = p.decay;
  switch (p.kind) {
    case PatchKind::Snare:
    case PatchKind::Tom:
      seconds = std::max(p.decay, p.noiseDecay);
      break;
    case PatchKind::Clap:
      seconds = 0.03 + p.decay;
      break;
    default:
      break;
  }
  // The spare samples leave room for the attack that startHit puts before the decay: 0.5 ms is 24
  // samples at 48000 Hz.
  return secondsToSamples(seconds) + 64;
}

// Six square waves at inharmonic ratios: the metallic ring of cymbals and hats.
struct Metal {
  Oscillator osc[6];
  double step[6];
};
void metalStart(Metal& m, double pitch, uint32_t seed) {
  static const double kRatios[6] = {1.0, 1.342, 1.521, 1.759, 2.063, 2.611};
  for (int i = 0; i < 6; ++i) {
    oscillatorStart(m.osc[i], Wave::Square, (hashSeed(seed, i) & 0xFFFF) / 65536.0, 0);
    m.step[i] = pitch * kRatios[i] / kSampleRate;
  }
}
double metalNext(Metal& m) {
  double s = 0;
  for (int i = 0; i < 6; ++i) s += oscillatorNext(m.osc[i], m.step[i]);
  return s / 6.0;
}

void addSample(float* left, float* right, int64_t at, double l, double r) {
  left[at] += static_cast<float>(l);
  right[at] += static_cast<float>(r);
}

}  // namespace

double velocityGain(double velocity) {
  // Clamping comes first because pow of a negative base with exponent 1.5 is NaN. A velocity of
  // 0.5 gives about 0.354.
  double v = velocity < 0 ? 0 : (velocity > 1 ? 1 : velocity);
  return std::pow(v, 1.5);
}

int64_t noteSpan(const Patch& patch, const NoteEvent& note) {
  if (isDrum(patch)) return drumSpan(patch);
  // A negative length counts as 0 and the release as at least 1 ms. renderSynthNote takes its own
  // end from envelopeLength instead.
  return std::max<int64_t>(note.length, 0) + std::max<int64_t>(secondsToSamples(patch.amp.release), kSampleRate / 1000);
}

void renderSynthNote(const Patch& p, const NoteEvent& e, const AutomationCurve& cutoffCurve,
                     const AutomationCurve& resonanceCurve, float* left, float* right, int64_t bufferLength) {
  int copies = static_cast<int>(std::clamp(std::floor(p.unison + 0.5), 1.0, static_cast<double>(kMaxCopies)));
  bool useOsc2 = p.osc2Level > 0.0;
  Oscillator osc1[kMaxCopies], osc2[kMaxCopies];
  double step1[kMaxCopies], step2[kMaxCopies], wl[kMaxCopies], wr[kMaxCopies];
  // FM: each copy's modulator phase; osc1 then runs as a phase-modulated sine.
  const bool fm = p.fmIndex > 0.0 && p.osc1 == Wave::Sine;
  double modPhase[kMaxCopies] = {};
  double f = noteToHz(e.note);
  double f2 = f * std::exp2(p.osc2Semitones / 12.0);
  // Copies with unrelated phases add in power, so four copies at 0.5 each sound about as loud as
  // one.
  double copyGain = 1.0 / std::sqrt(static_cast<double>(copies));
  for (int c = 0; c < copies; ++c) {
    // Spreads the copies evenly from -1 to 1, so three sit at -1, 0 and 1; a single copy would
    // divide by zero.
    double pos = copies == 1 ? 0.0 : 2.0 * c / (copies - 1) - 1.0;
    double detune = std::exp2(pos * p.detuneCents / 1200.0);
    // Equal-power panning: at full spread the angle runs from 0 to a quarter turn. The factor
    // 1.414 brings a centred copy back to copyGain on both sides.
    double angle = (pos * p.stereoSpread + 1.0) * kPi / 4.0;
    wl[c] = std::cos(angle) * copyGain * 1.41421356;
    wr[c] = std::sin(angle) * copyGain * 1.41421356;
    step1[c] = f * detune / kSampleRate;
    step2[c] = f2 * detune / kSampleRate;
    double ph1 = p.randomPhase > 0.5 ? (hashSeed(e.seed, 2 * c) & 0xFFFFFF) / 16777216.0 : 0.0;
    double ph2 = p.randomPhase > 0.5 ? (hashSeed(e.seed, 2 * c + 1) & 0xFFFFFF) / 16777216.0 : 0.0;
    oscillatorStart(osc1[c], p.osc1, ph1, hashSeed(e.seed, 100 + c));
    oscillatorStart(osc2[c], p.osc2, ph2, hashSeed(e.seed, 200 + c));
  }
  NoiseSource noise;
  noiseSeed(noise, hashSeed(e.seed, 300));
  bool stereo = p.stereoSpread > 0.0 && copies > 1;

  Envelope amp, fenv;
  int64_t gate = std::max<int64_t>(e.length, 0);
  envelopeStart(amp, p.amp, gate);
  envelopeStart(fenv, p.filterEnv, gate);
  int64_t span = envelopeLength(amp);
  Svf fl, fr;
  double velGain = velocityGain(e.velocity);
  // In octaves, neutral at note 60 and velocity 0.75: with keyTrack 1, note 72 opens the filter by
  // one octave.
  double staticOctaves = p.keyTrack * (e.note - 60.0) / 12.0 + p.velocityOctaves * (e.velocity - 0.75);
  double baseLog2 = std::log2(p.cutoff);
  double vibPhase = 0.0, vibMul = 1.0;
  double driveGain = 1.0 + p.drive;
  // The FM index in cycles of phase, and its fall per control block.
  const double fmFall = std::exp(-kControlInterval / (p.fmDecay * kSampleRate));
  // Dividing by 2 pi turns radians into cycles, the unit of sinCycle. An index of 3 with sustain
  // 0.25 gives 0.358 cycles that fade and 0.119 that stay.
  double fmExcess = (1.0 - p.fmSustain) * p.fmIndex / (2.0 * kPi);
  const double fmFloor = p.fmSustain * p.fmIndex / (2.0 * kPi);

  // A note starting past the buffer gives a negative end, and the loop never runs.
  const int64_t end = std::min(span, bufferLength - e.start);
  double bl[kControlInterval], br[kControlInterval];
  for (int64_t n0 = 0; n0 < end; n0 += kControlInterval) {
    const int count = static_cast<int>(std::min<int64_t>(kControlInterval, end - n0));
    const int64_t at0 = e.start + n0;
    // Control rate: the filter envelope's level at the block's start sets the block's cutoff.
    double cut = automationValue(cutoffCurve, at0, baseLog2) + p.filterEnvOctaves * fenv.level + staticOctaves;
    double q = resonanceToQ(automationValue(resonanceCurve, at0, p.resonance));
    svfSet(fl, std::exp2(std::clamp(cut, 3.0, 15.0)), q, kSampleRate);
    // Only the coefficients are copied; copying all of fl would overwrite the right channel's
    // running state.
    fr.k = fl.k;
    fr.a1 = fl.a1;
    fr.a2 = fl.a2;
    fr.a3 = fl.a3;
    if (p.vibratoCents > 0.0) {
      // The vibrato fades in over the first half second so short notes stay in tune.
      double depth = p.vibratoCents * std::min(1.0, static_cast<double>(n0) / (0.5 * kSampleRate));
      vibMul = std::exp2(depth * sinCycle(vibPhase) / 1200.0);
      vibPhase += p.vibratoHz * kControlInterval / kSampleRate;
    }
    for (int i = 0; i < count; ++i) bl[i] = br[i] = 0.0;
    for (int c = 0; c < copies; ++c) {
      // Both oscillators of a copy share its place in the stereo field.
      double one[kControlInterval] = {};
      if (fm) {
        // The cap holds the carrier below half the sample rate and lets one subtraction wrap ph.
        // modStep can pass 1, for instance 0.45 times a ratio of 3, so mph needs floor.
        const double step = std::min(step1[c] * vibMul, 0.45), modStep = step * p.fmRatio;
        const double depth = fmFloor + fmExcess;
        double ph = osc1[c].phase, mph = modPhase[c];
        for (int i = 0; i < count; ++i) {
          one[i] += sinCycle(ph + depth * sinCycle(mph));
          ph += step;
          if (ph >= 1.0) ph -= 1.0;
          mph += modStep;
          mph -= std::floor(mph);
        }
        osc1[c].phase = ph;
        modPhase[c] = mph;
      } else {
        oscillatorAdd(osc1[c], step1[c] * vibMul, 1.0, one, count);
      }
      if (useOsc2) oscillatorAdd(osc2[c], step2[c] * vibMul, p.osc2Level, one, count);
      for (int i = 0; i < count; ++i) {
        bl[i] += one[i] * wl[c];
        br[i] += one[i] * wr[c];
      }
    }
    // Falls once per block, after all copies have used the same depth; inside the copy loop it
    // would fall faster with more copies.
    fmExcess *= fmFall;
    for (int i = 0; i < count; ++i) {
      // Stepped every sample though its level is read only at block starts, so its times stay
      // right.
      envelopeNext(fenv);
      double sl = bl[i], sr = br[i];
      if (p.noiseLevel > 0.0) {
        double nz = p.noiseLevel * noiseNext(noise);
        sl += nz;
        sr += nz;
      }
      double yl, yr;
      if (stereo) {
        yl = svfPick(svfProcess(fl, sl), p.filter);
        yr = svfPick(svfProcess(fr, sr), p.filter);
      } else {
        yl = yr = svfPick(svfProcess(fl, 0.5 * (sl + sr)), p.filter);
      }
      if (p.drive > 0.0) {
        // Clipping before the amplitude envelope keeps the distortion from thinning out as the
        // note fades.
        yl = softClip(yl * driveGain);
        yr = softClip(yr * driveGain);
      }
      double a = envelopeNext(amp) * velGain;
      addSample(left, right, at0 + i, yl * a, yr * a);
    }
  }
}

void renderDrumHit(const Patch& p, const NoteEvent& e, float* left, float* right, int64_t bufferLength) {
  int64_t span = drumSpan(p);
  double vel = velocityGain(e.velocity);
  NoiseSource noise, noise2;
  noiseSeed(noise, hashSeed(e.seed, 1));
  noiseSeed(noise2, hashSeed(e.seed, 2));
  Svf filt, filt2;
  svfSet(filt, p.cutoff, resonanceToQ(p.resonance), kSampleRate);
  filt2 = filt;
  Envelope body, tail;
  startHit(body, 0.0005, p.decay);
  startHit(tail, 0.0005, p.noiseDecay);
  double phase = 0.0;
  double sweepFactor = std::exp(-1.0 / (p.sweepTime * kSampleRate));
  // The part of the pitch above its resting value: a sweep of 4 starts at four times the pitch and
  // loses 63% of the excess in each sweepTime.
  double sweepLeft = p.sweep - 1.0;
  double clickFactor = std::exp(-1.0 / (0.003 * kSampleRate));
  double click = p.click;
  Metal metal, metal2;
  metalStart(metal, p.pitch, e.seed);
  metalStart(metal2, p.pitch * 1.013, e.seed ^ 0x5A5A5A5Au);
  double driveGain = 1.0 + p.drive;
  // Two low-pass stages (24 dB an octave): one alone leaves the aliased top of the square-wave
  // metal audible an octave above the corner.
  const bool darken = p.lowpass > 0.0;
  Svf dark[4];
  if (darken) {
    svfSet(dark[0], p.lowpass, resonanceToQ(0.0), kSampleRate);
    for (int i = 1; i < 4; ++i) dark[i] = dark[0];
  }

  for (int64_t n = 0; n < span; ++n) {
    int64_t at = e.start + n;
    if (at >= bufferLength) break;
    double l = 0.0, r = 0.0;
    switch (p.kind) {
      case PatchKind::Kick:
      case PatchKind::Tom: {
        double f = p.pitch * (1.0 + sweepLeft);
        sweepLeft *= sweepFactor;
        double s = sinCycle(phase);
        phase += f / kSampleRate;
        if (phase >= 1.0) phase -= 1.0;
        if (p.drive > 0.0) s = softClip(s * driveGain);
        double nz = noiseNext(noise);
        double b = envelopeNext(body);
        double t = envelopeNext(tail);
        l = r = b * (p.tone * s + click * nz) + (1.0 - p.tone) * t * svfPick(svfProcess(filt, nz), FilterMode::Band);
        click *= clickFactor;
        break;
      }
      case PatchKind::Snare: {
        // The partial at 1.47 times the pitch reads the same phase, so wrapping phase at 1 would
        // make it jump.
        double s = sinCycle(phase) + 0.5 * sinCycle(phase * 1.47);
        phase += p.pitch / kSampleRate;  // at most a few thousand cycles: no wrap needed
        double nz = svfPick(svfProcess(filt, noiseNext(noise)), FilterMode::High);
        l = r = p.tone * envelopeNext(body) * s + (1.0 - p.tone) * envelopeNext(tail) * nz * 1.5;
        break;
      }
      case PatchKind::Hat:
      case PatchKind::Crash: {
        double b = envelopeNext(body);
        double m = p.tone * metalNext(metal) * 2.0 + (1.0 - p.tone) * noiseNext(noise);
        l = b * svfPick(svfProcess(filt, m), FilterMode::High);
        if (p.kind == PatchKind::Crash) {
          double m2 = p.tone * metalNext(metal2) * 2.0 + (1.0 - p.tone) * noiseNext(noise2);
          r = b * svfPick(svfProcess(filt2, m2), FilterMode::High);
        } else {
          r = l;
        }
        break;
      }
      case PatchKind::Clap: {
        // Three quick bursts a hand-clap's width apart, then the room's tail.
        double t = static_cast<double>(n) / kSampleRate;
        double burst = 0.0;
        for (double at0 : {0.0, 0.011, 0.022}) {
          double d = t - at0;
          // Each burst peaks within 0.4 ms and fades with a 4 ms time constant. At 12 ms the first
          // still gives 0.05 and the second 0.78.
          if (d >= 0.0 && d < 0.06) burst += std::min(1.0, d / 0.0004) * std::exp(-d / 0.004);
        }
        double b = envelopeNext(body);
        double nz = svfPick(svfProcess(filt, noiseNext(noise)), FilterMode::Band);
        // The tail joins with the third burst over 2 ms; its envelope has been running since the
        // hit began.
        double tailGain = t < 0.022 ? 0.0 : std::min(1.0, (t - 0.022) / 0.002);
        l = r = nz * (burst + 0.6 * tailGain * b) * 2.0;
        break;
      }
      case PatchKind::Synth:
        break;
    }
    if (darken) {
      l = svfPick(svfProcess(dark[1], svfPick(svfProcess(dark[0], l), FilterMode::Low)), FilterMode::Low);
      r = svfPick(svfProcess(dark[3], svfPick(svfProcess(dark[2], r), FilterMode::Low)), FilterMode::Low);
    }
    // Velocity comes after the drive, so it changes loudness and not the amount of distortion.
    addSample(left, right, at, l * vel, r * vel);
  }
}

}  // namespace synth
