// The .hwl wavelet image codec: what the rest of the program and the tools use.
//
// A .hwl file is a 36-byte header, one (grey) or three (Y, U, V) scale tables, and per channel a
// stream of 2-bit tokens followed by a stream of small packed integers. Decoding rebuilds integer
// coefficient planes, dequantises them, runs an inverse multi-level Haar transform that smooths flat
// blocks, converts Y, U, V to R, G, B and rounds to bytes. The arithmetic is fixed down to the last
// bit (x87 extended precision rounded to binary64 at every stored value), so that every decoder
// written from the same rules produces the same bytes; see transform.h.
//
// Nothing here ends the process. Every failure comes back as an HwlResult whose code is the exit
// status a program should end with and whose message names the file and the problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Result codes. 2 and 100 are the input/output error numbers with which the presentation ends on
// a data file it cannot open or that is shorter than its header announces; 71 is the texture-script
// loader's code for memory that could not be had; the others are the codec's own refusals.
enum HwlCode : int {
  kHwlOk = 0,
  kHwlCannotOpen = 2,        // input cannot be opened, or is not a regular file
  kHwlNoMemory = 71,         // work buffers could not be allocated (as for texture scripts)
  kHwlShortRead = 100,       // file ends before what its header announces
  kHwlWriteFailed = 101,     // an output could not be created, written or moved into place
  kHwlBadHeader = 120,       // levels, valueBits or sizes outside the format's limits
  kHwlDepthNotDecoded = 121, // depth neither 8 nor 24: header read, pixels left undecoded
  kHwlBadArgument = 122,     // encoder called with settings the format cannot hold
};

struct HwlResult {
  int code = kHwlOk;
  std::string message;  // empty on success
  bool ok() const { return code == kHwlOk; }
};

constexpr int kHwlHeaderSize = 36;
constexpr int kHwlMaxLevels = 16;      // tables hold L + 2 <= 18 entries
constexpr int kHwlMaxDimension = 8192; // larger pictures are refused before anything is allocated

// The file header, byte for byte as stored (little-endian, no padding). Fields are read by value;
// the struct is packed, so do not take the address of a member or bind a reference to one
// (gtest macros do: compare +header.width).
#pragma pack(push, 1)
struct HwlHeader {
  char magic[3];            // "HWL"; never checked
  uint16_t width;
  uint16_t height;
  uint8_t depth;            // 8 grey, 24 colour
  uint8_t levels;           // L: the transform has L + 1 levels
  uint32_t symbolCount[3];  // channels 1 and 2 meaningless (and written 0) in a grey file
  uint32_t valueCount[3];
  uint8_t valueBits[3];     // 1..8, all three always written
};
#pragma pack(pop)
static_assert(sizeof(HwlHeader) == kHwlHeaderSize, "header is stored byte for byte");
static_assert(offsetof(HwlHeader, width) == 3 && offsetof(HwlHeader, depth) == 7 &&
                  offsetof(HwlHeader, symbolCount) == 9 && offsetof(HwlHeader, valueCount) == 21 &&
                  offsetof(HwlHeader, valueBits) == 33,
              "header field offsets");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the header is read by copying bytes");

// Reads the first 36 bytes of the file. Only short or unopenable files fail; values are not checked.
HwlResult readHwlHeader(const std::string& fileName, HwlHeader& header);

// Decodes a whole file. Grey files give width * height bytes; colour files width * height BGRA
// pixels (blue, green, red, 0), row 0 first. On kHwlDepthNotDecoded the header is filled and pixels
// is left empty; on every other failure pixels is empty as well.
HwlResult decodeHwl(const std::string& fileName, HwlHeader& header, std::vector<uint8_t>& pixels);

// The same from bytes in memory; `name` is used in messages.
HwlResult decodeHwlMemory(const uint8_t* data, size_t size, const std::string& name,
                          HwlHeader& header, std::vector<uint8_t>& pixels);

// ---- Encoding ----

// An 8-bit picture in memory: channels 1 (grey) or 3 (R, G, B interleaved), rows top first,
// no gaps between rows.
struct HwlPicture {
  int width = 0;
  int height = 0;
  int channels = 3;
  const uint8_t* pixels = nullptr;
};

// The defaults give about 40 dB PSNR at 2 bits per pixel on natural pictures, near a quality-95
// JPEG of the same size. Finer settings grow quickly: without a threshold nearly every detail
// coefficient costs 2 + valueBits bits.
struct HwlEncodeSettings {
  int levels = 4;                  // L; width and height must be multiples of 2^(L+1)
  int valueBits[3] = {7, 5, 5};    // per channel (Y, U, V), 1..8; grey uses the first, the
                                   // others are only stored and may be 0
  double threshold = 4.0;          // details with |c| <= threshold become 0 before quantising
  bool grey = false;               // write a colour picture as a grey file (0.3 R + 0.59 G + 0.11 B)
};

struct HwlEncodeStats {
  int64_t coefficients = 0;        // width * height * channels
  int64_t zeroedByThreshold = 0;
  int64_t zeroCoefficients = 0;    // quantised coefficients equal to 0
};

// Largest L for which width and height are multiples of 2^(L+1); -1 if there is none.
int hwlMaxLevels(int width, int height);

HwlResult encodeHwl(const HwlPicture& picture, const HwlEncodeSettings& settings,
                    std::vector<uint8_t>& out, HwlEncodeStats* stats = nullptr);
// Refusals of the picture or settings (kHwlBadArgument) do not name the file and create nothing.
HwlResult encodeHwlFile(const HwlPicture& picture, const HwlEncodeSettings& settings,
                        const std::string& fileName, HwlEncodeStats* stats = nullptr);
