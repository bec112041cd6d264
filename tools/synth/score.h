// The score: instruments, patterns and an arrangement, read from three text files in one folder
// and compiled into a flat list of timed notes and automation curves that the sequencer renders.
//
//   instruments.txt   "instrument NAME KIND" then "key value" lines (the settings of patch.h)
//   patterns.txt      "pattern NAME STEPS_PER_BEAT" then one lane per line: "INSTRUMENT step step ..."
//   arrangement.txt   global settings, then "section NAME BEAT [at MS]" blocks of "play", "ramp" and
//                     "beat B at MS" lines
//
// Times in the arrangement are in beats from beat 0, which falls at start_ms. A tempo map turns beats
// into milliseconds: beats may be pinned to moments of the show ("at MS"), and between two pinned
// beats the tempo is constant, so a section fills the time up to its scene's cut exactly; outside the
// pinned beats the global tempo runs. All events are placed on exact sample positions computed from
// the map, so nothing drifts over the piece.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "patch.h"

namespace synth {

struct NoteEvent {
  int instrument = 0;
  int64_t start = 0;   // sample
  int64_t length = 0;  // samples the note is held
  double note = 60.0;  // MIDI note number
  double velocity = 0.75;
  uint32_t seed = 0;
};

enum class AutoParam : unsigned char { Cutoff, Resonance, Gain, Pan, DelaySend, ReverbSend, Count };

struct AutomationPoint {
  int64_t time = 0;  // sample
  double value = 0;  // cutoff in log2 Hz, gain in dB, the others as written
  bool opensRamp = false;  // the first point of a "ramp" line: the value steps here, not glides
};
// Piecewise linear within each "ramp" line; between lines and after the last point the last value
// holds, and before the first point the patch's own value does.
struct AutomationCurve {
  std::vector<AutomationPoint> points;
};
double automationValue(const AutomationCurve& curve, int64_t time, double fallback);

struct SectionMark {
  std::string name;
  double beat = 0.0;
  double ms = 0.0;
  double bpm = 0.0;  // the tempo the section starts in
};

// A beat pinned to a moment of the show.
struct TempoAnchor {
  double beat = 0.0;
  double ms = 0.0;
};

struct Score {
  double bpm = 120.0;  // the nominal tempo: the delay's time, and the beats outside the anchors
  double startMs = 0.0;
  double lengthMs = 1000.0;
  double fadeStartMs = 0.0, fadeEndMs = 0.0;  // both 0: no fade
  double delayBeats = 0.75, delayFeedback = 0.35, delayDampingHz = 4000.0, delayReturnDb = -6.0;
  double reverbSeconds = 2.5, reverbDampingHz = 6000.0, reverbReturnDb = -6.0;
  double compressorThresholdDb = -18.0, compressorRatio = 2.0;
  double loudnessLufs = -14.0, ceilingDbtp = -1.5;
  double endBeat = 0.0;

  std::vector<Patch> instruments;
  std::vector<NoteEvent> events;  // sorted by start, then instrument
  std::vector<std::array<AutomationCurve, static_cast<int>(AutoParam::Count)>> automation;
  std::vector<SectionMark> sections;
  // Rising in both beat and ms; empty: beat 0 at startMs, and the nominal tempo throughout.
  std::vector<TempoAnchor> tempoMap;

  int64_t lengthSamples() const;
  int64_t beatToSample(double beat) const;
  // Linear between neighbouring anchors; before the first and after the last at the nominal tempo.
  double beatToMs(double beat) const;
  double bpmAt(double beat) const;  // the tempo from `beat` to the next anchor (or the nominal one)
};

// Text-level entry: each argument is a file's name (for messages) and its contents.
struct ScoreText {
  std::string instrumentsName, instruments;
  std::string patternsName, patterns;
  std::string arrangementName, arrangement;
};
bool compileScore(const ScoreText& text, Score* score, std::string* error);
// Reads instruments.txt, patterns.txt and arrangement.txt from `dir` (regular files of at most
// 1 MiB each); on failure `error` names the file and the reason.
bool readScoreText(const std::string& dir, ScoreText* text, std::string* error);
// readScoreText, then compileScore.
bool loadScore(const std::string& dir, Score* score, std::string* error);

}  // namespace synth
