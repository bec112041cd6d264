/*
 * Loads and saves pictures as tightly packed 8-bit grey or RGB samples. Reading trusts the
 * content: readPicture looks at the first bytes and hands the open file, moved to the right
 * position, to the PNG or the PNM reader. Writing goes by the name: writePicture lets
 * canWritePicture rule out unsuitable extensions and channel counts, so the writers behind it do
 * not check again. Readers and writers report failure as false plus a message, and a refusal for
 * size also sets a flag that travels back by reference.
 */
#include "picture_io.h"

#include <png.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files.h"

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null when an
// open failed.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string lowerExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // The last dot counts only if no '/' follows it: "out.d/picture" has no extension, while
  // "out.d/a.PNG" gives ".png".
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return {};
  std::string ext = name.substr(dot);
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be;
  // hence the cast to unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Reads from the file readPicture opened (and checked to be a regular file), from its start.
bool readPng(const std::string& fileName, FILE* f, Picture& picture, std::string& error,
             bool& sizeRefused) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // readPicture has already consumed the signature, and libpng expects to see it, so the file is
  // rewound first.
  if (std::fseek(f, 0, SEEK_SET) != 0 || !png_image_begin_read_from_stdio(&image, f)) {
    error = fileName + ": not a readable PNG: " + image.message;
    return false;
  }
  if (image.width < 1 || image.height < 1 || image.width > kMaxPictureDimension ||
      image.height > kMaxPictureDimension) {
    error = fileName + ": picture size " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " is outside 1 to " +
            std::to_string(kMaxPictureDimension);
    sizeRefused = true;
    png_image_free(&image);
    return false;
  }
  // Until it is overwritten, image.format describes what the file holds. Assigning a new format
  // asks libpng to convert to it, so the colour flag has to be read first.
  const bool grey = (image.format & PNG_FORMAT_FLAG_COLOR) == 0;
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.channels = grey ? 1 : 3;
  // PNG_IMAGE_SIZE depends on the format, so this must follow the assignment above. The row stride
  // of 0 passed below means rows without padding, which matches this size.
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  // Transparent pixels are composed over black, like a picture without alpha would show them.
  const png_color black = {0, 0, 0};
  if (!png_image_finish_read(&image, &black, picture.pixels.data(), 0, nullptr)) {
    error = fileName + ": damaged PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

// Reads one header number of a PNM file, skipping whitespace and comments.
bool pnmNumber(FILE* f, long& value) {
  int c = std::fgetc(f);
  // Whitespace and '#' comments may alternate, so both are skipped in turn until something else
  // appears.
  for (;;) {
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = std::fgetc(f);
  }
  if (c == EOF || !std::isdigit(c)) return false;
  value = 0;
  while (c != EOF && std::isdigit(c)) {
    // Checked before multiplying, so the value can reach at most 10000009 and fits even a 32-bit
    // long, however many digits the file has.
    if (value > 1000000) return false;
    value = value * 10 + (c - '0');
    c = std::fgetc(f);
  }
  return c != EOF && std::isspace(c);  // exactly one whitespace byte before the samples
}

bool readPnm(const std::string& fileName, FILE* f, int channels, Picture& picture,
             std::string& error, bool& sizeRefused) {
  long width, height, maxval;
  if (!pnmNumber(f, width) || !pnmNumber(f, height) || !pnmNumber(f, maxval)) {
    error = fileName + ": damaged PPM/PGM header";
    return false;
  }
  if (width < 1 || height < 1 || width > kMaxPictureDimension || height > kMaxPictureDimension) {
    error = fileName + ": picture size " + std::to_string(width) + "x" + std::to_string(height) +
            " is outside 1 to " + std::to_string(kMaxPictureDimension);
    sizeRefused = true;
    return false;
  }
  if (maxval < 1 || maxval > 255) {
    error = fileName + ": only 8-bit samples are supported (maximum value " +
            std::to_string(maxval) + ")";
    return false;
  }
  // With both sides at the limit and three channels this is 805306368 bytes, which still fits the
  // cast to a 32-bit long below.
  const size_t bytes = static_cast<size_t>(width) * height * channels;
  // Comparing the remaining length first keeps a tiny file with a large header from causing a
  // large allocation. If the position cannot be determined, the fread check below still catches a
  // short file.
  const long here = std::ftell(f);
  if (here >= 0 && std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    if (end - here < static_cast<long>(bytes)) {
      error = fileName + ": file ends before its " + std::to_string(width) + "x" +
              std::to_string(height) + " samples";
      return false;
    }
    std::fseek(f, here, SEEK_SET);
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.channels = channels;
  picture.pixels.resize(bytes);
  if (std::fread(picture.pixels.data(), 1, bytes, f) != bytes) {
    error = fileName + ": file ends before its samples";
    return false;
  }
  // Stretches samples to the full range, rounding to nearest: with maxval 15, a sample of 8
  // becomes (2040 + 7) / 15 = 136. Samples above maxval become 255.
  if (maxval != 255)
    for (uint8_t& v : picture.pixels)
      v = static_cast<uint8_t>(v >= maxval ? 255 : (v * 255 + maxval / 2) / maxval);
  return true;
}

// Both writers go through a temporary file beside the destination (see ReplacingFile), so a full
// disk leaves the old file or none, never a truncated picture.
bool writePnm(const std::string& fileName, const Picture& picture, bool colour,
              std::string& error) {
  ReplacingFile out;
  if (!out.open(fileName, error)) return false;
  const std::string head = std::string("P") + (colour ? '6' : '5') + "\n" +
                           std::to_string(picture.width) + " " + std::to_string(picture.height) +
                           "\n255\n";
  out.write(head.data(), head.size());
  // P6 needs three samples per pixel, so each grey value is repeated for R, G and B.
  if (colour && picture.channels == 1) {
    std::vector<uint8_t> rgb(picture.pixels.size() * 3);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = picture.pixels[i];
    out.write(rgb.data(), rgb.size());
  } else {
    // Here the channel count already matches the header, because writePicture refuses colour for
    // .pgm.
    out.write(picture.pixels.data(), picture.pixels.size());
  }
  return out.commit(error);
}

bool writePng(const std::string& fileName, const Picture& picture, std::string& error) {
  ReplacingFile out;
  if (!out.open(fileName, error)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = picture.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  errno = 0;  // what is set from here on comes from libpng's writes
  if (!png_image_write_to_stdio(&image, out.file(), 0, picture.pixels.data(), 0, nullptr)) {
    // Saved at once, since building the message may itself change errno.
    const int writeErrno = errno;
    error = fileName + ": cannot write PNG: " + image.message;
    if (writeErrno) error += std::string(" (") + std::strerror(writeErrno) + ")";
    return false;
  }
  return out.commit(error);
}

}  // namespace

bool readPicture(const std::string& fileName, Picture& picture, std::string& error,
                 bool* sizeRefused) {
  bool ignored = false;
  // Lets the readers set the flag without testing for null. It is cleared first so that a caller's
  // old value cannot survive.
  bool& refused = sizeRefused ? *sizeRefused : ignored;
  refused = false;
  // A FIFO or device would block the first read (or never end); only regular files are read.
  std::string why;
  FilePtr f(openRegularFile(fileName, why));
  if (!f) {
    error = fileName + ": cannot open: " + why;
    return false;
  }
  unsigned char magic[8] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, f.get());
  if (got == 8 && png_sig_cmp(magic, 0, 8) == 0)
    return readPng(fileName, f.get(), picture, error, refused);
  if (got >= 2 && magic[0] == 'P' && (magic[1] == '5' || magic[1] == '6')) {
    // Continues just after the two magic bytes, where pnmNumber expects the whitespace before the
    // width.
    std::fseek(f.get(), 2, SEEK_SET);
    return readPnm(fileName, f.get(), magic[1] == '6' ? 3 : 1, picture, error, refused);
  }
  error = fileName + ": not a PNG, binary PPM (P6) or binary PGM (P5) picture";
  return false;
}

bool canWritePicture(const std::string& fileName, int channels, std::string& error) {
  const std::string ext = lowerExtension(fileName);
  if (ext == ".png" || ext == ".ppm" || (ext == ".pgm" && channels == 1)) return true;
  // A .pgm name gets this far only when the picture is not single-channel.
  if (ext == ".pgm")
    error = fileName + ": a colour picture cannot be written as PGM; use .ppm or .png";
  else
    error = fileName + ": unknown output type; use .png, .ppm or .pgm";
  return false;
}

bool writePicture(const std::string& fileName, const Picture& picture, std::string& error) {
  if (!canWritePicture(fileName, picture.channels, error)) return false;
  const std::string ext = lowerExtension(fileName);
  if (ext == ".png") return writePng(fileName, picture, error);
  // Only .ppm and .pgm remain after the check above, so this comparison chooses between P6 and P5.
  return writePnm(fileName, picture, ext == ".ppm", error);
}
