// One overview picture of every script and decoded picture, for review by eye. Pictures with
// alpha are shown over a grey checkerboard the way the presentation blends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class SheetAlpha { None, Own, Mask };

struct SheetEntry {
  std::string label;
  int size = 0;
  std::vector<uint8_t> rgb;    // size x size, R, G, B
  std::vector<uint8_t> mask;   // Mask only: the decoded mask picture (blue = opacity)
  SheetAlpha alpha = SheetAlpha::None;
};

bool writeContactSheet(const std::string& path, const std::vector<SheetEntry>& entries, std::string& error);
