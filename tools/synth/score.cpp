/*
 * Compiles three text files into a Score: instruments, then patterns, then the arrangement that
 * places patterns on a beat timeline. The order is fixed, because patterns store indices into the
 * instrument list and the arrangement refers to both. Parsing only collects sections; the tempo
 * map is built once the whole arrangement is read, and compileSections then uses it to turn beats
 * into sample positions for notes and automation points. A failing step returns false with a
 * message naming the file, and the line where one is known, and leaves the score partly filled.
 * The lookups near the end serve both this compilation and the renderer.
 */
#include "score.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>

#include "dsp.h"
#include "files.h"

namespace synth {

namespace {

// Bounds that keep a damaged or careless score from asking for unbounded time or memory.
constexpr std::size_t kMaxFileBytes = 1 << 20;
// The error texts further down spell these limits out as digits (4096 steps, 8 notes, 1000000
// notes), so a changed limit needs its message changed too.
constexpr int kMaxSteps = 4096;
constexpr int kMaxChordNotes = 8;
constexpr std::size_t kMaxEvents = 1000000;
constexpr double kMaxLengthMs = 300000.0;  // five minutes: about 1 GB of mix buses at most
// Step visits while compiling: bounds the work of many empty lanes looped over a long section.
constexpr int64_t kMaxStepVisits = 50000000;

// One line that still has words after its comment is cut off. The number counts from 1 over the
// raw file, blank lines included, so messages point at the right place.
struct Line {
  int number = 0;
  std::vector<std::string> tokens;
};

// Callers read the first token without checking, which works because lines left with no tokens are
// dropped here.
std::vector<Line> splitLines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    // A comment is a word that starts with '#'; inside a word '#' is a sharp (G#3).
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) {
        raw.resize(i);
        break;
      }
    }
    std::istringstream words(raw);
    Line line;
    line.number = number;
    std::string w;
    while (words >> w) line.tokens.push_back(w);
    if (!line.tokens.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

std::string where(const std::string& file, const Line& line) {
  return file + ":" + std::to_string(line.number) + ": ";
}

bool validName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    // The cast matters: passing a negative char to isalnum is undefined behaviour.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

// --- pattern steps -------------------------------------------------------------------------------

enum class StepKind : unsigned char { Rest, Hold, Hit, Notes };

// The notes are filled only for the Notes kind. A Hit has no pitch of its own, and Rest and Hold
// use neither the velocity nor the notes.
struct Step {
  StepKind kind = StepKind::Rest;
  double velocity = 0.75;
  std::vector<int> notes;
};

struct Lane {
  int instrument = 0;
  std::vector<Step> steps;
};

// The step count belongs to the whole pattern: the lanes all have the same number of steps. A
// pattern of 32 steps at 4 steps a beat lasts 8 beats.
struct Pattern {
  std::string name;
  int stepsPerBeat = 4;
  int stepCount = 0;
  std::vector<Lane> lanes;
};

// Reads a letter, an optional # or b, and a one-digit octave that may be negative, as a MIDI note
// number. C4 gives (4 + 1) * 12 + 0 = 60 and A3 gives 4 * 12 + 9 = 57. The output is untouched on
// failure.
bool parseNoteName(const std::string& s, int* note) {
  static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s.size() > 4 || s[0] < 'A' || s[0] > 'G') return false;
  int pc = kPitchClass[s[0] - 'A'];
  std::size_t i = 1;
  if (s[i] == '#') {
    // The pitch class may leave 0..11 here, and the sum below carries it into the neighbouring
    // octave: B#3 becomes 48 + 12 = 60, the same as C4, and Cb4 becomes 59.
    ++pc;
    ++i;
  } else if (s[i] == 'b') {
    --pc;
    ++i;
  }
  bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  // Exactly one character must remain and it must be a digit, so "C#" (nothing left) and "C10"
  // (two left) both fail.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return false;
  int octave = (s[i] - '0') * (negative ? -1 : 1);
  int n = (octave + 1) * 12 + pc;
  // The lowest name accepted is C-1, note 0, and the highest is G9, note 127; G#9 would be 128.
  if (n < 0 || n > 127) return false;
  *note = n;
  return true;
}

// Fills the step in place, so after a failure it may hold part of a chord; parsePatterns drops it
// in that case. Rests and holds are written the same way for drums and notes and are therefore
// tested before the two part ways.
bool parseStep(const std::string& token, bool drum, Step* step, std::string* why) {
  if (token == ".") {
    step->kind = StepKind::Rest;
    return true;
  }
  if (token == "-") {
    step->kind = StepKind::Hold;
    return true;
  }
  if (drum) {
    if (token == "x" || token == "X" || token == "o") {
      step->kind = StepKind::Hit;
      step->velocity = token == "X" ? 1.0 : (token == "x" ? 0.75 : 0.45);
      return true;
    }
    *why = "\"" + token + "\" is not a drum step (. - x X o)";
    return false;
  }
  std::string body = token;
  step->velocity = 0.75;
  // The mark applies to the whole chord: "A3+C4?" plays both notes at 0.45. A lone "!" leaves an
  // empty body, which the loop below rejects as a note name.
  if (!body.empty() && (body.back() == '!' || body.back() == '?')) {
    step->velocity = body.back() == '!' ? 1.0 : 0.45;
    body.pop_back();
  }
  step->kind = StepKind::Notes;
  std::size_t pos = 0;
  // The comparison includes the end position so that a trailing plus is caught: for "A3+" the
  // second pass starts at 3, the body's size, takes an empty name and fails.
  while (pos <= body.size()) {
    std::size_t plus = body.find('+', pos);
    std::string name = body.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
    int note = 0;
    if (!parseNoteName(name, &note)) {
      *why = "\"" + token + "\" is not a note, chord (A3+C4+E4) or step (. -)";
      return false;
    }
    if (step->notes.size() >= static_cast<std::size_t>(kMaxChordNotes)) {
      *why = "\"" + token + "\" has more than 8 notes";
      return false;
    }
    step->notes.push_back(note);
    if (plus == std::string::npos) break;
    pos = plus + 1;
  }
  return true;
}

// --- the three files ----------------------------------------------------------------------------

bool parseInstruments(const std::string& file, const std::string& text, std::vector<Patch>* out,
                      std::string* error) {
  // An "instrument" line appends a patch, and the setting lines after it change the last patch in
  // the list until the next such line.
  for (const Line& line : splitLines(text)) {
    const auto& t = line.tokens;
    if (t[0] == "instrument") {
      if (t.size() != 3 || !validName(t[1])) {
        *error = where(file, line) + "expected \"instrument NAME KIND\"";
        return false;
      }
      Patch p;
      p.name = t[1];
      if (!parsePatchKind(t[2], &p.kind)) {
        *error = where(file, line) + "unknown instrument kind \"" + t[2] +
                 "\" (synth, kick, snare, hat, crash, tom, clap)";
        return false;
      }
      // findInstrument returns the first match, so a second patch of the same name could never be
      // reached from a pattern or the arrangement.
      for (const Patch& other : *out) {
        if (other.name == p.name) {
          *error = where(file, line) + "instrument \"" + p.name + "\" is defined twice";
          return false;
        }
      }
      out->push_back(p);
      continue;
    }
    if (out->empty()) {
      *error = where(file, line) + "a setting before the first \"instrument\" line";
      return false;
    }
    if (t.size() != 2) {
      *error = where(file, line) + "expected \"SETTING VALUE\"";
      return false;
    }
    std::string why;
    if (!patchSet(out->back(), t[0], t[1], &why)) {
      *error = where(file, line) + why;
      return false;
    }
  }
  if (out->empty()) {
    *error = file + ": no instruments";
    return false;
  }
  // Checked after the last line because settings may come in any order: fm_index may stand above
  // the line that sets osc1 to sine, while osc1 still has its saw default.
  for (const Patch& p : *out) {
    if (p.fmIndex > 0.0 && (p.kind != PatchKind::Synth || p.osc1 != Wave::Sine)) {
      *error = file + ": instrument \"" + p.name + "\": fm_index needs a synth with osc1 sine";
      return false;
    }
  }
  return true;
}

// Returns a position in the instrument list, or -1. Lanes, plays and ramps keep that position
// instead of the name, so the list must not be reordered once patterns have been read.
int findInstrument(const std::vector<Patch>& patches, const std::string& name) {
  for (std::size_t i = 0; i < patches.size(); ++i) {
    if (patches[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Runs when the next pattern opens and again at the end of the file, the two moments when a
// pattern is known to be complete. A pattern without lanes would last 0 beats, and the repeat loop
// in compileSections would then never move forward.
bool finishPattern(const std::string& file, const Pattern& p, std::string* error) {
  if (p.lanes.empty()) {
    *error = file + ": pattern \"" + p.name + "\" has no lanes";
    return false;
  }
  return true;
}

bool parsePatterns(const std::string& file, const std::string& text, const std::vector<Patch>& patches,
                   std::vector<Pattern>* out, std::string* error) {
  for (const Line& line : splitLines(text)) {
    const auto& t = line.tokens;
    if (t[0] == "pattern") {
      double spb = 0;
      if (t.size() != 3 || !validName(t[1]) || !parseNumber(t[2], &spb) || spb != std::floor(spb) ||
          spb < 1 || spb > 16) {
        *error = where(file, line) + "expected \"pattern NAME STEPS_PER_BEAT\" with 1 to 16 steps a beat";
        return false;
      }
      if (!out->empty() && !finishPattern(file, out->back(), error)) return false;
      for (const Pattern& other : *out) {
        if (other.name == t[1]) {
          *error = where(file, line) + "pattern \"" + t[1] + "\" is defined twice";
          return false;
        }
      }
      Pattern p;
      p.name = t[1];
      p.stepsPerBeat = static_cast<int>(spb);
      out->push_back(p);
      continue;
    }
    if (out->empty()) {
      *error = where(file, line) + "a lane before the first \"pattern\" line";
      return false;
    }
    // Lanes go to the most recently opened pattern.
    Pattern& p = out->back();
    Lane lane;
    lane.instrument = findInstrument(patches, t[0]);
    if (lane.instrument < 0) {
      *error = where(file, line) + "unknown instrument \"" + t[0] + "\"";
      return false;
    }
    // The instrument decides how the steps are read: "x" is a hit for a drum and an error for a
    // synth, and "A3" the other way round.
    bool drum = isDrum(patches[lane.instrument]);
    for (std::size_t i = 1; i < t.size(); ++i) {
      if (t[i] == "|") continue;  // bar and beat separators for the reader
      if (lane.steps.size() >= static_cast<std::size_t>(kMaxSteps)) {
        *error = where(file, line) + "more than 4096 steps";
        return false;
      }
      Step step;
      std::string why;
      if (!parseStep(t[i], drum, &step, &why)) {
        *error = where(file, line) + why;
        return false;
      }
      lane.steps.push_back(std::move(step));
    }
    int count = static_cast<int>(lane.steps.size());
    if (count == 0) {
      *error = where(file, line) + "a lane with no steps";
      return false;
    }
    // compileSections walks all the lanes up to the one shared step count, so a shorter lane would
    // be read past its end. The first lane sets the length.
    if (!p.lanes.empty() && count != p.stepCount) {
      *error = where(file, line) + "this lane has " + std::to_string(count) + " steps, the pattern's first lane " +
               std::to_string(p.stepCount);
      return false;
    }
    p.stepCount = count;
    p.lanes.push_back(std::move(lane));
  }
  if (out->empty()) {
    *error = file + ": no patterns";
    return false;
  }
  return finishPattern(file, out->back(), error);
}

// One "play" line, kept in beats until the tempo map exists. The line number is stored because
// some errors, such as a start before time zero, can be found only in compileSections.
struct Play {
  int pattern = 0;
  int instrument = -1;  // >= 0: every lane plays on this instrument instead of its own
  double from = 0, until = -1;  // section-relative beats; until < 0: to the section's end
  bool once = false;
  double transpose = 0, velocity = 1;
  int lineNumber = 0;
};

struct Ramp {
  int instrument = 0;
  AutoParam param = AutoParam::Cutoff;
  std::vector<std::pair<double, double>> points;  // section-relative beat, value
};

struct Section {
  SectionMark mark;
  std::vector<Play> plays;
  std::vector<Ramp> ramps;
};

// A member pointer lets one table row name the Score field that a setting fills; a setting left
// out of the file keeps the field's default.
struct GlobalSetting {
  const char* name;
  double Score::*field;
  double min, max;
};

const GlobalSetting kGlobals[] = {
    {"tempo", &Score::bpm, 20, 300},
    {"start_ms", &Score::startMs, 0, 10000},
    {"length_ms", &Score::lengthMs, 1000, kMaxLengthMs},
    {"delay_beats", &Score::delayBeats, 0.0625, 4},
    {"delay_feedback", &Score::delayFeedback, 0, 0.9},
    {"delay_damping_hz", &Score::delayDampingHz, 200, 20000},
    {"delay_return_db", &Score::delayReturnDb, -60, 12},
    {"reverb_seconds", &Score::reverbSeconds, 0.1, 10},
    {"reverb_damping_hz", &Score::reverbDampingHz, 200, 20000},
    {"reverb_return_db", &Score::reverbReturnDb, -60, 12},
    {"compressor_threshold_db", &Score::compressorThresholdDb, -60, 0},
    {"compressor_ratio", &Score::compressorRatio, 1, 20},
    {"loudness_lufs", &Score::loudnessLufs, -40, -6},
    {"ceiling_dbtp", &Score::ceilingDbtp, -12, 0},
};

struct ParamName {
  const char* name;
  AutoParam param;
  double min, max;
};
const ParamName kParams[] = {
    {"cutoff", AutoParam::Cutoff, 20, 20000},     {"resonance", AutoParam::Resonance, 0, 1},
    {"gain_db", AutoParam::Gain, -80, 12},        {"pan", AutoParam::Pan, -1, 1},
    {"delay_send", AutoParam::DelaySend, 0, 1},   {"reverb_send", AutoParam::ReverbSend, 0, 1},
};

// The number is stored before its range is checked, so a rejected value can remain in the output.
// Callers give up on the whole score at that point.
bool numberArg(const std::string& file, const Line& line, const std::string& text, double min, double max,
               double* out, std::string* error) {
  if (!parseNumber(text, out) || *out < min || *out > max) {
    *error = where(file, line) + "\"" + text + "\" is not a number in " + std::to_string(min) + " .. " +
             std::to_string(max);
    return false;
  }
  return true;
}

// A beat pinned to a moment by an "at MS", remembered with its line for the messages.
struct PinnedBeat {
  TempoAnchor anchor;
  std::string where;
};

bool addAnchor(const std::string& file, const Line& line, double beat, const std::string& msText,
               std::vector<PinnedBeat>* anchors, std::string* error) {
  double ms = 0;
  if (!numberArg(file, line, msText, 0, kMaxLengthMs, &ms, error)) return false;
  // buildTempoMap places beat 0 itself, so a pin there would be a second one for the same beat.
  if (beat == 0.0) {
    *error = where(file, line) + "beat 0 falls at start_ms; pin later beats with \"at\"";
    return false;
  }
  anchors->push_back({{beat, ms}, where(file, line)});
  return true;
}

// Beat 0 at start_ms, then the pinned beats in order. Each stretch between two of them plays at one
// tempo, which must be one the global "tempo" setting could be: a typing slip in a time (a digit
// too many or too few) would otherwise squeeze a section into a blur or stretch it into a drone.
bool buildTempoMap(std::vector<PinnedBeat> pinned, Score* score, std::string* error) {
  // Pins may arrive out of order, since "beat" lines in a section are not checked against each
  // other. The stable sort keeps file order among equal beats, so a double pin is reported at the
  // later line.
  std::stable_sort(pinned.begin(), pinned.end(),
                   [](const PinnedBeat& a, const PinnedBeat& b) { return a.anchor.beat < b.anchor.beat; });
  score->tempoMap.assign(1, TempoAnchor{0.0, score->startMs});
  for (const PinnedBeat& p : pinned) {
    const TempoAnchor& before = score->tempoMap.back();
    const TempoAnchor& a = p.anchor;
    // Equal beats must be refused before the tempo is worked out, and later lookups divide by the
    // beat distance between neighbouring anchors.
    if (a.beat == before.beat) {
      *error = p.where + "beat " + std::to_string(a.beat) + " is pinned twice";
      return false;
    }
    if (a.ms <= before.ms) {
      *error = p.where + "the moment does not come after the one pinned before it";
      return false;
    }
    // Beat 16 pinned at 8000 ms after beat 0 at 0 ms gives 60000 * 16 / 8000 = 120 BPM. The limits
    // match the range of "tempo" in the settings table.
    const double bpm = 60000.0 * (a.beat - before.beat) / (a.ms - before.ms);
    if (bpm < 20 || bpm > 300) {
      *error = p.where + "the tempo up to this beat would be " + std::to_string(bpm) + " BPM (20 .. 300)";
      return false;
    }
    score->tempoMap.push_back(a);
  }
  return true;
}

// Works as a small state machine. Until the first "section" line only global settings are
// accepted; after it, "beat", "play" and "ramp" lines belong to the latest section; "end" closes
// the file and is required. Sections are only collected here, because a later line can still pin a
// beat and so move what came before it.
bool parseArrangement(const std::string& file, const std::string& text, const std::vector<Patch>& patches,
                      const std::vector<Pattern>& patterns, Score* score, std::vector<Section>* sections,
                      std::string* error) {
  bool ended = false;
  std::vector<PinnedBeat> pinned;
  for (const Line& line : splitLines(text)) {
    const auto& t = line.tokens;
    if (ended) {
      *error = where(file, line) + "nothing may follow \"end\"";
      return false;
    }
    if (t[0] == "section" || t[0] == "end") {
      bool isEnd = t[0] == "end";
      // "section NAME BEAT [at MS]", "end BEAT [at MS]"
      const std::size_t plain = isEnd ? 2u : 3u;
      // The optional part adds exactly two words, so "section A 16 at 8000" has five tokens with
      // "at" in fourth place. In both forms the beat is the word just before it.
      const bool at = t.size() == plain + 2 && t[plain] == "at";
      if ((t.size() != plain && !at) || (!isEnd && !validName(t[1]))) {
        *error = where(file, line) +
                 (isEnd ? "expected \"end BEAT [at MS]\"" : "expected \"section NAME BEAT [at MS]\"");
        return false;
      }
      double beat = 0;
      if (!numberArg(file, line, t[plain - 1], 0, 100000, &beat, error)) return false;
      // Section beats must rise strictly, which gives each section a length above zero. The "end"
      // line passes the same test, so the last section has one as well.
      if (!sections->empty() && beat <= sections->back().mark.beat) {
        *error = where(file, line) + "beat " + t[plain - 1] + " does not come after the previous section";
        return false;
      }
      if (at && !addAnchor(file, line, beat, t[plain + 1], &pinned, error)) return false;
      if (isEnd) {
        if (sections->empty()) {
          *error = where(file, line) + "\"end\" before any section";
          return false;
        }
        score->endBeat = beat;
        ended = true;
        continue;
      }
      Section s;
      s.mark.name = t[1];
      s.mark.beat = beat;
      sections->push_back(s);
      continue;
    }
    if (sections->empty()) {
      if (t[0] == "fade_ms") {
        if (t.size() != 3 || !numberArg(file, line, t[1], 0, kMaxLengthMs, &score->fadeStartMs, error) ||
            !numberArg(file, line, t[2], 0, kMaxLengthMs, &score->fadeEndMs, error)) {
          // A failed numberArg has already written its message, while a wrong word count has not.
          // Telling them apart by an empty string works because compileScore clears the error
          // first.
          if (error->empty()) *error = where(file, line) + "expected \"fade_ms START END\"";
          return false;
        }
        if (score->fadeEndMs <= score->fadeStartMs) {
          *error = where(file, line) + "the fade must end after it starts";
          return false;
        }
        continue;
      }
      const GlobalSetting* g = nullptr;
      for (const GlobalSetting& s : kGlobals) {
        if (t[0] == s.name) g = &s;
      }
      if (!g) {
        *error = where(file, line) + "unknown setting \"" + t[0] + "\"";
        return false;
      }
      if (t.size() != 2) {
        *error = where(file, line) + "expected \"" + t[0] + " VALUE\"";
        return false;
      }
      if (!numberArg(file, line, t[1], g->min, g->max, &(score->*(g->field)), error)) return false;
      continue;
    }
    Section& s = sections->back();
    if (t[0] == "beat") {
      // "beat B at MS": pins a beat inside the section (counted from its start) to a moment.
      double beat = 0;
      if (t.size() != 4 || t[2] != "at") {
        *error = where(file, line) + "expected \"beat BEAT at MS\"";
        return false;
      }
      if (!numberArg(file, line, t[1], 0, 10000, &beat, error)) return false;
      if (beat <= 0) {
        *error = where(file, line) + "beat 0 of a section is pinned on its \"section\" line";
        return false;
      }
      // The line counts from the section's start, but anchors are stored on the timeline of the
      // whole piece: beat 4 of a section starting at beat 16 is pinned as beat 20.
      if (!addAnchor(file, line, s.mark.beat + beat, t[3], &pinned, error)) return false;
      continue;
    }
    if (t[0] == "play") {
      if (t.size() < 2) {
        *error = where(file, line) +
                 "expected \"play PATTERN [from B] [until B] [once] [transpose N] [velocity V] [as INSTRUMENT]\"";
        return false;
      }
      Play play;
      play.lineNumber = line.number;
      play.pattern = -1;
      for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].name == t[1]) play.pattern = static_cast<int>(i);
      }
      if (play.pattern < 0) {
        *error = where(file, line) + "unknown pattern \"" + t[1] + "\"";
        return false;
      }
      // Options may come in any order, and a repeated one overrides the earlier value. All but
      // "once" take the following word, which the increment below consumes.
      for (std::size_t i = 2; i < t.size(); ++i) {
        const std::string& k = t[i];
        if (k == "once") {
          play.once = true;
          continue;
        }
        if (i + 1 >= t.size()) {
          *error = where(file, line) + "\"" + k + "\" needs a value";
          return false;
        }
        const std::string& v = t[++i];
        bool ok = true;
        if (k == "as") {
          play.instrument = findInstrument(patches, v);
          if (play.instrument < 0) {
            *error = where(file, line) + "unknown instrument \"" + v + "\"";
            return false;
          }
          // The pattern's lanes were parsed as hits or as notes according to their own
          // instruments, so a replacement must be of the same sort. One mismatched lane is enough
          // to refuse the play.
          for (const Lane& lane : patterns[play.pattern].lanes) {
            if (isDrum(patches[lane.instrument]) != isDrum(patches[play.instrument])) {
              *error = where(file, line) + "pattern \"" + t[1] + "\" cannot be played as \"" + v +
                       "\": drum steps and notes do not mix";
              return false;
            }
          }
          continue;
        }
        // A negative start lets a section's first sound come before its beat (a pick-up).
        if (k == "from") ok = numberArg(file, line, v, -16, 10000, &play.from, error);
        else if (k == "until") ok = numberArg(file, line, v, 0, 10000, &play.until, error);
        else if (k == "transpose") ok = numberArg(file, line, v, -48, 48, &play.transpose, error);
        else if (k == "velocity") ok = numberArg(file, line, v, 0, 2, &play.velocity, error);
        else {
          *error = where(file, line) + "unknown play option \"" + k + "\"";
          return false;
        }
        if (!ok) return false;
      }
      s.plays.push_back(play);
      continue;
    }
    if (t[0] == "ramp") {
      // Three leading words and then pairs: 5 or 7 tokens fit, 6 leave a beat without its value.
      if (t.size() < 5 || (t.size() - 3) % 2 != 0) {
        *error = where(file, line) + "expected \"ramp INSTRUMENT PARAM BEAT VALUE [BEAT VALUE ...]\"";
        return false;
      }
      Ramp r;
      r.instrument = findInstrument(patches, t[1]);
      if (r.instrument < 0) {
        *error = where(file, line) + "unknown instrument \"" + t[1] + "\"";
        return false;
      }
      const ParamName* param = nullptr;
      for (const ParamName& p : kParams) {
        if (t[2] == p.name) param = &p;
      }
      if (!param) {
        *error = where(file, line) + "\"" + t[2] +
                 "\" cannot be automated (cutoff, resonance, gain_db, pan, delay_send, reverb_send)";
        return false;
      }
      r.param = param->param;
      double lastBeat = -1;
      for (std::size_t i = 3; i < t.size(); i += 2) {
        double beat = 0, value = 0;
        if (!numberArg(file, line, t[i], 0, 10000, &beat, error) ||
            !numberArg(file, line, t[i + 1], param->min, param->max, &value, error))
          return false;
        // Equal beats are allowed, so a ramp can jump: "8 0 8 1" goes to 1 at beat 8 without a
        // slope. Starting from -1 lets the first point sit on beat 0.
        if (beat < lastBeat) {
          *error = where(file, line) + "ramp beats must not go backwards";
          return false;
        }
        lastBeat = beat;
        r.points.emplace_back(beat, value);
      }
      s.ramps.push_back(std::move(r));
      continue;
    }
    *error = where(file, line) + "expected \"play\", \"ramp\", \"beat\", \"section\" or \"end\", not \"" + t[0] +
             "\"";
    return false;
  }
  if (!ended) {
    *error = file + ": no \"end BEAT\" line after the sections";
    return false;
  }
  // Has to wait for the whole file: it needs the final start_ms and the complete set of pins.
  if (!buildTempoMap(pinned, score, error)) return false;
  if (score->fadeEndMs > score->lengthMs) {
    *error = file + ": the fade ends after length_ms";
    return false;
  }
  return true;
}

bool compileSections(const std::string& file, const std::vector<Pattern>& patterns,
                     const std::vector<Section>& sections, Score* score, std::string* error) {
  // Each instrument gets its curves, empty or not, because the renderer indexes this list by
  // instrument without asking whether there was a ramp.
  score->automation.assign(score->instruments.size(), {});
  int64_t visits = 0;
  for (std::size_t si = 0; si < sections.size(); ++si) {
    const Section& s = sections[si];
    // A section lasts until the next one begins, and the last one until the end beat.
    double sectionLength = (si + 1 < sections.size() ? sections[si + 1].mark.beat : score->endBeat) - s.mark.beat;
    SectionMark mark = s.mark;
    mark.ms = score->beatToMs(mark.beat);
    mark.bpm = score->bpmAt(mark.beat);
    score->sections.push_back(mark);
    for (const Play& play : s.plays) {
      const Pattern& p = patterns[play.pattern];
      double patternBeats = static_cast<double>(p.stepCount) / p.stepsPerBeat;
      // An explicit "until" is taken as it stands and may reach past the section's end; only a
      // play without one stops there.
      double until = play.until < 0 ? sectionLength : play.until;
      // A 4-beat pattern played once from beat 2 stops at beat 6, or earlier if "until" says so.
      if (play.once) until = std::min(until, play.from + patternBeats);
      if (until <= play.from) {
        *error = file + ":" + std::to_string(play.lineNumber) + ": the play ends before it starts";
        return false;
      }
      double endBeat = s.mark.beat + until;
      // A negative "from" can reach back before the first sample, and the renderer uses note
      // starts as buffer indices.
      if (score->beatToMs(s.mark.beat + play.from) < 0.0) {
        *error = file + ":" + std::to_string(play.lineNumber) + ": the play starts before the show";
        return false;
      }
      // Repeats the pattern until the end beat and cuts the last pass short: 4 beats played from 0
      // until 10 start at 0, 4 and 8, and the third pass stops halfway. The start is multiplied
      // out from the pass number, so rounding does not add up over many repeats.
      for (int rep = 0;; ++rep) {
        double base = s.mark.beat + play.from + rep * patternBeats;
        if (base >= endBeat) break;
        // Counted before the lanes are walked and including rests, so a pattern that makes no
        // notes still uses up the allowance.
        visits += static_cast<int64_t>(p.lanes.size()) * p.stepCount;
        if (visits > kMaxStepVisits) {
          *error = file + ": the arrangement is too long to compile (more than 50 million steps)";
          return false;
        }
        for (const Lane& lane : p.lanes) {
          for (int i = 0; i < p.stepCount; ++i) {
            const Step& step = lane.steps[i];
            // Holds are consumed by the note before them. One that follows a rest, or that opens a
            // pattern, has no note to lengthen and stays silent.
            if (step.kind != StepKind::Hit && step.kind != StepKind::Notes) continue;
            double on = base + static_cast<double>(i) / p.stepsPerBeat;
            if (on >= endBeat) break;
            // A note followed by two "-" steps is held for 3 steps, 0.75 beats at 4 steps a beat.
            // The search stops at the pattern's last step, so a note is not held over into the
            // next pass.
            int held = 1;
            while (i + held < p.stepCount && lane.steps[i + held].kind == StepKind::Hold) ++held;
            double off = std::min(on + static_cast<double>(held) / p.stepsPerBeat, endBeat);
            // A drum hit carries no pitch, so it gets note 60, and "transpose" shifts it as it
            // does any note.
            std::vector<int> notes = step.kind == StepKind::Hit ? std::vector<int>{60} : step.notes;
            for (int n : notes) {
              if (score->events.size() >= kMaxEvents) {
                *error = file + ": the arrangement makes more than 1000000 notes";
                return false;
              }
              NoteEvent e;
              e.instrument = play.instrument >= 0 ? play.instrument : lane.instrument;
              e.start = score->beatToSample(on);
              // Subtracting two rounded positions, rather than rounding the duration itself, makes
              // a note end on the very sample where a note on the next step begins.
              e.length = score->beatToSample(off) - e.start;
              e.note = n + play.transpose;
              // Capped at full velocity: a normal step of 0.75 with a play velocity of 2 would
              // reach 1.5 and becomes 1.
              e.velocity = std::min(1.0, step.velocity * play.velocity);
              // The running event count goes into the seed, so the notes of one chord are given
              // different inputs, while compiling the same score again repeats them exactly.
              e.seed = hashSeed(static_cast<uint32_t>(score->events.size()), static_cast<uint32_t>(lane.instrument));
              score->events.push_back(e);
            }
          }
        }
      }
    }
    for (const Ramp& r : s.ramps) {
      auto& curve = score->automation[r.instrument][static_cast<int>(r.param)];
      bool first = true;
      for (const auto& [beat, value] : r.points) {
        AutomationPoint pt;
        // Marks where a new ramp begins, so that automationValue holds the previous ramp's last
        // value up to this point instead of sliding towards it.
        pt.opensRamp = first;
        first = false;
        pt.time = score->beatToSample(s.mark.beat + beat);
        // Cutoff is stored as log2 of the frequency, so a ramp moves evenly in octaves: halfway
        // from 200 to 800 Hz it is at 400, not 500. Readers of this curve must pass a log2
        // fallback and undo the logarithm. The table's minimum of 20 Hz keeps the argument above
        // zero.
        pt.value = r.param == AutoParam::Cutoff ? std::log2(value) : value;
        curve.points.push_back(pt);
      }
    }
  }
  for (auto& curves : score->automation) {
    for (auto& c : curves) {
      // Ramps for one parameter may be written in any order or overlap, and automationValue
      // searches by time. The sort must be stable so that, of several points on one sample, the
      // one written last still comes last and takes effect.
      std::stable_sort(c.points.begin(), c.points.end(),
                       [](const AutomationPoint& a, const AutomationPoint& b) { return a.time < b.time; });
    }
  }
  // Events were made play by play and lane by lane, so they are out of time order until here.
  // renderScore merges neighbouring notes in a single pass and depends on this sort.
  std::stable_sort(score->events.begin(), score->events.end(),
                   [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
  return true;
}

bool readFile(const std::string& path, std::string* out, std::string* error) {
  // Only a regular file: a FIFO in the score folder would block the build for good.
  std::string why;
  std::FILE* f = openRegularFile(path, why);
  if (!f) {
    *error = path + ": cannot open: " + why;
    return false;
  }
  std::string data;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    data.append(buffer, got);
    // The size is tested while reading, so at most one buffer beyond the limit is ever held in
    // memory.
    if (data.size() > kMaxFileBytes) {
      std::fclose(f);
      *error = path + ": larger than 1 MiB, not a score file";
      return false;
    }
  }
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may overwrite errno.
  const int readErrno = errno;
  std::fclose(f);
  if (failed) {
    *error = path + ": cannot read: " + std::strerror(readErrno);
    return false;
  }
  *out = std::move(data);
  return true;
}

}  // namespace

// Before the first point the instrument's own value applies, and after the last point that point's
// value stays for good. In between the result lies on the line between the two neighbours: from 0
// at sample 0 to 1 at sample 100, sample 25 gives 0.25.
double automationValue(const AutomationCurve& curve, int64_t time, double fallback) {
  const auto& p = curve.points;
  if (p.empty() || time < p.front().time) return fallback;
  if (time >= p.back().time) return p.back().value;
  // Finds the first point later than the given time. The two returns above guarantee that it
  // exists and has one before it, and of several points on the same sample the last is used as the
  // starting value.
  auto it = std::upper_bound(p.begin(), p.end(), time,
                             [](int64_t t, const AutomationPoint& a) { return t < a.time; });
  const AutomationPoint& b = *it;
  const AutomationPoint& a = *(it - 1);
  if (b.opensRamp) return a.value;
  if (b.time == a.time) return b.value;
  double f = static_cast<double>(time - a.time) / static_cast<double>(b.time - a.time);
  return a.value + (b.value - a.value) * f;
}

int64_t Score::lengthSamples() const { return roundToInt64(lengthMs * kSampleRate / 1000.0); }

int64_t Score::beatToSample(double beat) const { return roundToInt64(beatToMs(beat) * kSampleRate / 1000.0); }

// Between two anchors time runs in a straight line: with beat 0 at 0 ms and beat 16 at 8000 ms,
// beat 4 falls at 2000 ms. Outside the anchors the global tempo applies, which covers pick-ups
// before beat 0 and whatever follows the last pin.
double Score::beatToMs(double beat) const {
  if (tempoMap.empty()) return startMs + beat * 60000.0 / bpm;
  const TempoAnchor& first = tempoMap.front();
  const TempoAnchor& last = tempoMap.back();
  if (beat <= first.beat) return first.ms + (beat - first.beat) * 60000.0 / bpm;
  if (beat >= last.beat) return last.ms + (beat - last.beat) * 60000.0 / bpm;
  auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), beat,
                             [](double b, const TempoAnchor& a) { return b < a.beat; });
  const TempoAnchor& b = *it;
  const TempoAnchor& a = *(it - 1);
  return a.ms + (beat - a.beat) * (b.ms - a.ms) / (b.beat - a.beat);
}

// A beat exactly on an anchor takes the tempo of the stretch that starts there. Before the first
// anchor, from the last one on, or with an empty map, the answer is the global tempo.
double Score::bpmAt(double beat) const {
  auto it = std::upper_bound(tempoMap.begin(), tempoMap.end(), beat,
                             [](double b, const TempoAnchor& a) { return b < a.beat; });
  if (it == tempoMap.begin() || it == tempoMap.end()) return bpm;
  return 60000.0 * (it->beat - (it - 1)->beat) / (it->ms - (it - 1)->ms);
}

// Starts from a fresh Score, so nothing from an earlier compilation remains, and each parser
// relies on the results of the one before it.
bool compileScore(const ScoreText& text, Score* score, std::string* error) {
  *score = Score{};
  error->clear();
  std::vector<Pattern> patterns;
  std::vector<Section> sections;
  if (!parseInstruments(text.instrumentsName, text.instruments, &score->instruments, error)) return false;
  if (!parsePatterns(text.patternsName, text.patterns, score->instruments, &patterns, error)) return false;
  if (!parseArrangement(text.arrangementName, text.arrangement, score->instruments, patterns, score, &sections,
                        error))
    return false;
  // The end beat is tested through the tempo map, against the fixed five minutes and not against
  // length_ms. Notes that start at or after length_ms are still compiled, and the renderer skips
  // them.
  if (score->beatToMs(score->endBeat) > kMaxLengthMs) {
    *error = text.arrangementName + ": the end beat lies beyond 5 minutes";
    return false;
  }
  return compileSections(text.arrangementName, patterns, sections, score, error);
}

bool readScoreText(const std::string& dir, ScoreText* text, std::string* error) {
  text->instrumentsName = dir + "/instruments.txt";
  text->patternsName = dir + "/patterns.txt";
  text->arrangementName = dir + "/arrangement.txt";
  // Reading stops at the first file that fails, so the message belongs to that file.
  return readFile(text->instrumentsName, &text->instruments, error) &&
         readFile(text->patternsName, &text->patterns, error) &&
         readFile(text->arrangementName, &text->arrangement, error);
}

bool loadScore(const std::string& dir, Score* score, std::string* error) {
  ScoreText text;
  return readScoreText(dir, &text, error) && compileScore(text, score, error);
}

}  // namespace synth
