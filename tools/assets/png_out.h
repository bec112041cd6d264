// PNG output for previews.
#pragma once

#include <cstdint>
#include <string>

// channels 1 (grey), 3 (RGB) or 4 (RGBA), rows top first. False with a message on failure.
bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              std::string& error);
