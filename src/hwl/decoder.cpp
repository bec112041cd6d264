// The decode driver: header, streams, dequantisation, inverse transform, bytes.
#include <cstdio>
#include <cstring>

#include "coding.h"

namespace {

// Each channel is dequantised as soon as its tokens are decoded, so one integer plane serves all
// three. At the peak a colour picture holds its three real planes, three quarter-size planes for
// the coarse levels and the output.
HwlResult decode(const uint8_t* data, size_t size, const std::string& name, HwlHeader& header,
                 std::vector<uint8_t>& pixels, HwlDecodeBuffers& buffers) {
  pixels.clear();
  ScaleTable tables[3];
  WorkBuffer* real = buffers.planes;
  HwlResult result = readHwlChannels(
      data, size, name, header, tables,
      [&](int c, const int32_t* q) {
        real[c].allocate(sizeof(double) * header.width * header.height);
        dequantisePlaneFast(q, real[c].as<double>(), header.width, header.height, header.levels,
                            tables[c]);
      },
      buffers);
  if (!result.ok()) return result;

  const int width = header.width, height = header.height, levels = header.levels;
  const size_t total = static_cast<size_t>(width) * height;
  const int channels = header.depth == 24 ? 3 : 1;
  for (int c = 0; c < channels; ++c)
    buffers.scratch[c].allocate(sizeof(double) * inverseScratchSize(width, height));
  if (channels == 1) {
    pixels.resize(total);
    inverseWaveletToGrey(real[0].as<double>(), width, height, levels,
                         buffers.scratch[0].as<double>(), pixels.data());
  } else {
    pixels.resize(total * 4);
    const double* const planes[3] = {real[0].as<double>(), real[1].as<double>(),
                                     real[2].as<double>()};
    double* const scratch[3] = {buffers.scratch[0].as<double>(), buffers.scratch[1].as<double>(),
                                buffers.scratch[2].as<double>()};
    inverseWaveletToBgra(planes, width, height, levels, scratch, pixels.data());
  }
  return {};
}

}  // namespace

HwlResult readHwlHeader(const std::string& fileName, HwlHeader& header) {
  FILE* file = nullptr;
  HwlResult opened = openHwlFile(fileName, file);
  if (!opened.ok()) return opened;
  uint8_t raw[kHwlHeaderSize];
  const size_t got = std::fread(raw, 1, sizeof raw, file);
  std::fclose(file);
  if (got != sizeof raw)
    return {kHwlShortRead, fileName + ": file ends inside its 36-byte header"};
  std::memcpy(&header, raw, sizeof raw);
  return {};
}

namespace {

// The work buffers die with the attempt, so a failure hands back all the memory it took.
HwlResult guardedDecode(const uint8_t* data, size_t size, const std::string& name,
                        HwlHeader& header, std::vector<uint8_t>& pixels) {
  HwlResult result = guardAllocation(name + ": not enough memory to decode the picture", [&] {
    HwlDecodeBuffers buffers;
    return decode(data, size, name, header, pixels, buffers);
  });
  if (result.code == kHwlNoMemory) std::vector<uint8_t>().swap(pixels);
  return result;
}

}  // namespace

HwlResult decodeHwl(const std::string& fileName, HwlHeader& header, std::vector<uint8_t>& pixels) {
  return guardedDecode(nullptr, 0, fileName, header, pixels);
}

HwlResult decodeHwlMemory(const uint8_t* data, size_t size, const std::string& name,
                          HwlHeader& header, std::vector<uint8_t>& pixels) {
  static const uint8_t empty = 0;  // a null pointer would mean "read the file"
  return guardedDecode(data ? data : &empty, data ? size : 0, name, header, pixels);
}
