// Moments of the show as the tools' command lines (TIME) and the viewer's title write them.
#pragma once

#include <cstdint>
#include <string>

// TIME: milliseconds ("38364"), minutes, seconds and milliseconds ("0:38.364", "2:05", "0:38.5")
// or a scene's name ("flare field", "Flare-Field": its first millisecond; see sceneByName). false
// when the text is none of these or lies outside 0 to the end of the show.
bool parseShowTime(const char* text, int32_t& ms);

// "m:ss.mmm"; negative times are written as 0.
std::string formatShowTime(int32_t ms);
