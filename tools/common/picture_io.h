// Reading and writing the pictures the hwl tool exchanges: PNG (through libpng), binary PPM (P6)
// and PGM (P5), 8 bits per sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;             // 1 grey, 3 RGB
  std::vector<uint8_t> pixels;  // interleaved, rows top first
};

// Pictures larger than this in either direction are refused before anything is allocated.
constexpr int kMaxPictureDimension = 16384;

// Recognises the format by the file's first bytes. PNGs with alpha lose it, palettes are expanded,
// 16-bit samples are reduced; a grey PNG stays grey. On failure `error` names the file and the
// problem; `sizeRefused` (optional) tells a readable picture refused for its size (outside 1 to
// kMaxPictureDimension) from one that could not be read.
bool readPicture(const std::string& fileName, Picture& picture, std::string& error,
                 bool* sizeRefused = nullptr);

// Whether writePicture can write a picture of `channels` channels under this name (by its
// extension); false with a message otherwise. Lets a tool refuse the name before any work.
bool canWritePicture(const std::string& fileName, int channels, std::string& error);

// Chooses the format by the extension (.png, .ppm, .pgm). A grey picture goes to .ppm as grey RGB;
// a colour picture cannot go to .pgm. The file is written through a temporary file beside it and
// renamed into place, so a failed write leaves the destination as it was.
bool writePicture(const std::string& fileName, const Picture& picture, std::string& error);
