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

// The asset builder's entry point. On failure `error` names the file and the problem.
bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     std::string* error);
bool buildSoundtrack(const std::string& scoreDir, const std::string& mp3Path, const std::string& wavPath,
                     SoundtrackReport* report, std::string* error);

constexpr int kMp3Kbps = 192;

}  // namespace synth
