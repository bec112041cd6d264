// vireolux-music SCORE_DIR OUT.mp3 [OUT.wav]: builds the soundtrack and prints what it measured.
// Exit status: 0 done (and for --help, which prints to standard output), 64 a usage error, 1 a
// build that failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "soundtrack.h"

int main(int argc, char** argv) {
  const char* const usage = "usage: vireolux-music SCORE_DIR OUT.mp3 [OUT.wav]\n";
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
  if (argc < 3 || argc > 4) {
    std::fputs(usage, stderr);
    return 64;
  }
  synth::SoundtrackReport r;
  std::string error;
  if (!synth::buildSoundtrack(argv[1], argv[2], argc == 4 ? argv[3] : "", &r, &error)) {
    std::fprintf(stderr, "vireolux-music: %s\n", error.c_str());
    return 1;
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
