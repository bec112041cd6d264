// The decode driver and the encoder API: whole pictures, damaged and refused files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "coding.h"
#include "pictures.h"

namespace {

// Test pictures are encoded in memory and decoded again, and the pixels are held against a
// step-by-step decode and, by PSNR, against the source. encodePicture supplies the encoded inputs,
// while handMadeFile and greyHeader build token streams byte by byte. Damaged files come from
// overwriting header fields of a good file or cutting its end; the tests then check the result
// code, the message and, for altered headers, that no pixels come out. The last test turns to the
// encoder, which has to refuse bad sizes and settings and report a failed write.
std::vector<uint8_t> encodePicture(int width, int height, int channels, HwlEncodeSettings settings,
                                   std::vector<uint8_t>* original = nullptr) {
  const std::vector<uint8_t> px = makeTestPicture(width, height, channels, 11);
  if (original) *original = px;
  std::vector<uint8_t> bytes;
  // The picture carries a bare pointer into px, so px has to outlive this call.
  HwlResult r = encodeHwl({width, height, channels, px.data()}, settings, bytes);
  // ASSERT macros need a function returning void, so a failed encode is recorded here and the
  // caller still receives bytes.
  EXPECT_TRUE(r.ok()) << r.message;
  return bytes;
}

// The unfused pipeline from the integer planes: dequantise, inverse transform with colour
// conversion into R, G, B planes, bytes.
std::vector<uint8_t> plainDecode(const std::vector<uint8_t>& bytes) {
  HwlHeader h;
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  EXPECT_TRUE(readHwlStreamsMemory(bytes.data(), bytes.size(), "mem", h, planes, tables).ok());
  const int w = h.width, ht = h.height, total = w * ht;
  std::vector<double> real[6];
  // Colour uses planes 0 to 2 for dequantised coefficients and 3 to 5 for R, G and B; grey needs
  // only 0 as input and 1 as output.
  for (auto& p : real) p.resize(total);
  std::vector<uint8_t> pixels;
  if (h.depth == 8) {
    dequantisePlane(planes[0].data(), real[0].data(), w, ht, h.levels, tables[0]);
    inverseWavelet(real[0].data(), real[1].data(), w, ht, w, ht, h.levels);
    pixels.resize(total);
    planeToGrey(real[1].data(), w, ht, pixels.data());
  } else {
    const int32_t* in[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
    double* out[3] = {real[0].data(), real[1].data(), real[2].data()};
    dequantiseColour(in, out, w, ht, h.levels, tables);
    inverseWaveletColour(out[0], out[1], out[2], real[3].data(), real[4].data(), real[5].data(), w,
                         ht, w, ht, h.levels);
    pixels.resize(total * 4);
    planesToBgra(real[3].data(), real[4].data(), real[5].data(), w, ht, pixels.data());
  }
  return pixels;
}

// Peak signal-to-noise ratio in decibels, averaged over the colour channels without the fourth
// byte. An error of 10 in every sample gives 10 * log10(65025 / 100), about 28.1. Identical
// pictures divide by zero and give infinity, which still passes a lower bound.
double psnr(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& original, int channels) {
  const size_t pixels = original.size() / channels;
  const int stride = channels == 3 ? 4 : 1;
  const int order[3] = {2, 1, 0};  // BGRA against RGB
  double sum = 0;
  for (size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < channels; ++c) {
      // The decoded side is cast implicitly by the double on the right, so the difference may go
      // negative without wrapping.
      const double d = decoded[i * stride + (channels == 3 ? order[c] : 0)] -
                       double(original[i * channels + c]);
      sum += d * d;
    }
  return 10 * std::log10(255.0 * 255.0 / (sum / (pixels * channels)));
}

// Two checks complement each other: byte equality with plainDecode catches a fused path that
// drifts, and the PSNR floor catches a mistake that both paths share.
TEST(HwlDecode, PicturesDecodeLikeThePlainPipeline) {
  struct Case {
    int width, height, channels, levels;
    std::array<int, 3> bits;
    double threshold, minPsnr;  // the test picture's hard-edged blocks are smoothed: low PSNR
  };
  // Both sides must be multiples of 2^(levels + 1): 32x64 with 4 levels just fits, since 2^5 = 32.
  // Fewer value bits or a threshold above 0 lose detail, so those rows have lower floors.
  const Case cases[] = {{64, 32, 3, 3, {8, 7, 7}, 0, 22}, {32, 64, 1, 4, {8, 8, 8}, 0, 21},
                        {64, 64, 3, 4, {5, 3, 3}, 2.0, 18}, {128, 32, 1, 1, {3, 1, 1}, 0, 12}};
  for (const Case& c : cases) {
    HwlEncodeSettings settings;
    settings.levels = c.levels;
    std::copy(c.bits.begin(), c.bits.end(), settings.valueBits);
    settings.threshold = c.threshold;
    std::vector<uint8_t> original;
    const std::vector<uint8_t> bytes =
        encodePicture(c.width, c.height, c.channels, settings, &original);
    HwlHeader header;
    std::vector<uint8_t> pixels;
    HwlResult r = decodeHwlMemory(bytes.data(), bytes.size(), "mem", header, pixels);
    ASSERT_TRUE(r.ok()) << r.message;
    // Unary plus makes a copy, because the macro binds a reference and the header is packed.
    EXPECT_EQ(+header.depth, c.channels == 3 ? 24 : 8);
    ASSERT_EQ(pixels.size(), size_t(c.width) * c.height * (c.channels == 3 ? 4 : 1));
    if (c.channels == 3) {
      // The fourth byte of each BGRA pixel is 0, not an opaque 255.
      for (size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0);
    }
    EXPECT_EQ(pixels, plainDecode(bytes));
    EXPECT_GT(psnr(pixels, original, c.channels), c.minPsnr);
  }
}

TEST(HwlDecode, MagicIsNotChecked) {
  std::vector<uint8_t> bytes = encodePicture(32, 32, 3, HwlEncodeSettings{});
  HwlHeader header;
  std::vector<uint8_t> good, odd;
  ASSERT_TRUE(decodeHwlMemory(bytes.data(), bytes.size(), "a", header, good).ok());
  // The magic is the first three bytes of the file, so nothing but the magic changes between the
  // two decodes.
  std::memcpy(bytes.data(), "XYZ", 3);
  ASSERT_TRUE(decodeHwlMemory(bytes.data(), bytes.size(), "b", header, odd).ok());
  EXPECT_EQ(good, odd);
}

TEST(HwlDecode, GreyEncoderSettingWritesAGreyFile) {
  HwlEncodeSettings settings;
  settings.grey = true;
  const std::vector<uint8_t> bytes = encodePicture(32, 32, 3, settings);
  HwlHeader header;
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(decodeHwlMemory(bytes.data(), bytes.size(), "g", header, pixels).ok());
  EXPECT_EQ(+header.depth, 8);
  // One byte per pixel, 1024 in all, although the source had three channels; BGRA would have given
  // 4096.
  EXPECT_EQ(pixels.size(), 32u * 32u);
}

// A grey 4x4 file with one level (L = 0) written by hand.
std::vector<uint8_t> handMadeFile(HwlHeader h, const std::vector<uint8_t>& streams) {
  std::vector<uint8_t> bytes(kHwlHeaderSize);
  std::memcpy(bytes.data(), &h, kHwlHeaderSize);
  const int channels = h.depth == 24 ? 3 : 1;
  const double one = 1.0;
  // Each channel has levels + 2 scales of 8 bytes, so grey with L = 0 takes two, or 16 bytes.
  // Leaving any out would make the reader take stream bytes for scales.
  for (int i = 0; i < channels * (h.levels + 2); ++i)
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&one),
                 reinterpret_cast<const uint8_t*>(&one) + 8);
  bytes.insert(bytes.end(), streams.begin(), streams.end());
  return bytes;
}

// The counts are what the file announces and are not derived from the streams, so the caller has
// to keep the two in step. Zeroed fields leave channels 1 and 2 with 0 bits, which is accepted
// because grey does not use them.
HwlHeader greyHeader(uint32_t symbols, uint32_t values) {
  HwlHeader h{};
  std::memcpy(h.magic, "HWL", 3);
  h.width = 4;
  h.height = 4;
  h.depth = 8;
  h.levels = 0;
  h.symbolCount[0] = symbols;
  h.valueCount[0] = values;
  h.valueBits[0] = 8;
  return h;
}

TEST(HwlDecode, RunsPastThePlaneAreCutAndSurplusTokensIgnored) {
  // Symbols 2, 1, 3 (one byte 0b110110) and values 5, 255: a coefficient then a run of 1024
  // zeros in a plane of 16; then 200 surplus symbols and values.
  std::vector<uint8_t> streams = {0b110110, 5, 255};
  HwlHeader h = greyHeader(3, 2);
  HwlHeader header;
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  std::vector<uint8_t> bytes = handMadeFile(h, streams);
  ASSERT_TRUE(readHwlStreamsMemory(bytes.data(), bytes.size(), "m", header, planes, tables).ok());
  // The run is far longer than the 15 places left after the coefficient, so it must stop at the
  // end of the plane.
  std::vector<int32_t> expected(16, 0);
  expected[0] = 5;
  EXPECT_EQ(planes[0], expected);

  // Symbols are packed four to a byte, lowest bits first: 803 of them need 201 bytes, the first
  // one plus 200. The 202 values take one byte each and start right after, so a wrong symbol
  // length would shift them and lose the 5.
  h = greyHeader(3 + 800, 2 + 200);
  streams = {0b110110};
  streams.insert(streams.end(), 200, 0xAA);  // the rest of the symbols
  streams.insert(streams.end(), {5, 255});
  streams.insert(streams.end(), 200, 7);  // surplus values
  bytes = handMadeFile(h, streams);
  ASSERT_TRUE(readHwlStreamsMemory(bytes.data(), bytes.size(), "m", header, planes, tables).ok());
  EXPECT_EQ(planes[0], expected);
}

TEST(HwlDecode, RefusedHeadersAndShortFiles) {
  const std::vector<uint8_t> good = encodePicture(64, 32, 3, HwlEncodeSettings{});
  HwlHeader base;
  std::memcpy(&base, good.data(), kHwlHeaderSize);
  struct Case {
    const char* what;
    void (*change)(HwlHeader&);
    int code;
    const char* says;
  };
  // Each row breaks one rule of a header that is otherwise good. A width of 8224 is still a
  // multiple of 32, so only the size limit can refuse it. A height of 24 is a multiple of 8 but
  // not of 16, so that row relies on the default settings using at least 3 levels. The largest
  // 32-bit symbol count would need 1 GiB of stream, and adding 3 to it to round up would wrap in
  // 32-bit arithmetic.
  const Case cases[] = {
      {"levels 17", [](HwlHeader& h) { h.levels = 17; }, kHwlBadHeader, "levels 17"},
      {"valueBits 0", [](HwlHeader& h) { h.valueBits[0] = 0; }, kHwlBadHeader, "valueBits"},
      {"valueBits 9", [](HwlHeader& h) { h.valueBits[2] = 9; }, kHwlBadHeader, "valueBits"},
      {"width 0", [](HwlHeader& h) { h.width = 0; }, kHwlBadHeader, "empty"},
      {"height 0", [](HwlHeader& h) { h.height = 0; }, kHwlBadHeader, "empty"},
      {"too large", [](HwlHeader& h) { h.width = 8192 + 32; }, kHwlBadHeader, "larger"},
      {"not a multiple", [](HwlHeader& h) { h.height = 24; }, kHwlBadHeader, "multiple"},
      {"depth 16", [](HwlHeader& h) { h.depth = 16; }, kHwlDepthNotDecoded, "depth 16"},
      {"huge counts", [](HwlHeader& h) { h.symbolCount[1] = 0xFFFFFFFFu; }, kHwlShortRead,
       "announces"},
      {"8192x8192 of nothing", [](HwlHeader& h) { h.width = h.height = 8192; h.valueCount[0] += 9999999; },
       kHwlShortRead, "announces"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    HwlHeader h = base;
    c.change(h);
    std::memcpy(bytes.data(), &h, kHwlHeaderSize);
    HwlHeader header;
    std::vector<uint8_t> pixels;
    HwlResult r = decodeHwlMemory(bytes.data(), bytes.size(), "pic.hwl", header, pixels);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.message;
    EXPECT_NE(r.message.find("pic.hwl"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_TRUE(pixels.empty()) << c.what;
    EXPECT_EQ(+header.depth, +h.depth) << "the header is filled in every case";
  }
  // Cut anywhere (one byte short, inside the tables, inside the header): a short read.
  for (size_t size : {good.size() - 1, size_t(kHwlHeaderSize + 10), size_t(20), size_t(0)}) {
    HwlHeader header;
    std::vector<uint8_t> pixels;
    EXPECT_EQ(decodeHwlMemory(good.data(), size, "x", header, pixels).code, kHwlShortRead) << size;
  }
  // A stream has no file name to put in front, so the message is compared whole.
  std::istringstream cut(std::string(good.begin(), good.end() - 1));
  HwlHeader header;
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  HwlResult r = readHwlStreamsFrom(cut, header, planes, tables);
  EXPECT_EQ(r.code, kHwlShortRead);
  EXPECT_EQ(r.message, "Stream read error");
}

TEST(HwlDecode, FilesMissingOrShort) {
  const std::vector<uint8_t> good = encodePicture(32, 32, 1, HwlEncodeSettings{});
  const std::string shortFile = tempFile("short.hwl"), tinyFile = tempFile("tiny.hwl");
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // decoder opens it.
  std::ofstream(shortFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), good.size() - 1);
  std::ofstream(tinyFile, std::ios::binary).write("HWL", 3);
  struct Case {
    std::string file;
    int code;
  };
  // A directory can be opened for reading on Linux and fail only at the first read, yet it has to
  // count as a file that cannot be opened.
  const Case cases[] = {{"no-such-file.hwl", kHwlCannotOpen},
                        {shortFile, kHwlShortRead},
                        {".", kHwlCannotOpen}};
  for (const Case& c : cases) {
    HwlHeader header;
    std::vector<uint8_t> pixels;
    HwlResult r = decodeHwl(c.file, header, pixels);
    EXPECT_EQ(r.code, c.code) << c.file;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.message.rfind(c.file + ": ", 0), 0u) << r.message;
  }
  HwlHeader header;
  // Reading the header alone succeeds, as the missing byte lies at the far end of the file.
  EXPECT_TRUE(readHwlHeader(shortFile, header).ok());
  EXPECT_EQ(readHwlHeader(tinyFile, header).code, kHwlShortRead);
  EXPECT_EQ(readHwlHeader("no-such-file.hwl", header).code, kHwlCannotOpen);
}

TEST(HwlEncode, RefusesWhatTheFormatCannotHold) {
  const std::vector<uint8_t> px(48 * 40 * 3, 100);
  struct Case {
    int width, height, levels, bits;
    const char* says;
  };
  // 48 and 40 share the factor 8 = 2^(2+1), so 2 levels fit, while 3 would need multiples of 16.
  // The bits row uses 2 levels so that the size is not what gets refused. An odd width fails even
  // with 0 levels, which still halve once.
  const Case cases[] = {{48, 40, 3, 8, "the most levels this size allows is 2"},
                        {48, 40, 2, 9, "bits 9"},
                        {48, 40, 17, 8, "levels 17"},
                        {47, 40, 0, 8, "must both be even"}};
  for (const Case& c : cases) {
    HwlEncodeSettings s;
    s.levels = c.levels;
    // The bad bit count goes to the middle channel, so checking the first alone would not be
    // enough.
    s.valueBits[1] = c.bits;
    std::vector<uint8_t> out;
    HwlResult r = encodeHwl({c.width, c.height, 3, px.data()}, s, out);
    EXPECT_EQ(r.code, kHwlBadArgument);
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  }
  HwlEncodeSettings s;
  s.levels = 2;
  // An output that cannot be created is a failed write, like one that cannot be finished.
  EXPECT_EQ(encodeHwlFile({48, 40, 3, px.data()}, s, "no-such-dir/out.hwl").code, kHwlWriteFailed);
  const std::string flat = tempFile("flat.hwl");
  ASSERT_TRUE(encodeHwlFile({48, 40, 3, px.data()}, s, flat).ok());
  HwlHeader header;
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(decodeHwl(flat, header, pixels).ok());
  // A flat picture has no detail to lose, so each colour byte must come back as exactly 100.
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], i % 4 == 3 ? 0 : 100) << i;
}

}  // namespace
