// Reading side of the coefficient coding: unpacking the two streams of a channel, decoding tokens
// into a plane, and reading the scale tables and streams of a whole file from a file, memory or an
// open stream.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <istream>
#include <memory>

#include "coding.h"
#include "files.h"

void unpackSymbols(const uint8_t* bytes, size_t count, uint8_t* symbols) {
  for (size_t k = 0; k < count; ++k) symbols[k] = (bytes[k >> 2] >> (2 * (k & 3))) & 3;
}

void unpackValues(const uint8_t* bytes, size_t count, int bits, uint8_t* values) {
  if (bits == 8) {
    std::memcpy(values, bytes, count);
    return;
  }
  const unsigned mask = (1u << bits) - 1;
  for (size_t k = 0; k < count; ++k) {
    const size_t p = k * static_cast<size_t>(bits);
    const unsigned shift = p & 7;
    unsigned v = bytes[p >> 3] >> shift;
    // Only an entry that really crosses into the next byte reads it; one ending on the boundary
    // may be the last of the stream.
    if (shift + bits > 8) v |= static_cast<unsigned>(bytes[(p >> 3) + 1]) << (8 - shift);
    values[k] = static_cast<uint8_t>(v & mask);
  }
}

void decodeSymbols(int32_t* plane, const uint8_t* symbols, size_t symbolCount,
                   const uint8_t* values, size_t valueCount, int width, int height, int valueBits) {
  const size_t total = static_cast<size_t>(width) * height;
  size_t c = 0, j = 0, i = 0;
  while (c < total && j < symbolCount) {
    const unsigned s = symbols[j] & 3;
    if (s == 0) {
      plane[c++] = 0;
      j += 1;
    } else if (s == 1) {
      if (j + 1 >= symbolCount || i >= valueCount) break;
      const size_t run = (static_cast<size_t>(symbols[j + 1] & 3) << valueBits) + values[i] + 1;
      const size_t cut = std::min(run, total - c);  // a run past the plane's end stops there
      std::fill(plane + c, plane + c + cut, 0);
      c += cut;
      j += 2;
      i += 1;
    } else {
      if (i >= valueCount) break;
      // Branch-free sign: the signs of detail coefficients are as good as random.
      const int32_t negate = -static_cast<int32_t>(s & 1);
      plane[c++] = (static_cast<int32_t>(values[i]) ^ negate) - negate;
      i += 1;
      j += 1;
    }
  }
  std::fill(plane + c, plane + total, 0);
}

void decodePackedTokens(int32_t* plane, const uint8_t* symbolBytes, size_t symbolCount,
                        const uint8_t* values, size_t valueCount, int width, int height,
                        int valueBits) {
  const size_t total = static_cast<size_t>(width) * height;
  auto symbol = [&](size_t j) -> unsigned { return (symbolBytes[j >> 2] >> (2 * (j & 3))) & 3; };
  size_t c = 0, j = 0, i = 0;
  while (c < total && j < symbolCount) {
    const unsigned s = symbol(j);
    if (s == 1) {
      if (j + 1 >= symbolCount || i >= valueCount) break;
      const size_t run = (static_cast<size_t>(symbol(j + 1)) << valueBits) + values[i] + 1;
      const size_t cut = std::min(run, total - c);
      std::fill(plane + c, plane + c + cut, 0);
      c += cut;
      j += 2;
      i += 1;
      continue;
    }
    // Symbols 0, 2 and 3 without a branch on which: the mix of zeros and signs in detail bands
    // is as good as random. values[valueCount] exists, so reading ahead for a 0 is safe.
    const unsigned takes = s >> 1;
    if (takes && i >= valueCount) break;
    const int32_t keep = -static_cast<int32_t>(takes), negate = -static_cast<int32_t>(s & 1);
    plane[c++] = ((static_cast<int32_t>(values[i]) ^ negate) - negate) & keep;
    i += takes;
    j += 1;
  }
  std::fill(plane + c, plane + total, 0);
}

std::string checkHwlHeader(const HwlHeader& header) {
  const int depth = header.depth, levels = header.levels;
  const int width = header.width, height = header.height;
  if (depth != 8 && depth != 24)
    return "depth " + std::to_string(depth) + " is neither 8 (grey) nor 24 (colour)";
  if (levels > kHwlMaxLevels)
    return "levels " + std::to_string(levels) + " exceeds the maximum of " +
           std::to_string(kHwlMaxLevels);
  const int channels = depth == 24 ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    const int bits = header.valueBits[c];
    if (bits < 1 || bits > 8)
      return "valueBits of channel " + std::to_string(c) + " is " + std::to_string(bits) +
             ", not 1 to 8";
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (width == 0 || height == 0) return "picture size " + size + " is empty";
  if (width > kHwlMaxDimension || height > kHwlMaxDimension)
    return "picture size " + size + " is larger than the supported " +
           std::to_string(kHwlMaxDimension) + "x" + std::to_string(kHwlMaxDimension);
  const int unit = 1 << (levels + 1);
  if (width % unit != 0 || height % unit != 0)
    return "picture size " + size + " is not a multiple of 2^(levels+1) = " +
           std::to_string(unit) + " (levels " + std::to_string(levels) + ")";
  return {};
}

namespace {

// Where the bytes come from. remaining() is -1 when the length cannot be known in advance.
struct ByteSource {
  virtual ~ByteSource() = default;
  virtual bool read(uint8_t* dst, size_t n) = 0;
  // Reads and drops n bytes; sources that can jump override it.
  virtual bool skip(uint64_t n) {
    uint8_t chunk[4096];
    while (n > 0) {
      const size_t step = static_cast<size_t>(std::min<uint64_t>(n, sizeof chunk));
      if (!read(chunk, step)) return false;
      n -= step;
    }
    return true;
  }
  virtual int64_t remaining() const = 0;
  // The next n bytes, read into `buffer` or (from memory) pointed at in place; null if short.
  virtual const uint8_t* take(size_t n, std::vector<uint8_t>& buffer) {
    // Never empty: an empty vector's data() may be null, which would read as a short read of an
    // empty stream (a channel with no values is common: any flat picture).
    buffer.resize(std::max<size_t>(n, 1));
    return read(buffer.data(), n) ? buffer.data() : nullptr;
  }
};

struct MemorySource : ByteSource {
  const uint8_t* data;
  size_t size, pos = 0;
  MemorySource(const uint8_t* d, size_t s) : data(d), size(s) {}
  bool read(uint8_t* dst, size_t n) override {
    if (n > size - pos) return false;
    if (n) std::memcpy(dst, data + pos, n);
    pos += n;
    return true;
  }
  bool skip(uint64_t n) override {
    if (n > size - pos) return false;
    pos += n;
    return true;
  }
  int64_t remaining() const override { return static_cast<int64_t>(size - pos); }
  const uint8_t* take(size_t n, std::vector<uint8_t>&) override {
    if (n > size - pos) return nullptr;
    pos += n;
    return data + pos - n;
  }
};

struct FileSource : ByteSource {
  FILE* file;
  int64_t length;  // -1 for pipes and other files without a size
  explicit FileSource(FILE* f) : file(f), length(-1) {
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) length = st.st_size;
  }
  ~FileSource() override { std::fclose(file); }
  bool read(uint8_t* dst, size_t n) override { return std::fread(dst, 1, n, file) == n; }
  int64_t remaining() const override {
    if (length < 0) return -1;
    const long pos = std::ftell(file);
    return pos < 0 ? -1 : length - pos;
  }
};

struct StreamSource : ByteSource {
  std::istream& in;
  explicit StreamSource(std::istream& s) : in(s) {}
  bool read(uint8_t* dst, size_t n) override {
    in.read(reinterpret_cast<char*>(dst), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
  }
  int64_t remaining() const override { return -1; }
};

uint64_t symbolBytes(uint64_t count) { return (count + 3) / 4; }
uint64_t valueBytes(uint64_t count, int bits) { return (count * bits + 7) / 8; }

// Messages: a named file says which file and what is short; the stream variant has one fixed text.
struct Reporter {
  std::string name;
  bool stream;
  HwlResult shortRead(const std::string& what) const {
    if (stream) return {kHwlShortRead, "Stream read error"};
    return {kHwlShortRead, name + ": file ends " + what};
  }
};

// Reads everything and hands each channel's finished plane to sink(c, plane); the plane buffer is
// the sink's to keep (it is moved from) or to leave for the next channel.
template <class Sink, class Plane>
HwlResult readStreams(ByteSource& src, const Reporter& report, HwlHeader& header,
                      ScaleTable tables[3], Sink&& sink, Plane& plane,
                      std::vector<uint8_t>& values) {
  uint8_t raw[kHwlHeaderSize];
  if (!src.read(raw, sizeof raw)) return report.shortRead("inside its 36-byte header");
  std::memcpy(&header, raw, sizeof raw);

  const std::string problem = checkHwlHeader(header);
  if (!problem.empty()) {
    const int code = header.depth != 8 && header.depth != 24 ? kHwlDepthNotDecoded : kHwlBadHeader;
    const std::string tail = code == kHwlDepthNotDecoded ? "; pixels not decoded" : "";
    return {code, (report.stream ? std::string("stream") : report.name) + ": " + problem + tail};
  }

  const int channels = header.depth == 24 ? 3 : 1;
  const int levels = header.levels;
  const size_t tableBytes = static_cast<size_t>(levels + 2) * sizeof(double);
  uint64_t needed = static_cast<uint64_t>(channels) * tableBytes;
  for (int c = 0; c < channels; ++c)
    needed += symbolBytes(header.symbolCount[c]) +
              valueBytes(header.valueCount[c], header.valueBits[c]);
  const int64_t available = src.remaining();
  if (available >= 0 && static_cast<uint64_t>(available) < needed)
    return report.shortRead("after " + std::to_string(kHwlHeaderSize + available) +
                            " bytes, but its header announces " +
                            std::to_string(kHwlHeaderSize + needed));

  for (int c = 0; c < channels; ++c) {
    tables[c].fill(0);
    if (!src.read(reinterpret_cast<uint8_t*>(tables[c].data()), tableBytes))
      return report.shortRead("inside the scale tables");
  }

  // Tokens beyond what a full plane can use are skipped, never stored: every token covers at
  // least one coefficient with at most two symbols and one value. This keeps allocation bounded
  // by the plane size even for a stream whose length is unknown.
  const size_t total = static_cast<size_t>(header.width) * header.height;
  std::vector<uint8_t> symbolBuffer, valueBuffer;
  for (int c = 0; c < channels; ++c) {
    const int bits = header.valueBits[c];
    const uint64_t n = header.symbolCount[c], m = header.valueCount[c];
    const size_t keepSymbols = static_cast<size_t>(std::min<uint64_t>(n, 2 * uint64_t(total)));
    const size_t keepValues = static_cast<size_t>(std::min<uint64_t>(m, total));
    const std::string channel = "channel " + std::to_string(c);

    const size_t symbolKeep = static_cast<size_t>(symbolBytes(keepSymbols));
    const uint8_t* symbols = src.take(symbolKeep, symbolBuffer);
    if (!symbols || !src.skip(symbolBytes(n) - symbolKeep))
      return report.shortRead("inside the symbol stream of " + channel);
    const size_t valueKeep = static_cast<size_t>(valueBytes(keepValues, bits));
    const uint8_t* packedValues = src.take(valueKeep, valueBuffer);
    if (!packedValues || !src.skip(valueBytes(m, bits) - valueKeep))
      return report.shortRead("inside the value stream of " + channel);
    values.resize(keepValues + 1);
    unpackValues(packedValues, keepValues, bits, values.data());
    values[keepValues] = 0;

    plane.resize(total);
    decodePackedTokens(plane.data(), symbols, keepSymbols, values.data(), keepValues,
                       header.width, header.height, bits);
    sink(c, plane);
  }
  return {};
}

}  // namespace

namespace {

// The reader's own planes: each channel's plane is moved out and a fresh one started.
struct KeptPlanes {
  std::vector<int32_t>* planes;
  std::vector<int32_t> plane;
  std::vector<uint8_t> values;
  void operator()(int c, std::vector<int32_t>& p) { planes[c] = std::move(p); }
};

}  // namespace

HwlResult readHwlChannels(const uint8_t* data, size_t size, const std::string& fileName,
                          HwlHeader& header, ScaleTable tables[3],
                          const std::function<void(int, const int32_t*)>& sink,
                          HwlDecodeBuffers& buffers) {
  auto forward = [&](int c, HwlCoefficientPlane& plane) { sink(c, plane.data()); };
  if (data) {
    MemorySource src(data, size);
    return readStreams(src, {fileName, false}, header, tables, forward, buffers.coefficients,
                       buffers.values);
  }
  FILE* file = nullptr;
  HwlResult opened = openHwlFile(fileName, file);
  if (!opened.ok()) return opened;
  FileSource src(file);
  return readStreams(src, {fileName, false}, header, tables, forward, buffers.coefficients,
                     buffers.values);
}

HwlResult openHwlFile(const std::string& fileName, FILE*& file) {
  std::string why;
  file = openRegularFile(fileName, why);
  if (!file) return {kHwlCannotOpen, fileName + ": cannot open: " + why};
  return {};
}

namespace {

// The entry points below hand out planes: on an allocation failure they hand back none.
HwlResult readKeptPlanes(ByteSource& src, const Reporter& report, HwlHeader& header,
                         std::vector<int32_t> planes[3], ScaleTable tables[3]) {
  HwlResult result = guardAllocation(
      (report.stream ? std::string("stream") : report.name) + ": not enough memory to read it",
      [&] {
        KeptPlanes kept{planes, {}, {}};
        return readStreams(src, report, header, tables, kept, kept.plane, kept.values);
      });
  if (result.code == kHwlNoMemory)
    for (int c = 0; c < 3; ++c) std::vector<int32_t>().swap(planes[c]);
  return result;
}

}  // namespace

HwlResult readHwlStreams(const std::string& fileName, HwlHeader& header,
                         std::vector<int32_t> planes[3], ScaleTable tables[3]) {
  FILE* file = nullptr;
  HwlResult opened = openHwlFile(fileName, file);
  if (!opened.ok()) return opened;
  FileSource src(file);
  return readKeptPlanes(src, {fileName, false}, header, planes, tables);
}

HwlResult readHwlStreamsMemory(const uint8_t* data, size_t size, const std::string& name,
                               HwlHeader& header, std::vector<int32_t> planes[3],
                               ScaleTable tables[3]) {
  MemorySource src(data, size);
  return readKeptPlanes(src, {name, false}, header, planes, tables);
}

HwlResult readHwlStreamsFrom(std::istream& stream, HwlHeader& header,
                             std::vector<int32_t> planes[3], ScaleTable tables[3]) {
  StreamSource src(stream);
  return readKeptPlanes(src, {"", true}, header, planes, tables);
}
