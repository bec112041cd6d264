// Where captured frames go: numbered PNGs in a folder, one PNG, or a video made by ffmpeg.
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
  // Finishes the output; false with a message when something went wrong.
  virtual bool close(std::string& error) = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

std::unique_ptr<FrameSink> openFrameSink(const CaptureOptions& options, size_t frames, std::string& error);

// The ffmpeg program on PATH, or an empty string.
std::string findProgram(const char* name);
