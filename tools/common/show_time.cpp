/*
 * Converts between show times in milliseconds and their text. parseShowTime tries a scene name,
 * then a plain number, then the clock form, and the first that matches decides; formatShowTime
 * writes text that the clock form can read back while the minutes have at most three digits.
 */
#include "show_time.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "demo_script.h"
#include "option_values.h"
#include "timeline.h"

namespace {

bool allDigits(const char* begin, const char* end) {
  if (begin == end) return false;
  for (const char* p = begin; p != end; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

// "m:ss" with an optional fraction of up to three digits.
bool parseClock(const char* text, int64_t& ms) {
  const char* colon = std::strchr(text, ':');
  // At most three minute digits are accepted, which also keeps the arithmetic below small.
  if (!colon || !allDigits(text, colon) || colon - text > 3) return false;
  const char* seconds = colon + 1;
  const char* dot = std::strchr(seconds, '.');
  const char* secondsEnd = dot ? dot : seconds + std::strlen(seconds);
  if (secondsEnd - seconds != 2 || !allDigits(seconds, secondsEnd)) return false;
  const int64_t s = (seconds[0] - '0') * 10 + (seconds[1] - '0');
  if (s > 59) return false;
  int64_t fraction = 0;
  if (dot) {
    const char* digits = dot + 1;
    const size_t n = std::strlen(digits);
    if (n < 1 || n > 3 || !allDigits(digits, digits + n)) return false;
    // Missing digits count as zeros, so ".5" is 500 ms and "0:38.5" gives 38500.
    for (size_t i = 0; i < 3; ++i) fraction = fraction * 10 + (i < n ? digits[i] - '0' : 0);
  }
  int64_t minutes = 0;
  for (const char* p = text; p != colon; ++p) minutes = minutes * 10 + (*p - '0');
  ms = (minutes * 60 + s) * 1000 + fraction;
  return true;
}

}  // namespace

bool parseShowTime(const char* text, int32_t& ms) {
  if (!text) return false;
  const int scene = sceneByName(text);
  if (scene >= 0) {
    ms = kSceneTable[scene].start;
    return true;
  }
  int64_t value = 0;
  // A plain number out of range also fails parseClock, as it has no colon.
  if (!parseInt(text, 0, kShowEndMs, value) && !parseClock(text, value)) return false;
  // parseClock does not know the show's length, so its result is limited here.
  if (value < 0 || value > kShowEndMs) return false;
  ms = static_cast<int32_t>(value);
  return true;
}

std::string formatShowTime(int32_t ms) {
  if (ms < 0) ms = 0;
  char text[32];
  // For example, 38364 splits into 0 minutes, 38 seconds and 364 milliseconds: "0:38.364".
  std::snprintf(text, sizeof text, "%d:%02d.%03d", ms / 60000, ms / 1000 % 60, ms % 1000);
  return text;
}
