/*
 * Writes rows of 8-bit pixels as a PNG through libpng, with one exit for libpng's failures: an
 * error in a later call jumps back to the setjmp, whose branch frees the structures and builds the
 * message.
 */
#include "png_out.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files.h"

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              std::string& error) {
  // Through a temporary file beside the destination: a failed write leaves no partial preview.
  ReplacingFile out;
  if (!out.open(path, error)) return false;
  errno = 0;  // what is set from here on comes from libpng's writes
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    // Saved first, because the cleanup below may change errno.
    const int writeErrno = errno;
    png_destroy_write_struct(&png, &info);
    error = path + ": PNG write failed";
    if (writeErrno) error += std::string(": ") + std::strerror(writeErrno);
    return false;
  }
  png_init_io(png, out.file());
  // Any count other than 1 or 3 is written as RGBA, so libpng then reads four bytes per pixel.
  const int type = channels == 1 ? PNG_COLOR_TYPE_GRAY : channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, pixels + static_cast<size_t>(y) * width * channels);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Reached only when libpng raised no error.
  return out.commit(error);
}
