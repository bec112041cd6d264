// The command line of vireolux-view.
#pragma once

#include <cstdint>
#include <string>

enum class LoopKind { None, Scene, Range };

struct ViewOptions {
  std::string dataDir = "data";
  int width = 800;  // the picture; the window shows it scaled to whatever size it is given
  int height = 600;
  int32_t atMs = 0;  // where the show starts
  LoopKind loop = LoopKind::None;
  int32_t loopFromMs = 0;  // Range: played from FROM up to (not including) TO, then from FROM again
  int32_t loopToMs = 0;
  bool mute = false;     // the silent output: the stream plays, nothing is heard
  bool verbose = false;  // each seek's time and the sound's offset from the picture on stderr
};

// Parses argv; on failure returns false with a message in `error` (empty for --help).
bool parseViewOptions(int argc, char** argv, ViewOptions& options, std::string& error);

const char* viewUsage();
