// Writing side: tokens from a quantised plane, packing, whole files, and the picture-level encoder
// that chains the forward transform, the quantiser and the writer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <ostream>

#include "coding.h"
#include "files.h"

// Given a zero at index, counts how many further zeros follow it, so 6 zeros in a row return 5.
// The count stops at maxRun - 1, which keeps the part above valueBits within one 2-bit symbol. The
// bound count - 1 leaves the plane's last coefficient out of a run, so it gets a token of its own
// even when it is zero.
int zeroRunLength(const int32_t* plane, size_t index, size_t count, int maxRun) {
  size_t b = 1;
  while (index + b < count - 1 && plane[index + b] == 0 && b < static_cast<size_t>(maxRun)) ++b;
  return static_cast<int>(b - 1);
}

// Turns a plane, in row order, into 2-bit tokens (0 a single zero, 1 a run, 2 positive, 3
// negative) and byte-sized values, both still unpacked. Signs live in the token and only
// magnitudes go to values, so a magnitude has to fit valueBits because packValues drops higher
// bits. The counts are advanced from what the caller passes in, so they must start at 0 for a
// fresh channel.
void symbolisePlane(const int32_t* plane, uint8_t* symbols, size_t& symbolCount, uint8_t* values,
                    size_t& valueCount, int width, int height, int valueBits) {
  const size_t total = static_cast<size_t>(width) * height;
  const int maxRun = 1 << (valueBits + 2);
  // A run token costs two symbols and a value, so it only pays from minRun + 2 zeros on.
  const int minRun = (valueBits + 4) / 2;
  const unsigned lowMask = (1u << valueBits) - 1;
  for (size_t i = 0; i < total; ++i) {
    const int32_t v = plane[i];
    if (v == 0) {
      // With valueBits 5, maxRun is 128 and minRun is 4. Six zeros give r = 5 and a run token of 4
      // + 5 = 9 bits instead of 12, while five zeros give r = 4 and stay single.
      const int r = zeroRunLength(plane, i, total, maxRun);
      if (r <= minRun) {
        // Only this one zero is consumed; the next pass measures the rest of the run again and,
        // being shorter, it ends up here too.
        symbols[symbolCount++] = 0;
      } else {
        symbols[symbolCount++] = 1;
        values[valueCount++] = static_cast<uint8_t>(r & lowMask);
        // The run length is split: with valueBits 5, r = 100 stores 100 & 31 = 4 as the value and
        // 100 >> 5 = 3 as this second symbol. A reader must therefore take the symbol after a 1 as
        // length bits, not as a token.
        symbols[symbolCount++] = static_cast<uint8_t>(r >> valueBits);
        // Skips the r further zeros; the loop's own increment steps over the first one.
        i += r;
      }
    } else if (v > 0) {
      symbols[symbolCount++] = 2;
      values[valueCount++] = static_cast<uint8_t>(v);
    } else {
      symbols[symbolCount++] = 3;
      // Negating in unsigned arithmetic gives the magnitude without signed overflow, even for
      // INT32_MIN.
      values[valueCount++] = static_cast<uint8_t>(0u - static_cast<uint32_t>(v));
    }
  }
}

// Packs four symbols to a byte in place, the first in the lowest bits, and returns the byte count.
// Symbols 1, 3, 2 become 1 + 12 + 32 = 45 in one byte, with the unused top bits 0. The unpacked
// symbols are destroyed, so the count for the header has to be kept separately.
size_t packSymbols(uint8_t* symbols, size_t count) {
  const size_t bytes = (count + 3) / 4;
  for (size_t k = 0; k < bytes; ++k) {
    unsigned packed = 0;
    for (size_t q = 0; q < 4 && 4 * k + q < count; ++q) packed |= (symbols[4 * k + q] & 3u) << (2 * q);
    symbols[k] = static_cast<uint8_t>(packed);  // k <= 4k: nothing unread is overwritten
  }
  return bytes;
}

// Packs the low bits of each value into a continuous bit stream, lowest bit first, in the same
// buffer. With 5 bits, 3 and 17 form 3 + 17 * 32 = 547, written as bytes 35 and 2. Eight-bit
// values already have the stored form and are left untouched.
size_t packValues(uint8_t* values, size_t count, int bits) {
  if (bits == 8) return count;
  const size_t bytes = (count * bits + 7) / 8;
  const unsigned mask = (1u << bits) - 1;
  // Entries are read ahead of the byte being written (entry k starts at bit k * bits <= 8k), so
  // the buffer can be filled in place from the front once each output byte is complete.
  unsigned accumulator = 0;
  int filled = 0;
  size_t out = 0;
  for (size_t k = 0; k < count; ++k) {
    accumulator |= (values[k] & mask) << filled;
    filled += bits;
    // At most 7 bits are left over between entries, so an entry of up to 7 bits brings the total
    // to 14 at the most and the accumulator cannot overflow.
    while (filled >= 8) {
      values[out++] = static_cast<uint8_t>(accumulator);
      accumulator >>= 8;
      filled -= 8;
    }
  }
  // The leftover bits go out in a last byte padded with zeros, which brings out to the rounded-up
  // size computed at the start.
  if (filled > 0) values[out++] = static_cast<uint8_t>(accumulator);
  return bytes;
}

namespace {

// Everything the writer is given must come back through the decoder: the ranges below keep each
// value storable in its header field, and the decoder's own header check has the last word.
HwlResult checkWriterArguments(int width, int height, int depth, int levels, const int bits[3],
                               HwlHeader& header) {
  std::string problem;
  // A bad depth counts as one channel here, but it sets problem first, and that keeps the
  // valueBits loop from running.
  const int channels = depth == 24 ? 3 : 1;
  if (depth != 8 && depth != 24)
    problem = "depth " + std::to_string(depth) + " is neither 8 nor 24";
  else if (levels < 0 || levels > kHwlMaxLevels)
    problem = "levels " + std::to_string(levels) + " outside 0 to " + std::to_string(kHwlMaxLevels);
  else if (width < 1 || height < 1 || width > kHwlMaxDimension || height > kHwlMaxDimension)
    problem = "picture size " + std::to_string(width) + "x" + std::to_string(height) +
              " outside 1 to " + std::to_string(kHwlMaxDimension);
  // Channels a grey file does not use still have their byte in the header; 0 is fine there.
  for (int c = 0; c < 3 && problem.empty(); ++c)
    if (bits[c] < (c < channels ? 1 : 0) || bits[c] > 8)
      problem = "valueBits " + std::to_string(bits[c]) + " of channel " + std::to_string(c) +
                " outside " + (c < channels ? "1" : "0") + " to 8";
  if (!problem.empty()) return {kHwlBadArgument, problem};

  // Starting from a cleared header leaves all counts at 0. buildHwlBytes fills in only the coded
  // channels, so the unused ones of a grey file stay 0.
  header = HwlHeader{};
  std::memcpy(header.magic, "HWL", 3);
  header.width = static_cast<uint16_t>(width);
  header.height = static_cast<uint16_t>(height);
  header.depth = static_cast<uint8_t>(depth);
  header.levels = static_cast<uint8_t>(levels);
  for (int c = 0; c < 3; ++c) header.valueBits[c] = static_cast<uint8_t>(bits[c]);
  problem = checkHwlHeader(header);
  if (!problem.empty()) return {kHwlBadArgument, problem};
  return {};
}

// Builds the whole file in memory. The layout is header, all scale tables, then each channel's
// packed symbols and packed values; the header's counts are filled once all channels are coded.
HwlResult buildHwlBytes(std::vector<uint8_t>& out, const int32_t* const planes[3], int width,
                        int height, int depth, int levels, const ScaleTable tables[3],
                        const int valueBits[3]) {
  HwlHeader header;
  HwlResult checked = checkWriterArguments(width, height, depth, levels, valueBits, header);
  if (!checked.ok()) return checked;

  const int channels = depth == 24 ? 3 : 1;
  // One scale for each of the levels + 1 detail regions plus one for the low-pass region: levels 4
  // gives 6 doubles, or 48 bytes per channel.
  const size_t tableBytes = static_cast<size_t>(levels + 2) * sizeof(double);
  // Reserves the header's place with zeros, so that tables and streams can be appended before the
  // counts are known.
  out.assign(kHwlHeaderSize, 0);
  for (int c = 0; c < channels; ++c) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(tables[c].data());
    out.insert(out.end(), bytes, bytes + tableBytes);
  }
  const size_t total = static_cast<size_t>(width) * height;
  // One symbol and one value per coefficient is enough room: a run token writes two symbols but
  // replaces at least four zeros, even at valueBits 1. The buffers are reused for each channel,
  // since the packed bytes are copied to out before the next one starts.
  std::vector<uint8_t> symbols(total), values(total);
  for (int c = 0; c < channels; ++c) {
    size_t symbolCount = 0, valueCount = 0;
    symbolisePlane(planes[c], symbols.data(), symbolCount, values.data(), valueCount, width, height,
                   valueBits[c]);
    // These are counts of unpacked entries, not bytes, and must be taken before packing; a reader
    // derives the byte lengths from them and valueBits.
    header.symbolCount[c] = static_cast<uint32_t>(symbolCount);
    header.valueCount[c] = static_cast<uint32_t>(valueCount);
    const size_t symbolBytes = packSymbols(symbols.data(), symbolCount);
    const size_t valueBytes = packValues(values.data(), valueCount, valueBits[c]);
    out.insert(out.end(), symbols.begin(), symbols.begin() + symbolBytes);
    out.insert(out.end(), values.begin(), values.begin() + valueBytes);
  }
  std::memcpy(out.data(), &header, kHwlHeaderSize);
  return {};
}

// Both file writers call this only with a finished byte vector, so a refused argument or a failed
// allocation never gets as far as opening the target.
HwlResult writeBytesToFile(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  ReplacingFile file;
  std::string error;
  // An output that cannot be created (a missing or read-only folder) fails like one that cannot
  // be finished (a full disk, a folder in the way of the rename): kHwlCannotOpen is for inputs.
  if (!file.open(fileName, error)) return {kHwlWriteFailed, error};
  file.write(bytes.data(), bytes.size());
  if (!file.commit(error)) return {kHwlWriteFailed, error};
  return {};
}

std::string noMemoryFor(int width, int height) {
  return "not enough memory to encode a " + std::to_string(width) + "x" + std::to_string(height) +
         " picture";
}

HwlResult buildHwl(std::vector<uint8_t>& out, const int32_t* const planes[3], int width, int height,
                   int depth, int levels, const ScaleTable tables[3], const int valueBits[3]) {
  HwlResult result = guardAllocation(noMemoryFor(width, height), [&] {
    return buildHwlBytes(out, planes, width, height, depth, levels, tables, valueBits);
  });
  // Swapping with an empty vector releases the capacity as well, which clear() would not do, so a
  // failed build leaves out empty and holding no memory.
  if (!result.ok()) std::vector<uint8_t>().swap(out);
  return result;
}

HwlResult named(HwlResult result, const std::string& name) {
  if (!result.ok()) result.message = name + ": " + result.message;
  return result;
}

}  // namespace

HwlResult writeHwlMemory(std::vector<uint8_t>& out, const int32_t* const planes[3], int width,
                         int height, int depth, int levels, const ScaleTable tables[3],
                         const int valueBits[3]) {
  return buildHwl(out, planes, width, height, depth, levels, tables, valueBits);
}

HwlResult writeHwlFile(const std::string& fileName, const int32_t* const planes[3], int width,
                       int height, int depth, int levels, const ScaleTable tables[3],
                       const int valueBits[3]) {
  std::vector<uint8_t> bytes;
  HwlResult built = buildHwl(bytes, planes, width, height, depth, levels, tables, valueBits);
  if (!built.ok()) return named(built, fileName);
  return writeBytesToFile(fileName, bytes);
}

HwlResult writeHwlStream(std::ostream& stream, const int32_t* const planes[3], int width,
                         int height, int depth, int levels, const ScaleTable tables[3],
                         const int valueBits[3]) {
  std::vector<uint8_t> bytes;
  HwlResult built = buildHwl(bytes, planes, width, height, depth, levels, tables, valueBits);
  if (!built.ok()) return built;
  // The file was built completely beforehand, so a refusal writes nothing to the stream. The test
  // afterwards also catches a stream that had already failed before the call.
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) return {kHwlWriteFailed, "Stream write error"};
  return {};
}

// ---- Picture-level encoder ----

int hwlMaxLevels(int width, int height) {
  // Stays -1 when even levels 0 does not fit, that is for an odd or non-positive size. Stopping at
  // the first misfit is enough, because a multiple of a larger power of two is a multiple of every
  // smaller one. For 640x480, 480 divides by 32 but not by 64, so the result is 4.
  int best = -1;
  for (int levels = 0; levels <= kHwlMaxLevels; ++levels) {
    const int unit = 1 << (levels + 1);
    if (width <= 0 || height <= 0 || width % unit != 0 || height % unit != 0) break;
    best = levels;
  }
  return best;
}

namespace {

// Checks everything before allocating planes, then runs colour conversion and transform, optional
// thresholding, quantising and writing, in that order. It may throw on allocation; encodeHwl wraps
// it for that reason.
HwlResult encodePicture(const HwlPicture& picture, const HwlEncodeSettings& settings,
                        std::vector<uint8_t>& out, HwlEncodeStats* stats) {
  const int width = picture.width, height = picture.height, levels = settings.levels;
  if (!picture.pixels || (picture.channels != 1 && picture.channels != 3))
    return {kHwlBadArgument, "picture must have 1 (grey) or 3 (RGB) channels of pixels"};
  if (width < 1 || height < 1 || width > kHwlMaxDimension || height > kHwlMaxDimension)
    return {kHwlBadArgument, "picture size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " outside 1 to " +
                                 std::to_string(kHwlMaxDimension) + " (the decoder's limit)"};
  if (levels < 0 || levels > kHwlMaxLevels)
    return {kHwlBadArgument,
            "levels " + std::to_string(levels) + " outside 0 to " + std::to_string(kHwlMaxLevels)};
  // The range check on levels has to come first, since it keeps this shift within an int.
  const int unit = 1 << (levels + 1);
  if (width % unit != 0 || height % unit != 0) {
    std::string message = "picture size " + std::to_string(width) + "x" + std::to_string(height) +
                          " is not a multiple of 2^(levels+1) = " + std::to_string(unit) +
                          " for levels " + std::to_string(levels);
    // For 100x100 at levels 4 the unit is 32 and does not fit; 100 divides by 4 but not by 8, so
    // the message suggests levels 1.
    const int fits = hwlMaxLevels(width, height);
    message += fits >= 0 ? "; the most levels this size allows is " + std::to_string(fits)
                         : "; width and height must both be even";
    return {kHwlBadArgument, message};
  }
  const bool grey = picture.channels == 1 || settings.grey;
  const int channels = grey ? 1 : 3;
  // A grey file uses only the first; the others are written to the header as given.
  for (int c = 0; c < 3; ++c)
    if (settings.valueBits[c] < (c < channels ? 1 : 0) || settings.valueBits[c] > 8)
      return {kHwlBadArgument, "bits " + std::to_string(settings.valueBits[c]) + " of channel " +
                                   std::to_string(c) + " outside " + (c < channels ? "1" : "0") +
                                   " to 8"};

  const size_t total = static_cast<size_t>(width) * height;
  const uint8_t* px = picture.pixels;
  // rgb stays empty for a one-channel picture, whose samples go straight into transformed[0].
  std::vector<double> rgb[3], transformed[3];
  for (int c = 0; c < channels; ++c) transformed[c].resize(total);
  if (picture.channels == 1) {
    for (size_t i = 0; i < total; ++i) transformed[0][i] = px[i];
  } else {
    for (int c = 0; c < 3; ++c) {
      rgb[c].resize(total);
      for (size_t i = 0; i < total; ++i) rgb[c][i] = px[3 * i + c];
    }
  }
  if (grey && picture.channels == 3) {
    for (size_t i = 0; i < total; ++i)  // the luma of the colour conversion
      transformed[0][i] =
          static_cast<double>(0.3L * rgb[0][i] + 0.59L * rgb[1][i] + 0.11L * rgb[2][i]);
  }
  if (grey) {
    // Source and destination may be the same plane, because each level finishes its row pass into
    // scratch before it writes any result.
    forwardWavelet(transformed[0].data(), transformed[0].data(), width, height, width, height,
                   levels);
  } else {
    forwardWaveletColour(rgb[0].data(), rgb[1].data(), rgb[2].data(), transformed[0].data(),
                         transformed[1].data(), transformed[2].data(), width, height, width, height,
                         levels);
  }

  HwlEncodeStats local;
  local.coefficients = static_cast<int64_t>(total) * channels;
  std::vector<int32_t> quantised[3];
  ScaleTable tables[3] = {};
  for (int c = 0; c < channels; ++c) {
    // Thresholding must precede quantising, because quantisePlane derives its scales from the
    // coefficients left over. A threshold of 0 or less skips the step.
    if (settings.threshold > 0)
      local.zeroedByThreshold +=
          zeroSmallCoefficients(transformed[c].data(), settings.threshold, width, height, levels);
    quantised[c].resize(total);
    quantisePlane(transformed[c].data(), quantised[c].data(), width, height, levels,
                  settings.valueBits[c], tables[c]);
    local.zeroCoefficients += countZeroCoefficients(quantised[c].data(), width, height);
  }
  // Written only after all channels are quantised, so a refusal above leaves the caller's struct
  // alone, while a failure in buildHwl comes after it was filled.
  if (stats) *stats = local;
  // In a grey encode the last two vectors are empty; their pointers are not read, since the writer
  // loops over the coded channels only.
  const int32_t* planes[3] = {quantised[0].data(), quantised[1].data(), quantised[2].data()};
  return buildHwl(out, planes, width, height, grey ? 8 : 24, levels, tables, settings.valueBits);
}

}  // namespace

HwlResult encodeHwl(const HwlPicture& picture, const HwlEncodeSettings& settings,
                    std::vector<uint8_t>& out, HwlEncodeStats* stats) {
  HwlResult result = guardAllocation(noMemoryFor(picture.width, picture.height),
                                     [&] { return encodePicture(picture, settings, out, stats); });
  // On failure the caller's vector ends up empty, whatever it held before the call.
  if (!result.ok()) std::vector<uint8_t>().swap(out);
  return result;
}

HwlResult encodeHwlFile(const HwlPicture& picture, const HwlEncodeSettings& settings,
                        const std::string& fileName, HwlEncodeStats* stats) {
  std::vector<uint8_t> bytes;
  HwlResult encoded = encodeHwl(picture, settings, bytes, stats);
  if (!encoded.ok()) return encoded;  // about the picture or the settings, not the file
  return writeBytesToFile(fileName, bytes);
}
