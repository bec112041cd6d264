/*
 * Reads picture encoding settings, writes pictures as HWL files and measures the loss by decoding
 * them again. Each recipe line is checked in full before it is stored, so encodePicture gets a
 * size and level count that fit together. encodePicture writes the file, reads it back from disk,
 * reorders the decoded channels to match the source and scores the two. Failures return false with
 * a message in error.
 */
#include "build_pictures.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "hwl.h"

bool readEncodeRecipes(const std::string& path, std::vector<std::pair<std::string, EncodeRecipe>>& out,
                       std::string& error) {
  RecipeFile f;
  if (!readRecipe(path, f, error)) return false;
  for (const RecipeLine& line : f.lines) {
    if (line.words.size() != 7) {
      error = recipeError(f, line, "expected: name size levels bitsY bitsU bitsV threshold");
      return false;
    }
    EncodeRecipe r;
    long size = 0, levels = 0, b[3] = {0, 0, 0};
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 384 & 383 is 256.
    if (!parseInt(line.words[1], 8, 2048, size) || (size & (size - 1)) != 0) {
      error = recipeError(f, line, "size must be a power of two from 8 to 2048");
      return false;
    }
    // 2L << levels is 2^(L+1). Size 256 with 4 levels passes, as 256 is a multiple of 32; size 16
    // with 4 levels fails. At size 2048 the most that fits is 10.
    if (!parseInt(line.words[2], 0, kHwlMaxLevels, levels) || (size % (2L << levels)) != 0) {
      error = recipeError(f, line, "levels L must be 0..16 with the size a multiple of 2^(L+1)");
      return false;
    }
    for (int c = 0; c < 3; ++c)
      if (!parseInt(line.words[3 + c], 1, 8, b[c])) {
        error = recipeError(f, line, "value bits must be 1..8");
        return false;
      }
    if (!parseDouble(line.words[6], r.threshold) || r.threshold < 0) {
      error = recipeError(f, line, "threshold must be a number of at least 0");
      return false;
    }
    // Recipes are appended, so names already in out before the call count as duplicates too, and a
    // bad line leaves the earlier recipes in place.
    for (const auto& seen : out)
      if (seen.first == line.words[0]) {
        error = recipeError(f, line, "'" + line.words[0] + "' is listed twice");
        return false;
      }
    r.size = static_cast<int>(size);
    r.levels = static_cast<int>(levels);
    for (int c = 0; c < 3; ++c) r.bits[c] = static_cast<int>(b[c]);
    out.emplace_back(line.words[0], r);
  }
  return true;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Pictures that cannot be compared get 0, the low end of the scale.
  if (a.size() != b.size() || a.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    se += d * d;
  }
  // Identical pictures would divide by zero below.
  if (se == 0) return 99.0;
  // This is the squared peak over the mean squared error. If every byte is off by 1, the result is
  // 10 * log10(65025), about 48.1 dB.
  return 10.0 * std::log10(255.0 * 255.0 * a.size() / se);
}

double psnrWhere(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<uint8_t>& weight) {
  if (a.size() != b.size() || a.size() != weight.size() || a.empty()) return 0;
  double se = 0;
  size_t n = 0;
  // Steps by whole pixels, so the length must be a multiple of 3.
  for (size_t i = 0; i < a.size(); i += 3) {
    if (weight[i] == 0) continue;
    for (size_t c = 0; c < 3; ++c) {
      const double d = static_cast<double>(a[i + c]) - b[i + c];
      se += d * d;
    }
    n += 3;
  }
  // A weight picture that selects nothing also scores 99, the same as no difference.
  if (n == 0 || se == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 * n / se);
}

bool encodePicture(const std::string& name, const EncodeRecipe& recipe, const std::vector<uint8_t>& rgb,
                   const std::string& dir, EncodedFile& out, std::string& error) {
  HwlPicture pic;
  pic.width = recipe.size;
  pic.height = recipe.size;
  pic.channels = 3;
  // The pointer is borrowed, so rgb must hold size * size * 3 bytes and stay unchanged until
  // encoding ends.
  pic.pixels = rgb.data();
  HwlEncodeSettings settings;
  settings.levels = recipe.levels;
  for (int c = 0; c < 3; ++c) settings.valueBits[c] = recipe.bits[c];
  settings.threshold = recipe.threshold;
  const std::string path = dir + "/" + name + ".hwl";
  const HwlResult written = encodeHwlFile(pic, settings, path);
  if (!written.ok()) {
    error = written.message;
    return false;
  }
  HwlHeader header;
  std::vector<uint8_t> bgra;
  const HwlResult decoded = decodeHwl(path, header, bgra);
  if (!decoded.ok()) {
    error = decoded.message;
    return false;
  }
  // The byte count check also keeps the copy loop below inside bgra, which has four bytes for
  // every three in rgb.
  if (header.width != recipe.size || header.height != recipe.size || header.depth != 24 ||
      bgra.size() != rgb.size() / 3 * 4) {
    error = path + ": decodes to a different size or depth than was written";
    return false;
  }
  out.name = name;
  out.size = recipe.size;
  out.source = rgb;
  out.decoded.resize(rgb.size());
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    // The decoder returns blue first, so red and blue swap places and the fourth byte is dropped.
    out.decoded[3 * i] = bgra[4 * i + 2];
    out.decoded[3 * i + 1] = bgra[4 * i + 1];
    out.decoded[3 * i + 2] = bgra[4 * i];
  }
  // With an error code the size query reports failure instead of throwing.
  std::error_code ec;
  out.bytes = static_cast<size_t>(std::filesystem::file_size(path, ec));
  if (ec) {
    error = path + ": cannot read the file size";
    return false;
  }
  out.psnr = psnr(out.source, out.decoded);
  return true;
}
