/*
 * Turns the text settings of an instrument into fields of a Patch. patchSet tries the word-valued
 * settings first, then walks two tables that pair a name with a pointer to a member and a range,
 * and hands the match to a shared check that parses and bounds the number before storing it. A
 * rejected value leaves the field as it was and puts a reason in the caller's string.
 */
#include "patch.h"

#include <cmath>
#include <cstdlib>

namespace synth {

namespace {

struct NumberSetting {
  const char* name;
  double Patch::*field;
  double min, max;
};

// Envelope values sit one level deeper than plain numbers, so two member pointers are chained: the
// first picks the envelope in the patch, the second the field inside it.
struct EnvelopeSetting {
  const char* name;
  AdsrTimes Patch::*envelope;
  double AdsrTimes::*field;
  double min, max;
};

// Names must be unique across both tables and must not repeat a word-valued setting, because
// patchSet stops at its first match. Both ends of each range are allowed values.
const NumberSetting kNumbers[] = {
    {"osc2_semitones", &Patch::osc2Semitones, -48, 48},
    {"osc2_level", &Patch::osc2Level, 0, 2},
    {"noise", &Patch::noiseLevel, 0, 2},
    {"unison", &Patch::unison, 1, 8},
    {"detune_cents", &Patch::detuneCents, 0, 100},
    {"stereo_spread", &Patch::stereoSpread, 0, 1},
    {"random_phase", &Patch::randomPhase, 0, 1},
    {"cutoff", &Patch::cutoff, 20, 20000},
    {"resonance", &Patch::resonance, 0, 1},
    {"filter_env_octaves", &Patch::filterEnvOctaves, -8, 8},
    {"key_track", &Patch::keyTrack, 0, 1.5},
    {"velocity_octaves", &Patch::velocityOctaves, -4, 4},
    {"vibrato_hz", &Patch::vibratoHz, 0, 20},
    {"vibrato_cents", &Patch::vibratoCents, 0, 100},
    {"drive", &Patch::drive, 0, 10},
    {"fm_ratio", &Patch::fmRatio, 0.125, 32},
    {"fm_index", &Patch::fmIndex, 0, 20},
    {"fm_decay", &Patch::fmDecay, 0.001, 10},
    {"fm_sustain", &Patch::fmSustain, 0, 1},
    {"pitch", &Patch::pitch, 10, 12000},
    {"sweep", &Patch::sweep, 1, 20},
    {"sweep_time", &Patch::sweepTime, 0.001, 1},
    {"decay", &Patch::decay, 0.005, 6},
    {"noise_decay", &Patch::noiseDecay, 0.005, 6},
    {"tone", &Patch::tone, 0, 1},
    {"click", &Patch::click, 0, 2},
    {"lowpass", &Patch::lowpass, 0, 20000},
    {"gain_db", &Patch::gainDb, -60, 12},
    {"pan", &Patch::pan, -1, 1},
    {"delay_send", &Patch::delaySend, 0, 1},
    {"reverb_send", &Patch::reverbSend, 0, 1},
    {"duck", &Patch::duck, 0, 1},
};

const EnvelopeSetting kEnvelopes[] = {
    {"amp_attack", &Patch::amp, &AdsrTimes::attack, 0, 10},
    {"amp_decay", &Patch::amp, &AdsrTimes::decay, 0, 10},
    {"amp_sustain", &Patch::amp, &AdsrTimes::sustain, 0, 1},
    {"amp_release", &Patch::amp, &AdsrTimes::release, 0, 10},
    {"filter_attack", &Patch::filterEnv, &AdsrTimes::attack, 0, 10},
    {"filter_decay", &Patch::filterEnv, &AdsrTimes::decay, 0, 10},
    {"filter_sustain", &Patch::filterEnv, &AdsrTimes::sustain, 0, 1},
    {"filter_release", &Patch::filterEnv, &AdsrTimes::release, 0, 10},
};

struct WaveName {
  const char* name;
  Wave wave;
};
const WaveName kWaves[] = {{"sine", Wave::Sine},     {"triangle", Wave::Triangle}, {"saw", Wave::Saw},
                           {"square", Wave::Square}, {"noise", Wave::Noise}};

// Matching is exact and case-sensitive; the output is written only on a match.
bool parseWave(const std::string& text, Wave* out) {
  for (const WaveName& w : kWaves) {
    if (text == w.name) {
      *out = w.wave;
      return true;
    }
  }
  return false;
}

bool setNumber(double* field, double min, double max, const std::string& key, const std::string& value,
               std::string* why) {
  double v = 0.0;
  if (!parseNumber(value, &v)) {
    *why = "\"" + value + "\" is not a number (for " + key + ")";
    return false;
  }
  if (v < min || v > max) {
    *why = key + " " + value + " is outside " + std::to_string(min) + " .. " + std::to_string(max);
    return false;
  }
  *field = v;
  return true;
}

}  // namespace

bool parseNumber(const std::string& text, double* out) {
  // An empty text would otherwise pass the end check below, since strtod then stops at the start,
  // which is also the end.
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Trailing characters, as in "12dB", leave `end` short of the text's end. strtod also accepts
  // words such as "inf" and "nan", which the finite test turns away; the range checks of the
  // callers rely on that, because a NaN compares false with both limits.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parsePatchKind(const std::string& text, PatchKind* kind) {
  static const struct {
    const char* name;
    PatchKind kind;
  } kKinds[] = {{"synth", PatchKind::Synth}, {"kick", PatchKind::Kick},   {"snare", PatchKind::Snare},
                {"hat", PatchKind::Hat},     {"crash", PatchKind::Crash}, {"tom", PatchKind::Tom},
                {"clap", PatchKind::Clap}};
  for (const auto& k : kKinds) {
    if (text == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

// Anything but the synth counts as a drum, so a kind added to the enum is treated as one unless
// this test changes too.
bool isDrum(const Patch& patch) { return patch.kind != PatchKind::Synth; }

bool patchSet(Patch& patch, const std::string& key, const std::string& value, std::string* why) {
  if (key == "osc1" || key == "osc2") {
    if (!parseWave(value, key == "osc1" ? &patch.osc1 : &patch.osc2)) {
      *why = "unknown waveform \"" + value + "\" (sine, triangle, saw, square, noise)";
      return false;
    }
    return true;
  }
  if (key == "filter") {
    if (value == "low") patch.filter = FilterMode::Low;
    else if (value == "band") patch.filter = FilterMode::Band;
    else if (value == "high") patch.filter = FilterMode::High;
    else {
      *why = "unknown filter mode \"" + value + "\" (low, band, high)";
      return false;
    }
    return true;
  }
  for (const NumberSetting& s : kNumbers) {
    if (key == s.name) return setNumber(&(patch.*s.field), s.min, s.max, key, value, why);
  }
  for (const EnvelopeSetting& s : kEnvelopes) {
    // For "filter_decay" the two pointers resolve to patch.filterEnv.decay.
    if (key == s.name) return setNumber(&((patch.*s.envelope).*s.field), s.min, s.max, key, value, why);
  }
  *why = "unknown setting \"" + key + "\"";
  return false;
}

}  // namespace synth
