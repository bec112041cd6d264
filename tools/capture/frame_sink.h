// Where captured frames go: numbered PNGs in a folder, one PNG, or a video made by ffmpeg.
//
// A folder or a video is made under a temporary name beside the destination and put in its place
// only by a close that found every frame written: a run that fails, is stopped or ends through
// exit() (the show's fatal paths) leaves nothing under the destination's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "options.h"

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // One frame as OpenGL reads it: RGB rows from the bottom of the picture up.
  virtual bool write(const uint8_t* rgb, int width, int height) = 0;
  // Finishes the output and puts it in place; false with a message when something went wrong (and
  // then nothing is put in place).
  virtual bool close(std::string& error) = 0;
  // Gives the output up: what was written so far is removed, the destination stays as it was.
  virtual void abort() = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// Checks what can be checked before any frame is drawn (ffmpeg, the soundtrack, the destination's
// folder) and makes the temporary output. The sink is aborted by exit() until it is closed.
std::unique_ptr<FrameSink> openFrameSink(const CaptureOptions& options, size_t frames, std::string& error);

// The program on PATH, or an empty string.
std::string findProgram(const char* name);
