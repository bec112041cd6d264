// Encoding the rendered pictures with the project's HWL encoder, reading them back with its
// decoder, and measuring what the coding cost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recipe.h"

struct EncodeRecipe {
  int size = 256;
  int levels = 4;
  int bits[3] = {8, 6, 6};
  double threshold = 0;
};

struct EncodedFile {
  std::string name;              // without ".hwl"
  int size = 0;
  std::vector<uint8_t> source;   // R, G, B as rendered
  std::vector<uint8_t> decoded;  // R, G, B as the presentation's decoder returns them
  size_t bytes = 0;
  double psnr = 0;               // decoded against source, over R, G and B; 99 when identical
};

// Reads "NAME size levels bitsY bitsU bitsV threshold" lines.
bool readEncodeRecipes(const std::string& path, std::vector<std::pair<std::string, EncodeRecipe>>& out,
                       std::string& error);

// Encodes `rgb` (size x size) to dir/NAME.hwl, decodes the file again and fills `out`.
bool encodePicture(const std::string& name, const EncodeRecipe& recipe, const std::vector<uint8_t>& rgb,
                   const std::string& dir, EncodedFile& out, std::string& error);

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The same over the pixels whose weight (R, G, B picture, red used) is not 0: the part of a
// cut-out picture that its mask lets through.
double psnrWhere(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<uint8_t>& weight);
