/*
 * Replays a texture script, takes over its pixels and hands them to OpenGL as a texture.
 * replayScript makes no OpenGL calls, so its result can be prepared ahead and passed to the second
 * constructor, which the first one also uses. setAlpha and copyAlphaFrom change just the copy in
 * memory; upload() has to follow before the texture shows it.
 */
#include "generated_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>

#include "fatal.h"
#include "profile.h"
#include "script.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

ReplayedScript replayScript(const char* fileName, int32_t size) {
  ReplayedScript script;
  uint32_t* packed = nullptr;
  const double start = wallSeconds();
  script.result = loadTexScript(packed, fileName, size, size, true);
  script.seconds = wallSeconds() - start;
  // After a failure packed is still null, and the pointer simply stays empty.
  script.pixels.reset(packed);
  return script;
}

GeneratedTexture::GeneratedTexture(const char* fileName, int32_t size, int32_t components_,
                                   bool mipmapped_)
    : GeneratedTexture(replayScript(fileName, size), size, components_, mipmapped_) {}

GeneratedTexture::GeneratedTexture(ReplayedScript&& script, int32_t size, int32_t components_,
                                   bool mipmapped_) {
  loadProfile.scriptSeconds += script.seconds;
  ++loadProfile.scripts;
  if (!script.result.ok()) ioFailure(script.result.exitCode, script.result.message);
  // release() gives up the buffer without freeing it, so from here the destructor's std::free is
  // responsible. Seen as bytes on a little-endian machine, each word reads blue, green, red, 0.
  pixels = reinterpret_cast<uint8_t*>(script.pixels.release());
  width = size;
  height = size;
  components = components_;
  mipmapped = mipmapped_;

  const double start = wallSeconds();
  glGenTextures(1, &textureName);
  glBindTexture(GL_TEXTURE_2D, textureName);
  if (mipmapped)
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  setParameters();
  loadProfile.uploadSeconds += wallSeconds() - start;
}

GeneratedTexture::~GeneratedTexture() {
  glDeleteTextures(1, &textureName);
  std::free(pixels);
}

void GeneratedTexture::setAlpha(uint8_t value) {
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Alpha is the last of each four bytes: pixel 2 has it at offset 11.
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = value;
}

void GeneratedTexture::copyAlphaFrom(const GeneratedTexture& source) {
  const size_t mine = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t theirs = static_cast<size_t>(source.width) * static_cast<size_t>(source.height);
  // Pixels are matched by index, not by row and column. A 256 x 256 source fills the first 65536
  // pixels of a 512 x 512 picture, which are its first 128 rows.
  const size_t n = std::min(mine, theirs);
  for (size_t i = 0; i < n; ++i) pixels[4 * i + 3] = source.pixels[4 * i];
}

void GeneratedTexture::upload() {
  const double start = wallSeconds();
  // The texture's name may change here, so a copy of textureName kept elsewhere has to be read
  // again.
  glDeleteTextures(1, &textureName);
  glGenTextures(1, &textureName);
  glBindTexture(GL_TEXTURE_2D, textureName);
  glTexImage2D(GL_TEXTURE_2D, 0, components, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  if (mipmapped)
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels);
  setParameters();
  loadProfile.uploadSeconds += wallSeconds() - start;
}

// Acts on the texture bound at the moment, so it must follow glBindTexture. A new name starts with
// a minifying filter that expects mipmaps; without this call a texture lacking them would be
// incomplete.
void GeneratedTexture::setParameters() const {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}
