// Small pictures made in code for the codec's tests: flat areas (where the smoothing decides),
// steps, gradients and some noise.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// channels 1 or 3, interleaved, rows top first.
inline std::vector<uint8_t> makeTestPicture(int width, int height, int channels, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = static_cast<int>(state >> 28) - 8;
      for (int c = 0; c < channels; ++c) {
        int v;
        if (x < width / 4) v = 40 + 60 * c;                   // flat band
        else if (y < height / 2) v = (x * 255) / width;        // gradient
        else v = ((x / 4 + y / 4) % 2) ? 200 - 30 * c : 30;   // blocks
        if (x > width / 2 && y > height / 3) v += noise * 3;  // texture
        pixels[(static_cast<size_t>(y) * width + x) * channels + c] =
            static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return pixels;
}

// Files the tests write go to the test framework's temporary directory.
inline std::string tempFile(const std::string& name) { return ::testing::TempDir() + name; }
