// kglTexture: an OpenGL texture made from a .hwl picture. The decoded BGRA pixels stay with the
// object for its whole life, so that an alpha channel can be filled in afterwards (a constant, or
// the blue channel of another picture) and the texture uploaded again under a fresh name.
#pragma once

#include <cstdint>
#include <vector>

#include "hwl.h"

// A picture decoded for a texture, before anything of OpenGL is touched: the decoder's result, and
// on success the header and the pixels (BGRA for colour, one byte per pixel for grey).
struct DecodedPicture {
  HwlResult result;
  HwlHeader header{};
  std::vector<uint8_t> pixels;
  double seconds = 0;  // the decoding's wall time
  // A picture that can become a texture; otherwise the kglTexture made from it ends the run.
  bool usable() const { return result.ok() && header.width != 0 && header.height != 0; }
};

// Decodes `fileName`. Needs no OpenGL context and touches no shared state, so any thread may call
// it (the decoder keeps nothing between calls).
DecodedPicture decodePicture(const char* fileName);

class kglTexture {
 public:
  // Decodes and uploads. A missing or short file ends the run with its input/output error; a
  // picture that cannot be a texture is FatalError("kglTexture", "Could not load Texture").
  // Grey pictures are expanded to blue = green = red. Needs a current OpenGL context.
  kglTexture(const char* fileName, int32_t components, bool mipmapped);
  // The same from a picture decoded beforehand (decodePicture of `fileName`), ending the run the
  // same way when it cannot be a texture. Run on the thread of the OpenGL context.
  kglTexture(const char* fileName, DecodedPicture&& picture, int32_t components, bool mipmapped);
  ~kglTexture();
  kglTexture(const kglTexture&) = delete;
  kglTexture& operator=(const kglTexture&) = delete;

  void setAlpha(uint8_t value);
  // Alpha of pixel i := blue of the source's pixel i, for the pixels both pictures have.
  void copyAlphaFrom(const kglTexture& source);
  // Deletes the texture and uploads the current pixels under a new name (left bound).
  void upload();

  HwlHeader header{};
  std::vector<uint8_t> pixels;  // width * height * 4 bytes: blue, green, red, alpha
  int32_t width = 0;
  int32_t height = 0;
  int32_t components = 0;
  bool mipmapped = false;
  uint32_t textureName = 0;

 private:
  void uploadSequence();
};
