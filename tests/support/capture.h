// Frames of the show, rendered by the real vireolux-capture (paths from the environment:
// CAPTURE = the binary, DATA_DIR = the built data folder).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_io.h"

struct Frame {
  Picture picture;
  // Colour of pixel (x, y), row 0 at the top.
  const uint8_t* at(int x, int y) const {
    return &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
  }
  // Mean of one channel over a rectangle.
  double mean(int channel, int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += at(x, y)[channel];
    return sum / ((x1 - x0) * (y1 - y0));
  }
  double brightness(int x0, int y0, int x1, int y1) const {
    return (mean(0, x0, y0, x1, y1) + mean(1, x0, y0, x1, y1) + mean(2, x0, y0, x1, y1)) / 3;
  }
  double brightness() const { return brightness(0, 0, picture.width, picture.height); }
};

// Runs vireolux-capture --frame ms at the given size and frame rate (the rate at which the
// frames before it, from the start of its scene, are drawn).
inline Frame captureFrame(int ms, int width = 320, int height = 240, int fps = 30) {
  const char* capture = std::getenv("CAPTURE");
  const char* data = std::getenv("DATA_DIR");
  if (!capture || !data) throw std::runtime_error("CAPTURE and DATA_DIR must be set");
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("vireolux-frame-" + std::to_string(getpid()) + "-" + std::to_string(ms) + ".png"))
                              .string();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string rate = std::to_string(fps);
  const std::string frame = std::to_string(ms);
  const pid_t child = fork();
  if (child == 0) {
    execl(capture, capture, "--data", data, "--size", size.c_str(), "--fps", rate.c_str(), "--frame",
          frame.c_str(), "--out", out.c_str(), "--quiet", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("vireolux-capture failed for frame " + frame);
  Frame f;
  std::string error;
  if (!readPicture(out, f.picture, error)) throw std::runtime_error(error);
  std::filesystem::remove(out);
  return f;
}
