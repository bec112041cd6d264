/*
 * Decodes a .hwl picture, brings it to four bytes per pixel and uploads it as an OpenGL texture.
 * Decoding is separate from the constructor that judges its result, so it can run ahead on another
 * thread, and a failure ends the run before a texture name is created. Later alpha edits touch the
 * pixels in memory and reach the texture with the next upload().
 */
#include "kgl_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "fatal.h"
#include "profile.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// The detailed reason goes to stderr first, because FatalError is given a fixed text. The
// constructor relies on this not returning.
[[noreturn]] void cannotLoad(const std::string& why) {
  std::fprintf(stderr, "vireolux: %s\n", why.c_str());
  FatalError("kglTexture", "Could not load Texture");
}

}  // namespace

DecodedPicture decodePicture(const char* fileName) {
  DecodedPicture picture;
  const double start = wallSeconds();
  picture.result = decodeHwl(fileName, picture.header, picture.pixels);
  picture.seconds = wallSeconds() - start;
  return picture;
}

kglTexture::kglTexture(const char* fileName, int32_t components_, bool mipmapped_)
    : kglTexture(fileName, decodePicture(fileName), components_, mipmapped_) {}

kglTexture::kglTexture(const char* fileName, DecodedPicture&& picture, int32_t components_,
                       bool mipmapped_) {
  loadProfile.decodeSeconds += picture.seconds;
  ++loadProfile.pictures;
  const HwlResult& result = picture.result;
  header = picture.header;
  std::vector<uint8_t>& decoded = picture.pixels;
  // The input/output ends of a data file, and memory that cannot be had, end the run with their
  // own code, as they do for texture scripts.
  if (result.code == kHwlCannotOpen || result.code == kHwlShortRead || result.code == kHwlNoMemory)
    ioFailure(result.code, result.message);
  // Comes after the test of the three input/output codes, which are failures too and would
  // otherwise end here with the general message.
  if (!result.ok()) cannotLoad(result.message);
  if (header.width == 0 || header.height == 0)
    cannotLoad(std::string(fileName) + ": the picture has no pixels");

  width = header.width;
  height = header.height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (header.depth == 24) {
    // A 24-bit picture already has four bytes per pixel, so its buffer is moved, not copied, and
    // the passed picture gives up its pixels.
    pixels = std::move(decoded);
  } else {
    // A grey picture decodes to one byte per pixel; as a texture it is grey in all three colours.
    pixels.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
      // A grey byte of 200 becomes 200, 200, 200 with alpha 0.
      pixels[4 * i] = pixels[4 * i + 1] = pixels[4 * i + 2] = decoded[i];
      pixels[4 * i + 3] = 0;
    }
  }
  components = components_;
  mipmapped = mipmapped_;
  uploadSequence();
}

kglTexture::~kglTexture() { glDeleteTextures(1, &textureName); }

void kglTexture::setAlpha(uint8_t value) {
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = value;
}

void kglTexture::copyAlphaFrom(const kglTexture& source) {
  // The smaller byte count divided by 4 is the number of pixels both have, so differing sizes
  // never run past either buffer.
  const size_t n = std::min(pixels.size(), source.pixels.size()) / 4;
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = source.pixels[4 * i];
}

void kglTexture::upload() {
  // Must come first: uploadSequence overwrites textureName, and the old texture could then no
  // longer be deleted.
  glDeleteTextures(1, &textureName);
  uploadSequence();
}

// Creates a new name without deleting the old one, which suits the constructor, where none exists
// yet.
void kglTexture::uploadSequence() {
  const double start = wallSeconds();
  glGenTextures(1, &textureName);
  glBindTexture(GL_TEXTURE_2D, textureName);
  glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
               pixels.data());
  if (mipmapped) {
    // Defines level 0 again together with the smaller levels, rescaling sides that aren't powers
    // of two.
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                      pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  loadProfile.uploadSeconds += wallSeconds() - start;
}
