// Values on the tools' command lines, read strictly: the whole text or nothing.
#pragma once

#include <cstdint>

// A decimal integer from low to high, with nothing after it. false: no such number.
bool parseInt(const char* text, int64_t low, int64_t high, int64_t& value);

// A picture size "WxH", each side from 16 to 8192.
bool parseSize(const char* text, int& width, int& height);
