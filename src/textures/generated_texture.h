// GeneratedTexture: an OpenGL texture whose pixels come from replaying a texture script. Like
// kglTexture it keeps its BGRA pixels for alpha work and later uploads.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "script.h"

// A texture script replayed, before anything of OpenGL is touched: the loader's result and on
// success the packed pixels (bytes blue, green, red, 0).
struct ReplayedScript {
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  TexResult result;
  std::unique_ptr<uint32_t, Free> pixels;
  double seconds = 0;  // the replay's wall time
};

// Replays `fileName` at size x size. Needs no OpenGL context, but the generator has one state:
// only one thread at a time may replay, and the order of replays is part of the result (the
// generator's random sequence runs on from one script into the next).
ReplayedScript replayScript(const char* fileName, int32_t size);

class GeneratedTexture {
 public:
  // Replays `fileName` at size x size (a power of two) and uploads it. A script that cannot be read
  // ends the run with its input/output error. Needs a current OpenGL context.
  GeneratedTexture(const char* fileName, int32_t size, int32_t components, bool mipmapped);
  // The same from a script replayed beforehand (replayScript of `fileName` at `size`), ending the
  // run the same way when it failed. Run on the thread of the OpenGL context.
  GeneratedTexture(ReplayedScript&& script, int32_t size, int32_t components, bool mipmapped);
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
