// vireolux-music SCORE_DIR OUT.mp3 [OUT.wav]: builds the soundtrack and prints what it measured.
// Exit status: 0 done (and for --help, which prints to standard output), 64 a usage error (an
// output name of the wrong type included, refused before the render), 2 a score file that cannot
// be read, 65 a score with a mistake, 74 an output that cannot be written, 1 an encoder failure.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "soundtrack.h"

namespace {

const char kUsage[] =
    "usage: vireolux-music SCORE_DIR OUT.mp3 [OUT.wav]\n"
    "\n"
    "Renders the score in SCORE_DIR (instruments.txt, patterns.txt, arrangement.txt), masters it\n"
    "and writes it to OUT.mp3 (192 kbit/s constant rate) and, if given, OUT.wav (16-bit PCM), both\n"
    "stereo at 44.1 kHz. Each output goes to a temporary file beside it and is renamed into place\n"
    "when complete. Prints the length, loudness, peaks and the sections' times.\n"
    "\n"
    "Exit status: 0 done, 64 usage error, 2 a score file that cannot be read, 65 a mistake in\n"
    "the score, 74 an output that cannot be written, 1 the MP3 encoder failed.\n";

int usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "vireolux-music: %s\n", problem.c_str());
  std::fputs(kUsage, stderr);
  return 64;
}

// Whether `name` ends in `extension` (in any case) with something before it.
bool endsWith(const std::string& name, const char* extension) {
  const size_t n = std::strlen(extension);
  if (name.size() <= n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i])
      return false;
  return name[name.size() - n - 1] != '/';
}

int statusOf(synth::BuildFailure failure) {
  switch (failure) {
    case synth::BuildFailure::ScoreUnreadable: return 2;
    case synth::BuildFailure::ScoreInvalid: return 65;
    case synth::BuildFailure::OutputUnwritable: return 74;
    default: return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0') return usage(std::string("unknown option ") + argv[i]);
  if (argc < 3 || argc > 4) return usage("");
  const std::string mp3 = argv[2], wav = argc == 4 ? argv[3] : "";
  // Checked before the render, which takes seconds: the outputs are MP3 and WAV data, and a name
  // of another type would hold bytes its extension does not promise.
  if (!endsWith(mp3, ".mp3")) return usage(mp3 + ": the first output must end in .mp3");
  if (argc == 4 && !endsWith(wav, ".wav")) return usage(wav + ": the second output must end in .wav");
  synth::SoundtrackReport r;
  std::string error;
  synth::BuildFailure failure;
  if (!synth::buildSoundtrack(argv[1], mp3, wav, &r, &error, &failure)) {
    std::fprintf(stderr, "vireolux-music: %s\n", error.c_str());
    return statusOf(failure);
  }
  std::printf("%s: %.3f s, %zu notes\n", argv[2], static_cast<double>(r.samples) / synth::kSampleRate, r.notes);
  std::printf("loudness %.2f LUFS, true peak %.2f dBTP, sample peak %.2f dBFS, level %+.2f dB, limiter %.2f dB\n",
              r.master.loudnessLufs, r.master.truePeakDbtp, r.master.samplePeakDb, r.master.gainDb,
              r.master.maxReductionDb);
  std::printf("time: render %.2f s, master %.2f s, encode %.2f s\n", r.renderSeconds, r.masterSeconds,
              r.encodeSeconds);
  std::printf("DC offset %.2e / %.2e\n", r.master.dcOffset[0], r.master.dcOffset[1]);
  for (const auto& s : r.sections)
    std::printf("  %9.1f ms  beat %5.1f  %6.2f BPM  %s\n", s.ms, s.beat, s.bpm, s.name.c_str());
  std::printf("  %9.0f ms  end; fade done at %.0f ms\n", r.endMs, r.fadeEndMs);
  return 0;
}
