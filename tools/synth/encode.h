// Writing the rendered piece: 16-bit PCM WAV and constant-bit-rate MP3 (LAME). Neither file carries
// anything that changes from build to build: no dates, no encoder tags, no ID3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace synth {

// The canonical 44-byte header of a PCM WAV file.
struct WavHeader {
  char riff[4];
  uint32_t riffSize;
  char wave[4];
  char fmt[4];
  uint32_t fmtSize;
  uint16_t format;
  uint16_t channels;
  uint32_t sampleRate;
  uint32_t byteRate;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  char data[4];
  uint32_t dataSize;
};
static_assert(sizeof(WavHeader) == 44, "WAV header must be 44 bytes with no padding");

std::vector<unsigned char> wavBytes(const float* left, const float* right, int64_t count, int sampleRate);

// Encodes stereo float samples (full scale +-1). `skip` leading samples are not fed to the encoder:
// passing the encoder's and decoder's combined delay makes the decoded stream line up with the
// input's time line.
bool mp3Bytes(const float* left, const float* right, int64_t count, int sampleRate, int kbps, int64_t skip,
              std::vector<unsigned char>* out, std::string* error);

// Samples of delay a decoder adds in front of what the encoder was fed (encoder plus decoder).
int mp3CodecDelay();

}  // namespace synth
