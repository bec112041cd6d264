// Writes an RGB picture (rows top down, 3 bytes a pixel) as PNG or binary PPM (P6), chosen by the
// file name's extension.
#pragma once

#include <cstdint>
#include <string>

enum class PictureFormat { Png, Ppm, Unknown };

PictureFormat pictureFormatFor(const std::string& fileName);

// Returns an empty string on success, otherwise a message naming the file and the problem.
std::string writePicture(const std::string& fileName, PictureFormat format, const uint8_t* rgb,
                         int width, int height);
