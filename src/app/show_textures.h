// The show's textures as one table: which slot each fills, from which file, at what size, with
// which alpha, and the loading frame that follows it. Loading runs the table in order, shutdown
// releases it in reverse.
#pragma once

#include <cstdint>

class GeneratedTexture;
class kglTexture;

enum class AlphaRule {
  None,      // the picture's own channels only
  Own,       // alpha := the texture's own blue channel
  FromFile,  // alpha := the blue channel of a second picture (alphaFile)
};

struct ShowTexture {
  kglTexture** picture;       // a decoded picture's slot, or nullptr
  GeneratedTexture** script;  // a texture script's slot, or nullptr
  const char* file;
  int size;        // a script's side (pictures have their own)
  int components;  // 3 or 4
  AlphaRule alpha;
  const char* alphaFile;  // FromFile only
  int alphaComponents;    // FromFile only
  // Loading frames drawn after the texture is made but before its alpha is taken (0: none; the
  // alpha is then taken at once, in the step that makes it).
  double framesBeforeAlpha[2];
  double progress;  // the loading frame drawn after the texture (0: none)
};

constexpr int kShowTextureCount = 23;
extern const ShowTexture (&kShowTextures)[kShowTextureCount];

// Makes the row's texture in its slot (and takes its alpha unless frames come first).
void makeShowTexture(const ShowTexture& row);
// Takes the row's alpha by its rule (makeShowTexture calls it unless frames come first).
void takeShowTextureAlpha(const ShowTexture& row);
// The row's alpha taken by its rule into a texture made for the row (in its slot or not); `mask` is
// a FromFile row's alpha picture, loaded by the caller (nullptr for the other rules).
void takeAlphaInto(const ShowTexture& row, GeneratedTexture& texture);
void takeAlphaInto(const ShowTexture& row, kglTexture& texture, const kglTexture* mask);
// The texture generator's random seed as the table's loading began: the scripts' pictures follow
// from it (the generator's sequence runs on from one script into the next).
uint32_t firstScriptSeed();
// Deletes the texture in the row's slot and empties the slot (and stops loading ahead, if a load
// was cut short).
void releaseShowTexture(const ShowTexture& row);

// The worker threads that decode and replay ahead while the table loads in order: -1 (the start)
// one per hardware thread, 0 none (every texture is made on the loading thread), n > 0 n threads.
void setLoadingWorkers(int count);
