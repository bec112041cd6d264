/*
 * Turns a score folder into mastered stereo audio, and optionally into encoded files on disk. Both
 * public routes compile the score first and then share one render-and-master step, so a preview
 * and a build go through the same processing. The build encodes the MP3 in memory before it
 * replaces a file, so a score or encoder failure leaves the disk untouched. Stage timings go only
 * into the report and never affect the samples.
 */
#include "soundtrack.h"

#include <chrono>

#include "dsp.h"
#include "encode.h"
#include "files.h"
#include "render.h"

namespace synth {

namespace {

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Mastering works in place on the rendered channels, so it must follow the render, and the sample
// count is taken from the finished buffers.
void renderCompiled(const Score& score, RenderedSoundtrack* out) {
  auto t0 = std::chrono::steady_clock::now();
  renderScore(score, &out->left, &out->right);
  out->report.renderSeconds = secondsSince(t0);
  t0 = std::chrono::steady_clock::now();
  MasterSettings ms;
  ms.targetLufs = score.loudnessLufs;
  ms.ceilingDbtp = score.ceilingDbtp;
  ms.compressorThresholdDb = score.compressorThresholdDb;
  ms.compressorRatio = score.compressorRatio;
  // Milliseconds become sample positions: at 44.1 kHz, 2500 ms gives 110250. Two zeros stay zero,
  // which keeps the score's "no fade" setting.
  ms.fadeStart = roundToInt64(score.fadeStartMs * kSampleRate / 1000.0);
  ms.fadeEnd = roundToInt64(score.fadeEndMs * kSampleRate / 1000.0);
  SoundtrackReport& r = out->report;
  masterProcess(out->left, out->right, ms, &r.master);
  r.masterSeconds = secondsSince(t0);
  r.samples = static_cast<int64_t>(out->left.size());
  r.notes = score.events.size();
  r.sections = score.sections;
  r.endMs = score.beatToMs(score.endBeat);
  r.fadeEndMs = score.fadeEndMs;
}

}  // namespace

bool renderSoundtrack(const std::string& scoreDir, RenderedSoundtrack* out, std::string* error) {
  Score score;
  if (!loadScore(scoreDir, &score, error)) return false;
  renderCompiled(score, out);
  return true;
}

bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     SoundtrackReport* report, std::string* error, BuildFailure* failure) {
  BuildFailure ignored;
  BuildFailure& failed = failure ? *failure : ignored;
  failed = BuildFailure::None;
  // Reading and compiling are called separately, not through loadScore, so each can report its own
  // failure code.
  ScoreText text;
  if (!readScoreText(scoreDir, &text, error)) {
    failed = BuildFailure::ScoreUnreadable;
    return false;
  }
  Score score;
  if (!compileScore(text, &score, error)) {
    failed = BuildFailure::ScoreInvalid;
    return false;
  }
  RenderedSoundtrack s;
  renderCompiled(score, &s);
  const int64_t n = static_cast<int64_t>(s.left.size());
  auto t0 = std::chrono::steady_clock::now();
  std::vector<unsigned char> mp3;
  std::string why;
  if (!mp3Bytes(s.left.data(), s.right.data(), n, kSampleRate, kMp3Kbps, mp3CodecDelay(), &mp3, &why)) {
    *error = mp3Path + ": " + why;
    failed = BuildFailure::EncoderFailed;
    return false;
  }
  s.report.encodeSeconds = secondsSince(t0);
  if (!replaceFile(mp3Path, mp3.data(), mp3.size(), *error)) {
    failed = BuildFailure::OutputUnwritable;
    return false;
  }
  if (!wavPath.empty()) {
    const std::vector<unsigned char> wav = wavBytes(s.left.data(), s.right.data(), n, kSampleRate);
    if (!replaceFile(wavPath, wav.data(), wav.size(), *error)) {
      failed = BuildFailure::OutputUnwritable;
      return false;
    }
  }
  // Copied only on success; after a failure the caller's report is unchanged.
  if (report) *report = s.report;
  return true;
}

bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     std::string* error) {
  return buildSoundtrack(scoreDir, mp3Path, wavPath, nullptr, error);
}

}  // namespace synth
