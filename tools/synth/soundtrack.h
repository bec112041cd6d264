// The soundtrack build: reads the score folder, renders, masters and writes the MP3 and the WAV.
// The same score gives the same bytes on every build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "master.h"
#include "score.h"

namespace synth {

struct SoundtrackReport {
  MasterReport master;          // measured on the final samples before encoding
  int64_t samples = 0;
  std::size_t notes = 0;
  std::vector<SectionMark> sections;
  double endMs = 0;             // the score's end beat in milliseconds
  double fadeEndMs = 0;
  // Wall-clock seconds per stage, for profiling only.
  double renderSeconds = 0, masterSeconds = 0, encodeSeconds = 0;
};

struct RenderedSoundtrack {
  std::vector<float> left, right;  // 44.1 kHz, mastered, sample 0 at time 0 of the show
  SoundtrackReport report;
};

bool renderSoundtrack(const std::string& scoreDir, RenderedSoundtrack* out, std::string* error);

// Which step of a build failed, for a program's exit status.
enum class BuildFailure {
  None,
  ScoreUnreadable,   // a score file missing, not a regular file, unreadable or over 1 MiB
  ScoreInvalid,      // the score's text has a mistake
  EncoderFailed,     // the MP3 encoder refused
  OutputUnwritable,  // an output could not be created, written or moved into place
};

// The asset builder's entry point. On failure `error` names the file and the problem, and
// `failure` (optional) says which step failed. Outputs are written through a temporary file beside
// them: a failed build leaves each as it was.
bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     std::string* error);
bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     SoundtrackReport* report, std::string* error, BuildFailure* failure = nullptr);

constexpr int kMp3Kbps = 192;

}  // namespace synth
