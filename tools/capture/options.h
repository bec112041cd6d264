// The command line of vireolux-capture.
#pragma once

#include <cstdint>
#include <string>

struct CaptureOptions {
  int width = 800;
  int height = 600;
  int64_t fpsNumerator = 60;  // frames per second as a fraction, e.g. 60000/1001
  int64_t fpsDenominator = 1;
  int32_t fromMs = 0;
  int32_t toMs = 175900;
  int32_t frameMs = -1;       // --frame: one picture at this millisecond
  std::string out;            // DIR/ for PNG frames, FILE.mp4/.mkv for video, FILE.png for --frame
  std::string dataDir = "data";
  bool benchmark = false;
  bool json = false;
  double benchmarkSeconds = 3.0;  // per scene
  bool quiet = false;
  int loadingWorkers = -1;  // --workers: threads that load ahead; -1 one per hardware thread
};

// Parses argv; on failure returns false with a message in `error`.
bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, std::string& error);

const char* captureUsage();
