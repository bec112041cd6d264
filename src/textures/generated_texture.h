// GeneratedTexture: an OpenGL texture whose pixels come from replaying a texture script. Like
// kglTexture it keeps its BGRA pixels for alpha work and later uploads.
#pragma once

#include <cstdint>

class GeneratedTexture {
 public:
  // Replays `fileName` at size x size (a power of two) and uploads it. A script that cannot be read
  // ends the run with its input/output error. Needs a current OpenGL context.
  GeneratedTexture(const char* fileName, int32_t size, int32_t components, bool mipmapped);
  ~GeneratedTexture();
  GeneratedTexture(const GeneratedTexture&) = delete;
  GeneratedTexture& operator=(const GeneratedTexture&) = delete;

  void setAlpha(uint8_t value);
  // Alpha of pixel i := blue of the source's pixel i, for the pixels both pictures have.
  void copyAlphaFrom(const GeneratedTexture& source);
  void upload();

  uint8_t* pixels = nullptr;  // width * height * 4 bytes: blue, green, red, alpha (owned)
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  bool mipmapped = false;
  uint32_t textureName = 0;

 private:
  void setParameters() const;
};
