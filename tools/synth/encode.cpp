/*
 * Packs stereo float samples into bytes held in memory, either as a WAV image or as an MP3 stream
 * from LAME. The WAV path writes every header field and sample low byte first. The MP3 path owns
 * an encoder handle that must go through settings, parameter check, chunks, flush and close in
 * that order, and every return after its creation closes it.
 */
#include "encode.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dsp.h"

namespace synth {

namespace {

// Shifting the bytes out makes the result independent of the host's byte order: 0x1234 is stored
// as 34 12.
void put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// LAME adds 576 samples in front of the signal and a decoder's synthesis filter bank 529 more.
constexpr int kEncoderDelay = 576;
constexpr int kDecoderDelay = 529;

}  // namespace

// 576 + 529 = 1105 samples, the value to pass to mp3Bytes as skip for an aligned decode.
int mp3CodecDelay() { return kEncoderDelay + kDecoderDelay; }

std::vector<unsigned char> wavBytes(const float* left, const float* right, int64_t count, int sampleRate) {
  const uint32_t dataSize = static_cast<uint32_t>(count * 4);
  std::vector<unsigned char> out(sizeof(WavHeader) + dataSize);
  unsigned char* h = out.data();
  std::memcpy(h + offsetof(WavHeader, riff), "RIFF", 4);
  // The RIFF size leaves out its own eight leading bytes, hence 44 - 8 = 36 plus the data. 44100
  // frames give 176400 data bytes and 176436 here.
  put32(h + offsetof(WavHeader, riffSize), 36 + dataSize);
  std::memcpy(h + offsetof(WavHeader, wave), "WAVE", 4);
  std::memcpy(h + offsetof(WavHeader, fmt), "fmt ", 4);
  put32(h + offsetof(WavHeader, fmtSize), 16);
  put16(h + offsetof(WavHeader, format), 1);
  put16(h + offsetof(WavHeader, channels), 2);
  put32(h + offsetof(WavHeader, sampleRate), static_cast<uint32_t>(sampleRate));
  put32(h + offsetof(WavHeader, byteRate), static_cast<uint32_t>(sampleRate) * 4);
  put16(h + offsetof(WavHeader, blockAlign), 4);
  put16(h + offsetof(WavHeader, bitsPerSample), 16);
  std::memcpy(h + offsetof(WavHeader, data), "data", 4);
  put32(h + offsetof(WavHeader, dataSize), dataSize);
  unsigned char* p = h + sizeof(WavHeader);
  for (int64_t n = 0; n < count; ++n, p += 4) {
    // The unsigned cast keeps the two's-complement bits, so a sample of -1 is stored as FF FF.
    put16(p, static_cast<uint16_t>(toPcm16(left[n])));
    put16(p + 2, static_cast<uint16_t>(toPcm16(right[n])));
  }
  return out;
}

bool mp3Bytes(const float* left, const float* right, int64_t count, int sampleRate, int kbps, int64_t skip,
              std::vector<unsigned char>* out, std::string* error) {
  lame_global_flags* gf = lame_init();
  if (!gf) {
    *error = "the MP3 encoder could not be created";
    return false;
  }
  lame_set_num_channels(gf, 2);
  lame_set_in_samplerate(gf, sampleRate);
  lame_set_out_samplerate(gf, sampleRate);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kbps);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_quality(gf, 5);
  lame_set_bWriteVbrTag(gf, 0);             // the info frame would name the encoder version
  lame_set_write_id3tag_automatic(gf, 0);  // no tags at all
  // Settings take effect here, so the setters above must run first. A failure up to this point
  // leaves out untouched; a later one can leave it holding part of a stream.
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    *error = "the MP3 encoder rejected its settings";
    return false;
  }
  out->clear();
  const int chunk = 8192;
  // LAME's worst case is 1.25 bytes per sample plus 7200: 10240 + 7200 = 17440 bytes for a full
  // chunk.
  std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
  if (skip < 0) skip = 0;
  for (int64_t at = skip; at < count; at += chunk) {
    // The last chunk is cut to what remains: with count 20000 and skip 1105, chunks start at 1105,
    // 9297 and 17489, and the last holds 2511 samples.
    int n = static_cast<int>(std::min<int64_t>(chunk, count - at));
    int written = lame_encode_buffer_ieee_float(gf, left + at, right + at, n, buffer.data(),
                                                static_cast<int>(buffer.size()));
    if (written < 0) {
      lame_close(gf);
      *error = "the MP3 encoder failed (code " + std::to_string(written) + ")";
      return false;
    }
    out->insert(out->end(), buffer.begin(), buffer.begin() + written);
  }
  // LAME holds back samples until a frame is full, so without the flush the end of the piece would
  // be missing.
  int written = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
  lame_close(gf);
  if (written < 0) {
    *error = "the MP3 encoder failed to flush (code " + std::to_string(written) + ")";
    return false;
  }
  out->insert(out->end(), buffer.begin(), buffer.begin() + written);
  return true;
}

}  // namespace synth
