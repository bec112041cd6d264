/*
 * Picks a picture format from a file name and writes RGB bytes in that format. The two are
 * separate calls: the caller passes the chosen format on, and Unknown ends in an error message.
 * PNG goes through libpng's simplified API; PPM is a short text header followed by the raw bytes.
 */
#include "picture_file.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

PictureFormat pictureFormatFor(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return PictureFormat::Unknown;
  // A dot in a folder name does not mislead this: pics.png/out leaves png/out, which matches
  // nothing.
  std::string ext = fileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return PictureFormat::Png;
  if (ext == "ppm") return PictureFormat::Ppm;
  return PictureFormat::Unknown;
}

static std::string writePpm(const std::string& fileName, const uint8_t* rgb, int width, int height) {
  std::FILE* f = std::fopen(fileName.c_str(), "wb");
  if (!f) return fileName + ": cannot create: " + std::strerror(errno);
  const size_t bytes = static_cast<size_t>(width) * height * 3;
  bool ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
  ok = ok && std::fwrite(rgb, 1, bytes, f) == bytes;
  // Saved here because fclose may change errno.
  const int writeErrno = errno;
  // fclose runs even after a failed write, and its own failure counts because it flushes buffered
  // bytes.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) return fileName + ": cannot write: " + std::strerror(writeErrno ? writeErrno : errno);
  return {};
}

static std::string writePng(const std::string& fileName, const uint8_t* rgb, int width, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The 0 says the samples are already 8-bit, and width * 3 is the row stride without padding.
  if (!png_image_write_to_file(&image, fileName.c_str(), 0, rgb, width * 3, nullptr)) {
    std::string message = fileName + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return message;
  }
  return {};
}

std::string writePicture(const std::string& fileName, PictureFormat format, const uint8_t* rgb,
                         int width, int height) {
  switch (format) {
    case PictureFormat::Png: return writePng(fileName, rgb, width, height);
    case PictureFormat::Ppm: return writePpm(fileName, rgb, width, height);
    case PictureFormat::Unknown: break;
  }
  return fileName + ": unknown picture format (use .png or .ppm)";
}
