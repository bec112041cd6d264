/*
 * Renders a score one instrument at a time. The instrument's notes are added into one pair of
 * track buffers, then mixTrack moves the sounding stretches into the dry, delay and reverb buses
 * and zeroes them for the next instrument. After the last instrument the delay runs first, because
 * part of its output feeds the reverb, and both returns join the dry bus, which becomes the
 * result. Events must be sorted by start time, and the kick curve must exist before a track is
 * mixed.
 */
#include "render.h"

#include <algorithm>
#include <cmath>

#include "dsp.h"
#include "effects.h"
#include "voice.h"

namespace synth {

namespace {

constexpr int kAutomationInterval = 16;  // samples between evaluations of gain, pan and sends

struct Buses {
  std::vector<float> dryL, dryR, delayL, delayR, reverbL, reverbR;
  explicit Buses(int64_t n)
      : dryL(n), dryR(n), delayL(n), delayR(n), reverbL(n), reverbR(n) {}
};

// Levels one instrument's track into the buses over [from, to), clearing the track behind it: the
// track buffers start at zero and every note lies inside a mixed stretch, so they are zero again for
// the next instrument without a separate pass.
void mixTrack(const Score& score, int index, const std::vector<float>& duck, std::vector<float>& trackL,
              std::vector<float>& trackR, int64_t from, int64_t to, Buses& b) {
  const Patch& p = score.instruments[index];
  const auto& curves = score.automation[index];
  auto curve = [&](AutoParam a) -> const AutomationCurve& { return curves[static_cast<int>(a)]; };
  // Targets are evaluated every few samples and approached smoothly, so a ramp that steps (at the
  // start of a section) moves the level over a few milliseconds instead of clicking.
  const double smooth = 1.0 - std::exp(-1.0 / (0.004 * kSampleRate));
  bool automated = false;
  for (AutoParam a : {AutoParam::Gain, AutoParam::Pan, AutoParam::DelaySend, AutoParam::ReverbSend})
    automated = automated || !curve(a).points.empty();
  double tl = 0, tr = 0, td = 0, trv = 0;
  double gl = 0, gr = 0, dSend = 0, rSend = 0;
  for (int64_t n = from; n < to; ++n) {
    // Without automation the targets are worked out once, at the first sample, and hold for the
    // whole stretch.
    if ((n - from) % kAutomationInterval == 0 && (automated || n == from)) {
      double gain = dbToGain(automationValue(curve(AutoParam::Gain), n, p.gainDb));
      double pan = std::clamp(automationValue(curve(AutoParam::Pan), n, p.pan), -1.0, 1.0);
      // Panning only turns the far side down: pan 0 leaves both channels at full gain, pan 0.5
      // gives left 0.5 and right 1, and pan 1 silences the left.
      tl = gain * std::min(1.0, 1.0 - pan);
      tr = gain * std::min(1.0, 1.0 + pan);
      td = automationValue(curve(AutoParam::DelaySend), n, p.delaySend);
      trv = automationValue(curve(AutoParam::ReverbSend), n, p.reverbSend);
      // The stretch opens right at its target levels; gliding up from zero would soften the first
      // note's attack.
      if (n == from) {
        gl = tl;
        gr = tr;
        dSend = td;
        rSend = trv;
      }
    }
    gl += (tl - gl) * smooth;
    gr += (tr - gr) * smooth;
    dSend += (td - dSend) * smooth;
    rSend += (trv - rSend) * smooth;
    // With a duck setting of 0.5 and the curve at 1, the level drops to half.
    double d = p.duck > 0.0 ? 1.0 - p.duck * duck[n] : 1.0;
    double l = trackL[n] * gl * d;
    double r = trackR[n] * gr * d;
    trackL[n] = 0.0f;
    trackR[n] = 0.0f;
    b.dryL[n] += static_cast<float>(l);
    b.dryR[n] += static_cast<float>(r);
    b.delayL[n] += static_cast<float>(l * dSend);
    b.delayR[n] += static_cast<float>(r * dSend);
    b.reverbL[n] += static_cast<float>(l * rSend);
    b.reverbR[n] += static_cast<float>(r * rSend);
  }
}

}  // namespace

std::vector<float> kickDuckCurve(const Score& score, int64_t count) {
  std::vector<float> duck(static_cast<std::size_t>(count), 0.0f);
  const int64_t rise = kSampleRate / 200;
  const double fall = std::exp(-1.0 / (0.120 * kSampleRate));
  for (const NoteEvent& e : score.events) {
    if (score.instruments[e.instrument].kind != PatchKind::Kick) continue;
    double v = 1.0;
    // One second is enough: the fall has by then shrunk to about 0.00025.
    for (int64_t n = 0; e.start + n < count && n < kSampleRate; ++n) {
      double level = n < rise ? static_cast<double>(n) / rise : v;
      if (n >= rise) v *= fall;
      float& d = duck[e.start + n];
      // Where kicks overlap the larger value wins, so a new kick's rise from zero does not release
      // the ducking still left from the one before.
      d = std::max(d, static_cast<float>(level));
    }
  }
  return duck;
}

void renderScore(const Score& score, std::vector<float>* left, std::vector<float>* right) {
  const int64_t count = score.lengthSamples();
  Buses buses(count);
  std::vector<float> duck = kickDuckCurve(score, count);
  std::vector<float> trackL(count), trackR(count);
  for (std::size_t i = 0; i < score.instruments.size(); ++i) {
    const Patch& patch = score.instruments[i];
    const auto& curves = score.automation[i];
    // The stretches where the instrument sounds: notes overlapping or touching are merged, so
    // silent gaps cost nothing.
    std::vector<std::pair<int64_t, int64_t>> spans;
    for (const NoteEvent& e : score.events) {
      if (e.instrument != static_cast<int>(i) || e.start >= count) continue;
      int64_t end = std::min(count, e.start + noteSpan(patch, e));
      // Comparing with the last stretch alone is enough only because events come in start order.
      // The end takes the maximum, as a short note inside a long one must not cut the stretch.
      if (!spans.empty() && e.start <= spans.back().second) {
        spans.back().second = std::max(spans.back().second, end);
      } else {
        spans.emplace_back(e.start, end);
      }
    }
    for (const NoteEvent& e : score.events) {
      if (e.instrument != static_cast<int>(i) || e.start >= count) continue;
      if (isDrum(patch)) {
        renderDrumHit(patch, e, trackL.data(), trackR.data(), count);
      } else {
        renderSynthNote(patch, e, curves[static_cast<int>(AutoParam::Cutoff)],
                        curves[static_cast<int>(AutoParam::Resonance)], trackL.data(), trackR.data(), count);
      }
    }
    for (const auto& [from, to] : spans) mixTrack(score, static_cast<int>(i), duck, trackL, trackR, from, to, buses);
  }
  // Frees the track buffers before the two wet buffers of the same size are allocated, which keeps
  // peak memory down.
  trackL.clear();
  trackL.shrink_to_fit();
  trackR.clear();
  trackR.shrink_to_fit();

  std::vector<float> wetL(count), wetR(count);
  DelaySettings ds;
  // Follows the global tempo, not the tempo map: 0.75 beats at 120 BPM give 0.375 s.
  ds.seconds = score.delayBeats * 60.0 / score.bpm;
  ds.feedback = score.delayFeedback;
  ds.dampingHz = score.delayDampingHz;
  pingPongDelay(buses.delayL.data(), buses.delayR.data(), wetL.data(), wetR.data(), count, ds);
  const double delayReturn = dbToGain(score.delayReturnDb);
  for (int64_t n = 0; n < count; ++n) {
    // Echoes sit in the same room as the dry sound.
    buses.reverbL[n] += static_cast<float>(0.3 * wetL[n]);
    buses.reverbR[n] += static_cast<float>(0.3 * wetR[n]);
    buses.dryL[n] += static_cast<float>(delayReturn * wetL[n]);
    buses.dryR[n] += static_cast<float>(delayReturn * wetR[n]);
  }
  ReverbSettings rs;
  rs.seconds = score.reverbSeconds;
  rs.dampingHz = score.reverbDampingHz;
  reverb(buses.reverbL.data(), buses.reverbR.data(), wetL.data(), wetR.data(), count, rs);
  const double reverbReturn = dbToGain(score.reverbReturnDb);
  for (int64_t n = 0; n < count; ++n) {
    buses.dryL[n] += static_cast<float>(reverbReturn * wetL[n]);
    buses.dryR[n] += static_cast<float>(reverbReturn * wetR[n]);
  }
  // Swapping hands the samples over without a copy.
  left->swap(buses.dryL);
  right->swap(buses.dryR);
}

}  // namespace synth
