// The decode driver: header, streams, dequantisation, inverse transform, bytes.
#include <cstdio>
#include <cstring>
#include <memory>

#include "coding.h"

namespace {

// Work planes are released as soon as the next stage no longer needs them: a colour picture holds
// its three real planes, one scratch plane and the output at the peak.
HwlResult decodePlanes(const HwlHeader& header, std::vector<int32_t> planes[3],
                       const ScaleTable tables[3], std::vector<uint8_t>& pixels) {
  const int width = header.width, height = header.height, levels = header.levels;
  const size_t total = static_cast<size_t>(width) * height;
  const int channels = header.depth == 24 ? 3 : 1;
  std::vector<double> real[3];
  for (int c = 0; c < channels; ++c) {
    real[c].resize(total);
    dequantisePlane(planes[c].data(), real[c].data(), width, height, levels, tables[c]);
    std::vector<int32_t>().swap(planes[c]);
  }
  {
    std::unique_ptr<double[]> scratch(new double[total]);
    for (int c = 0; c < channels; ++c)
      inverseWaveletWith(real[c].data(), real[c].data(), width, height, width, levels,
                         scratch.get());
  }
  if (channels == 1) {
    pixels.resize(total);
    planeToGrey(real[0].data(), width, height, pixels.data());
  } else {
    // The same numbers as inverseWaveletColour followed by planesToBgra, without R, G, B planes.
    pixels.resize(total * 4);
    yuvToBgra(real[0].data(), real[1].data(), real[2].data(), width, height, pixels.data());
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

HwlResult decodeHwl(const std::string& fileName, HwlHeader& header, std::vector<uint8_t>& pixels) {
  pixels.clear();
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  HwlResult result = readHwlStreams(fileName, header, planes, tables);
  if (!result.ok()) return result;
  return decodePlanes(header, planes, tables, pixels);
}

HwlResult decodeHwlMemory(const uint8_t* data, size_t size, const std::string& name,
                          HwlHeader& header, std::vector<uint8_t>& pixels) {
  pixels.clear();
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  HwlResult result = readHwlStreamsMemory(data, size, name, header, planes, tables);
  if (!result.ok()) return result;
  return decodePlanes(header, planes, tables, pixels);
}
