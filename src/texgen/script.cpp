/*
 * Turns the 22020 bytes of a texture script into a picture, and the live command store back into
 * such bytes. Both loaders meet in loadBytes, which checks the picture size, decodes into a
 * scratch store and checks the counts before replayInto overwrites the global commandStore. The
 * replay draws into the global layers, set up by initLayers and released by freeLayers, and layer
 * 4 is packed as the result. Static buffers and global state mean that one load at a time may run.
 */
#include "script.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dispatch.h"
#include "files.h"
#include "layers.h"

namespace {

// Builds the value from single bytes, lowest first, so neither the machine's byte order nor the
// alignment of p matters: 100, 0, 0, 0 reads as 100. Each byte is widened before its shift, since
// a byte promoted to int could be shifted into the sign bit.
uint32_t readU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

TexResult fail(int code, const char* fileName, const std::string& problem) {
  return TexResult{code, std::string(fileName) + ": " + problem};
}

// A script has no magic number; what marks one is that every layer's block begins with a command
// count from 0 to 100. A file too short to be a script is told apart from a script cut short by the
// counts it does hold: a picture or text file has bytes there that no count has, while a valid
// script's counts stay valid however it is cut.
TexResult tooShort(const uint8_t* bytes, size_t size, const char* name) {
  const std::string sizes = std::to_string(size) + " of " + std::to_string(kTexScriptSize) + " bytes";
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // The size of LayerHistory in memory serves as the distance between layers in the file. At
    // 4404 bytes each (22020 / 5) the counts stand at 0, 4404, 8808, 13212 and 17616.
    const size_t at = static_cast<size_t>(layer) * sizeof(LayerHistory);
    // A count is judged when its four bytes are all present. With 5000 bytes those at 0 and 4404
    // are tested; an empty file has none and is reported as too short.
    if (at + 4 > size) break;
    const int32_t count = static_cast<int32_t>(readU32(bytes + at));
    if (count < 0 || count > kMaxCommands)
      return fail(kTexShort, name,
                  "not a texture script (" + sizes + ", and where layer " + std::to_string(layer) +
                      "'s command count belongs it holds " + std::to_string(count) + ")");
  }
  return fail(kTexShort, name, "too short: " + sizes);
}

// n & (n - 1) clears the lowest set bit, so it leaves zero for a power of two: 256 & 255 is 0, but
// 96 & 95 is 64. The range test in front keeps out zero and negative sizes.
bool validSide(int n) { return n >= kMinLayerSize && n <= kMaxLayerSize && (n & (n - 1)) == 0; }

// Expects the size and counts to be checked already. The steps that can fail come before
// commandStore is assigned, and pixels is set at the very end, so a failed call leaves the
// caller's pointer as it was.
TexResult replayInto(uint32_t*& pixels, const CommandStore& script, const char* name, int width,
                     int height, bool allocate, ReplayObserver* observer) {
  const size_t count = static_cast<size_t>(width) * height;
  uint32_t* out = pixels;
  if (allocate) {
    out = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    if (!out) return fail(kTexNoMemory, name, "out of memory for the picture");
  } else if (!out) {
    return fail(kTexBadSize, name, "no picture buffer given");
  }
  if (!initLayers(width, height)) {
    if (allocate) std::free(out);
    return fail(kTexNoMemory, name, "out of memory for the layers");
  }
  // replayHistory reads the global store, so the script has to be in place there before the loop
  // starts.
  commandStore = script;
  // Layer by layer: later histories may read the layers earlier ones built, and all of them
  // share the random sequence.
  for (int layer = 0; layer < kLayerCount; ++layer) replayHistory(layer, observer);
  // Layer pixels are three bytes with red first: 255, 128, 0 packs to 0x00FF8000. This must be
  // done before freeLayers.
  const uint8_t* p = layers[4];
  for (size_t i = 0; i < count; ++i, p += 3)
    out[i] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  freeLayers();
  pixels = out;
  return {};
}

// The caller guarantees at least kTexScriptSize bytes, because decodeCommandStore has no length to
// check against.
TexResult loadBytes(uint32_t*& pixels, const uint8_t* bytes, const char* name, int width,
                    int height, bool allocate, ReplayObserver* observer) {
  if (!validSide(width) || !validSide(height))
    return fail(kTexBadSize, name,
                "picture size " + std::to_string(width) + " x " + std::to_string(height) +
                    " is not a power of two from 2 to 4096");
  static CommandStore script;  // 22 KB: kept off the stack
  // Decoding into the scratch store instead of commandStore lets a script with bad counts be
  // refused without losing the live history.
  decodeCommandStore(bytes, script);
  TexResult counts = checkCounts(script, name);
  if (!counts.ok()) return counts;
  return replayInto(pixels, script, name, width, height, allocate, observer);
}

}  // namespace

// Walks the file in order: for each layer the count, then the ids, then the records. Slots beyond
// the count are read too, so the distance covered doesn't depend on the counts, which are still
// unchecked here.
void decodeCommandStore(const uint8_t bytes[kTexScriptSize], CommandStore& out) {
  const uint8_t* p = bytes;
  for (LayerHistory& h : out.layer) {
    h.count = static_cast<int32_t>(readU32(p));
    p += 4;
    for (int32_t& id : h.ids) {
      id = static_cast<int32_t>(readU32(p));
      p += 4;
    }
    for (CommandRecord& r : h.records) {
      for (float& f : r.param) {
        const uint32_t bits = readU32(p);
        // Copies the bit pattern and converts nothing: 0x3F800000 becomes 1.0f.
        std::memcpy(&f, &bits, sizeof f);
        p += 4;
      }
    }
  }
}

// Must visit the fields in the same order as decodeCommandStore. Slots beyond the count are
// written as they stand, so a command dropped by undoCommand, which merely lowers the count, can
// still be present in the file.
void encodeCommandStore(const CommandStore& store, uint8_t bytes[kTexScriptSize]) {
  uint8_t* p = bytes;
  for (const LayerHistory& h : store.layer) {
    writeU32(p, static_cast<uint32_t>(h.count));
    p += 4;
    for (int32_t id : h.ids) {
      writeU32(p, static_cast<uint32_t>(id));
      p += 4;
    }
    for (const CommandRecord& r : h.records) {
      for (float f : r.param) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        writeU32(p, bits);
        p += 4;
      }
    }
  }
}

TexResult readTexBytes(const char* fileName, uint8_t bytes[kTexScriptSize], size_t* fileSize) {
  std::string why;
  std::FILE* f = openRegularFile(fileName, why);
  if (!f) return fail(kTexMissing, fileName, "cannot open: " + why);
  const size_t got = std::fread(bytes, 1, kTexScriptSize, f);
  const bool readError = std::ferror(f) != 0;
  // Saved at once, because the later seek and close may change errno before the message is made.
  const int readErrno = errno;
  size_t total = got;
  if (fileSize && !readError && got == kTexScriptSize) {
    // Only the length is wanted; bytes after the script are never read.
    if (std::fseek(f, 0, SEEK_END) == 0) {
      // If seeking or telling fails, total stays at the bytes read.
      const long end = std::ftell(f);
      if (end > 0) total = static_cast<size_t>(end);
    }
  }
  std::fclose(f);
  if (readError)
    return fail(kTexMissing, fileName, std::string("cannot read: ") + std::strerror(readErrno));
  // Set for a short file as well; a failed open or read leaves the caller's variable alone.
  if (fileSize) *fileSize = total;
  if (got < kTexScriptSize) return tooShort(bytes, got, fileName);
  return {};
}

// replayHistory would clamp a bad count, so this is where a script claiming 101 commands is
// refused instead of being run as 100.
TexResult checkCounts(const CommandStore& store, const char* fileName) {
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const int32_t count = store.layer[layer].count;
    if (count < 0 || count > kMaxCommands)
      return fail(kTexBadCount, fileName,
                  "layer " + std::to_string(layer) + " holds a command count of " +
                      std::to_string(count) + ", outside 0 to 100");
  }
  return {};
}

TexResult loadTexScript(uint32_t*& pixels, const char* fileName, int width, int height,
                        bool allocate, ReplayObserver* observer) {
  static uint8_t bytes[kTexScriptSize];
  TexResult read = readTexBytes(fileName, bytes);
  if (!read.ok()) return read;
  return loadBytes(pixels, bytes, fileName, width, height, allocate, observer);
}

TexResult loadTexScriptFromMemory(uint32_t*& pixels, const uint8_t* data, size_t size,
                                  const char* name, int width, int height, bool allocate,
                                  ReplayObserver* observer) {
  // Longer data is accepted, and what follows the first kTexScriptSize bytes is ignored.
  if (size < kTexScriptSize) return tooShort(data, size, name);
  return loadBytes(pixels, data, name, width, height, allocate, observer);
}

TexResult writeTexScript(const char* fileName) {
  static uint8_t bytes[kTexScriptSize];
  encodeCommandStore(commandStore, bytes);
  // Through a temporary file: a failed write keeps whatever script was there before.
  std::string error;
  if (!replaceFile(fileName, bytes, kTexScriptSize, error)) return TexResult{kTexWriteFailed, error};
  return {};
}
