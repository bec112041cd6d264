// Coefficient coding: the 2-bit token stream and the packed value stream of each channel, how they
// rebuild an integer coefficient plane, how a plane is turned back into them, and the readers and
// writers of whole files built on that.
//
// Tokens, read in order ("take a value" reads the next packed value):
//   0        one coefficient 0
//   1 s      a run of (s << valueBits) + value + 1 zeros (s is the next symbol, 0..3)
//   2 / 3    one coefficient +value / -value
// Symbols pack four to a byte, first symbol in bits 0-1; values pack least-significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <new>
#include <string>
#include <vector>

#include "hwl.h"
#include "transform.h"
#include "work_memory.h"

// Runs the work of a public entry point, turning an allocation failure into kHwlNoMemory with
// `message`: a legal 8192x8192 picture needs gigabytes of work buffers, which a machine may not have.
template <class Work>
HwlResult guardAllocation(const std::string& message, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return {kHwlNoMemory, message};
  }
}

// ---- Unpacking and token decoding ----

// Unpacks `count` symbols from `bytes` (which holds at least ceil(count / 4) bytes).
void unpackSymbols(const uint8_t* bytes, size_t count, uint8_t* symbols);
// Unpacks `count` values of `bits` (1..8) bits from `bytes` (at least ceil(count * bits / 8)
// bytes). An entry ending exactly on a byte boundary reads nothing of the next byte.
void unpackValues(const uint8_t* bytes, size_t count, int bits, uint8_t* values);

// Rebuilds a width * height plane from unpacked symbols and values. Decoding stops when the plane
// is full or a stream runs out (the rest of the plane is then 0); a run that would pass the end of
// the plane is cut there; tokens beyond the plane are never read.
void decodeSymbols(int32_t* plane, const uint8_t* symbols, size_t symbolCount,
                   const uint8_t* values, size_t valueCount, int width, int height, int valueBits);

// The same as decodeSymbols with the symbols still packed (ceil(symbolCount / 4) bytes) and the
// values unpacked, one more readable entry than valueCount.
void decodePackedTokens(int32_t* plane, const uint8_t* symbolBytes, size_t symbolCount,
                        const uint8_t* valueBytes, size_t valueCount, int width, int height,
                        int valueBits);

// ---- Reading files ----

// Opens a file for reading; refuses anything but a regular file (a FIFO would block). On failure `file` is null and the result names
// the file and the reason.
HwlResult openHwlFile(const std::string& fileName, FILE*& file);

// Header values the decoder accepts: depth 8 or 24, levels <= 16, valueBits 1..8 for the channels
// in use, width and height 1..8192 and multiples of 2^(levels + 1). Returns an empty string or what
// is wrong.
std::string checkHwlHeader(const HwlHeader& header);

// Reads the header, the scale tables and the streams and rebuilds the integer planes (one for a
// grey file, Y, U, V for a colour file), each resized to width * height. A depth other than 8 or 24
// gives kHwlDepthNotDecoded with only the header filled. Sizes announced by the header are checked
// against the file's length before anything is allocated.
HwlResult readHwlStreams(const std::string& fileName, HwlHeader& header,
                         std::vector<int32_t> planes[3], ScaleTable tables[3]);
HwlResult readHwlStreamsMemory(const uint8_t* data, size_t size, const std::string& name,
                               HwlHeader& header, std::vector<int32_t> planes[3],
                               ScaleTable tables[3]);
// Work buffers of one decode, kept together so that each is allocated once per picture. The real
// planes are left uninitialised: every value is written before it is read.
using HwlCoefficientPlane = std::vector<int32_t, WorkAllocator<int32_t>>;
struct HwlDecodeBuffers {
  HwlCoefficientPlane coefficients;
  std::vector<uint8_t> values;
  WorkBuffer planes[3];
  WorkBuffer scratch[3];
};

// The decoder's reading path: from memory when `data` is not null, else from the named file.
// Each channel's plane goes to sink(channel, plane) as soon as it is complete; the plane and the
// unpacked values live in `buffers` and are reused for the next channel.
HwlResult readHwlChannels(const uint8_t* data, size_t size, const std::string& fileName,
                          HwlHeader& header, ScaleTable tables[3],
                          const std::function<void(int, const int32_t*)>& sink,
                          HwlDecodeBuffers& buffers);
// From an open stream positioned at a header; a short read fails with "Stream read error".
// Allocation stays bounded by the plane size whatever the stream's counts claim.
HwlResult readHwlStreamsFrom(std::istream& stream, HwlHeader& header,
                             std::vector<int32_t> planes[3], ScaleTable tables[3]);

// ---- Writing ----

// The number of zeros after the zero at `index` that may join its run: at most maxRun - 1, and
// never the plane's last coefficient, which always gets a token of its own.
int zeroRunLength(const int32_t* plane, size_t index, size_t count, int maxRun);

// Appends the tokens of a plane; symbols and values hold width * height bytes each, symbolCount and
// valueCount are advanced from what the caller set.
void symbolisePlane(const int32_t* plane, uint8_t* symbols, size_t& symbolCount, uint8_t* values,
                    size_t& valueCount, int width, int height, int valueBits);

// Packing in place: returns the number of packed bytes at the start of the buffer.
size_t packSymbols(uint8_t* symbols, size_t count);
size_t packValues(uint8_t* values, size_t count, int bits);

// Writes a whole file: planes[0] (grey, depth 8) or planes[0..2] = Y, U, V (depth 24), tables
// likewise, valueBits of all three channels. Coefficient magnitudes must fit their channel's bits.
HwlResult writeHwlFile(const std::string& fileName, const int32_t* const planes[3], int width,
                       int height, int depth, int levels, const ScaleTable tables[3],
                       const int valueBits[3]);
// The same into a stream; a failed write gives "Stream write error".
HwlResult writeHwlStream(std::ostream& stream, const int32_t* const planes[3], int width,
                         int height, int depth, int levels, const ScaleTable tables[3],
                         const int valueBits[3]);
// The same into bytes in memory.
HwlResult writeHwlMemory(std::vector<uint8_t>& out, const int32_t* const planes[3], int width,
                         int height, int depth, int levels, const ScaleTable tables[3],
                         const int valueBits[3]);
