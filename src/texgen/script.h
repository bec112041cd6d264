// Texture scripts (.tex files): loading and replaying them into a packed picture, and writing the
// current command store out as a new script. The library never ends the process: every failure
// comes back as a TexResult whose exit code a program may pass on to exit().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store.h"

// Exit codes of the failures (0 = success).
constexpr int kTexMissing = 2;     // the file cannot be opened or read, or is not a regular file
constexpr int kTexShort = 100;     // fewer than 22020 bytes (the message tells a script cut short
                                   // from a file that is no script at all)
constexpr int kTexBadSize = 64;    // a picture size that is not a power of two in 2..4096
constexpr int kTexBadCount = 65;   // a history count outside 0..100
constexpr int kTexNoMemory = 71;   // a buffer could not be allocated
constexpr int kTexWriteFailed = 74;

struct TexResult {
  int exitCode = 0;
  std::string message;  // names the file and the problem; empty on success
  bool ok() const { return exitCode == 0; }
};

// Little-endian (de)serialisation of the whole store; no checks.
void decodeCommandStore(const uint8_t bytes[kTexScriptSize], CommandStore& out);
void encodeCommandStore(const CommandStore& store, uint8_t bytes[kTexScriptSize]);

// Reads the first 22020 bytes of a file. fileSize (optional) receives the file's whole length.
TexResult readTexBytes(const char* fileName, uint8_t bytes[kTexScriptSize], size_t* fileSize = nullptr);

// The first history whose count lies outside 0..100, reported against `fileName`; ok otherwise.
TexResult checkCounts(const CommandStore& store, const char* fileName);

// Replays a script at width x height and packs layer 4 into `pixels`, word i = r << 16 | g << 8 | b
// (bytes blue, green, red, 0 in memory). With `allocate` the buffer is allocated here (release it
// with std::free); otherwise the caller supplies width * height words. The file is read and checked
// before anything changes: on failure the command store, randomSeed and the caller's buffer are
// untouched and nothing is allocated. On success the command store holds the script, randomSeed
// where the replay left it, and the layers are released again. `observer` (optional) is told
// about every command of the replay (see replayHistory).
TexResult loadTexScript(uint32_t*& pixels, const char* fileName, int width, int height, bool allocate,
                        ReplayObserver* observer = nullptr);

// The same from bytes in memory; `name` stands for the file in messages.
TexResult loadTexScriptFromMemory(uint32_t*& pixels, const uint8_t* data, size_t size,
                                  const char* name, int width, int height, bool allocate,
                                  ReplayObserver* observer = nullptr);

// Writes the current command store as a 22020-byte script, through a temporary file renamed into
// place: on failure the destination keeps what it held.
TexResult writeTexScript(const char* fileName);
