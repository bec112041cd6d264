/*
 * Turns option text into checked numbers: parseSize splits at the first 'x' and passes both halves
 * to parseInt, and the outputs are stored only once every check has passed.
 */
#include "option_values.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

bool parseInt(const char* text, int64_t low, int64_t high, int64_t& value) {
  if (!text || !*text) return false;
  // strtoll reports overflow only through errno and never clears an older value.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  value = v;
  return true;
}

bool parseSize(const char* text, int& width, int& height) {
  const char* x = text ? std::strchr(text, 'x') : nullptr;
  int64_t w = 0, h = 0;
  if (!x || !parseInt(std::string(text, x).c_str(), 16, 8192, w) || !parseInt(x + 1, 16, 8192, h))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}
