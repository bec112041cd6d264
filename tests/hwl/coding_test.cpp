// Token and value streams: unpacking, decoding into planes, symbolising, and whole files written
// and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "coding.h"
#include "pictures.h"

namespace {

TEST(HwlUnpack, SymbolsLowBitsFirst) {
  // Four symbols share a byte, the first in its lowest two bits: 11 10 01 00 read from the right
  // gives 0, 1, 2, 3. The last byte holds just 2 and 1, and its upper four bits are unused.
  const uint8_t bytes[] = {0b11100100, 0b00000110};
  uint8_t symbols[6];
  unpackSymbols(bytes, 6, symbols);
  EXPECT_EQ(std::vector<uint8_t>(symbols, symbols + 6), (std::vector<uint8_t>{0, 1, 2, 3, 2, 1}));
}

TEST(HwlUnpack, ValuesLeastSignificantBitFirst) {
  struct Case {
    int bits;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> values;
  };
  // In the first case the bytes form the number 0x01D1, which is 465: 465 & 7 is 1, then 58 & 7 is
  // 2, and the 7 left over is the third value.
  const Case cases[] = {
      {3, {0xD1, 0x01}, {1, 2, 7}},               // the third value straddles both bytes
      {8, {0, 200, 255}, {0, 200, 255}},          // one byte per value
      {1, {0b10110}, {0, 1, 1, 0, 1}},
      {5, {0xFF, 0x03}, {31, 31}},
      // Entries ending exactly on the last byte's boundary: the vector is exactly that long, so
      // a read past it shows under the sanitizers.
      {4, {0x21, 0x43}, {1, 2, 3, 4}},
      {6, {0xC1, 0x30, 0x04}, {1, 3, 3, 1}},
      {2, {0xE4}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    // None of the expected values is 0xEE, so an entry that was not written shows.
    std::vector<uint8_t> values(c.values.size(), 0xEE);
    // Exact-size copy: no slack behind the stream.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    unpackValues(exact.get(), values.size(), c.bits, values.data());
    EXPECT_EQ(values, c.values) << "bits " << c.bits;
  }
}

// Decodes unpacked streams, one symbol or value per byte, into a plane prefilled with 99. Since 99
// is in none of the hand-written expected planes, a coefficient the decoder skips shows up instead
// of passing for a zero.
std::vector<int32_t> decode(const std::vector<uint8_t>& symbols, const std::vector<uint8_t>& values,
                            int width, int height, int bits) {
  std::vector<int32_t> plane(static_cast<size_t>(width) * height, 99);  // 99: never written
  decodeSymbols(plane.data(), symbols.data(), symbols.size(), values.data(), values.size(), width,
                height, bits);
  return plane;
}

// Symbol 0 is a zero and takes no value, 2 and 3 are a positive and a negative magnitude, and 1
// starts a run whose next symbol is the high part of r. With one value as the low part, r = high *
// 2^bits + value, and the run covers r + 1 zeros. High 2 and value 5 at 3 bits give r = 2 * 8 + 5
// = 21, so 22 zeros. When either stream ends, the rest of the plane must be zero.
TEST(HwlDecodeSymbols, TokensRunsAndStops) {
  struct Case {
    const char* what;
    std::vector<uint8_t> symbols, values;
    int bits, size;
    std::vector<int32_t> expected;
  };
  auto zeros = [](int n) { return std::vector<int32_t>(n, 0); };
  auto ending = [](std::vector<int32_t> v, int32_t last) {
    v.push_back(last);
    return v;
  };
  const Case cases[] = {
      {"run 1,2 with value 5 at 3 bits is 22 zeros", {1, 2, 2}, {5, 9}, 3, 23,
       ending(zeros(22), 9)},
      {"shortest run", {1, 0, 2}, {0, 4}, 3, 2, {0, 4}},
      {"longest run, 4 * 2^bits", {1, 3, 3}, {7, 1}, 3, 33, [] {
         auto v = std::vector<int32_t>(32, 0);
         v.push_back(-1);
         return v;
       }()},
      {"signs and zero magnitude", {3, 2, 0, 2}, {7, 0, 6}, 3, 4, {-7, 0, 0, 6}},
      {"symbols end mid-plane: rest is 0", {2, 2}, {1, 2, 3}, 8, 5, {1, 2, 0, 0, 0}},
      {"values end: stop at the token that needs one", {2, 3, 2}, {4}, 8, 4, {4, 0, 0, 0}},
      {"run without its second symbol stops", {2, 1}, {1, 9}, 8, 4, {1, 0, 0, 0}},
      {"run without a value stops", {2, 1, 0}, {1}, 8, 4, {1, 0, 0, 0}},
      {"run past the plane's end is cut there", {2, 1, 3}, {5, 255}, 8, 6, {5, 0, 0, 0, 0, 0}},
      {"surplus tokens are ignored", {2, 2, 2, 3}, {1, 2, 3, 4}, 8, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.symbols, c.values, c.size, 1, c.bits), c.expected) << c.what;
  }
}

TEST(HwlDecodeSymbols, PackedFastPathMatchesThePlainDecoder) {
  // Random token streams: runs (some past the end), signs, streams ending early or late.
  uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so a failing trial can be repeated. Its
  // lowest bits have short periods modulo a power of two, hence the shift by 8 before the
  // remainder; the overflow of uint32_t wraps by definition.
  auto next = [&](uint32_t range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int trial = 0; trial < 300; ++trial) {
    const int bits = 1 + trial % 8, width = 1 + next(40), height = 1 + next(8);
    // The lengths range from 0 to a little over the most the plane can use, so that streams end
    // early, run out against each other or leave surplus tokens.
    std::vector<uint8_t> symbols(next(2 * width * height + 4)), values(next(width * height + 4));
    for (uint8_t& sy : symbols) sy = static_cast<uint8_t>(next(8) < 3 ? 1 : next(4));
    for (uint8_t& v : values) v = static_cast<uint8_t>(next(1u << bits));
    const std::vector<int32_t> plain = decode(symbols, values, width * height, 1, bits);

    std::vector<uint8_t> packed = symbols, padded = values;
    // Packing works in place and the vector keeps its old length; decodePackedTokens is given the
    // number of symbols, not of packed bytes.
    packSymbols(packed.data(), packed.size());
    // One spare byte follows the values but is not counted in the size passed on, so the fast path
    // may read one byte ahead without leaving the buffer.
    padded.push_back(0);
    std::vector<int32_t> fast(static_cast<size_t>(width) * height, 99);
    decodePackedTokens(fast.data(), packed.data(), symbols.size(), padded.data(), values.size(),
                       width * height, 1, bits);
    ASSERT_EQ(fast, plain) << "trial " << trial;
  }
}

struct Tokens {
  std::vector<uint8_t> symbols, values;
};

Tokens symbolise(const std::vector<int32_t>& plane, int bits) {
  // One entry per coefficient is enough for both streams: a single coefficient takes one symbol
  // and at most one value, and a run takes two symbols and one value but replaces a longer stretch
  // of zeros.
  std::vector<uint8_t> symbols(plane.size()), values(plane.size());
  size_t symbolCount = 0, valueCount = 0;
  symbolisePlane(plane.data(), symbols.data(), symbolCount, values.data(), valueCount,
                 static_cast<int>(plane.size()), 1, bits);
  symbols.resize(symbolCount);
  values.resize(valueCount);
  return {symbols, values};
}

TEST(HwlSymbolise, RunsNeedEnoughZerosAndSpareTheLastCoefficient) {
  struct Case {
    const char* what;
    std::vector<int32_t> plane;
    int bits;
    std::vector<uint8_t> symbols, values;
  };
  auto plane = [](std::initializer_list<std::pair<int, int32_t>> parts) {
    std::vector<int32_t> p;
    for (auto [count, value] : parts) p.insert(p.end(), count, value);
    return p;
  };
  // At 1 bit a run covers at most 4 * 2 = 8 zeros, so 20 zeros split into 8, 8 and 4. The full
  // runs have r = 7 = 3 * 2 + 1, written as symbols 1 3 and value 1; the last has r = 3 = 1 * 2 +
  // 1, written as 1 1 and value 1. With 12 zeros to the end of the plane, the run stops at 11 and
  // r is 10.
  const Case cases[] = {
      {"10 zeros, 5, 4 zeros at 8 bits", plane({{10, 0}, {1, 5}, {4, 0}}), 8,
       {1, 0, 2, 0, 0, 0, 0}, {9, 5}},
      {"10 zeros, 3, 4 zeros at 2 bits", plane({{10, 0}, {1, 3}, {4, 0}}), 2,
       {1, 2, 2, 0, 0, 0, 0}, {1, 3}},
      {"negative", {-3}, 8, {3}, {3}},
      {"all zeros: the last coefficient alone", plane({{12, 0}}), 8, {1, 0, 0}, {10}},
      {"too few zeros for a run at 1 bit", plane({{3, 0}, {1, 1}}), 1, {0, 0, 0, 2}, {1}},
      {"shortest run at 1 bit", plane({{4, 0}, {1, 1}}), 1, {1, 1, 2}, {1, 1}},
      {"runs stop at maxRun", plane({{20, 0}, {1, 1}}), 1, {1, 3, 1, 3, 1, 1, 2},
       {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const Tokens t = symbolise(c.plane, c.bits);
    EXPECT_EQ(t.symbols, c.symbols) << c.what;
    EXPECT_EQ(t.values, c.values) << c.what;
    EXPECT_EQ(decode(t.symbols, t.values, static_cast<int>(c.plane.size()), 1, c.bits), c.plane)
        << c.what;
  }
}

TEST(HwlSymbolise, ZeroRunLengthCountsFollowingZerosUpToTheLimits) {
  // The result is r, the zeros after the starting one. The limit counts the starting zero as well,
  // so a limit of 3 gives 2.
  const std::vector<int32_t> p = {0, 0, 0, 0, 0, 7, 0, 0, 0};
  EXPECT_EQ(zeroRunLength(p.data(), 0, p.size(), 64), 4);
  EXPECT_EQ(zeroRunLength(p.data(), 0, p.size(), 3), 2);
  EXPECT_EQ(zeroRunLength(p.data(), 6, p.size(), 64), 1);  // the last coefficient is not joined
  EXPECT_EQ(zeroRunLength(p.data(), 8, p.size(), 64), 0);
}

TEST(HwlPack, PackedStreamsUnpackToTheSameTokens) {
  for (int bits = 1; bits <= 8; ++bits) {
    for (size_t count : {1, 3, 4, 7, 8, 9, 33}) {
      std::vector<uint8_t> values(count), symbols(count);
      for (size_t k = 0; k < count; ++k) {
        // The mask keeps each value within its bit width, so that it can survive the round trip;
        // the symbols cycle through 1, 0, 3, 2.
        values[k] = static_cast<uint8_t>((k * 37 + bits) & ((1 << bits) - 1));
        symbols[k] = static_cast<uint8_t>((k * 7 + 1) & 3);
      }
      std::vector<uint8_t> packedValues = values, packedSymbols = symbols;
      const size_t valueBytes = packValues(packedValues.data(), count, bits);
      const size_t symbolBytes = packSymbols(packedSymbols.data(), count);
      ASSERT_EQ(valueBytes, (count * bits + 7) / 8);
      ASSERT_EQ(symbolBytes, (count + 3) / 4);
      // The unused high bits of a partly filled last byte must be zero. Three values of 3 bits
      // take 9 bits, so the second byte holds 1 bit and must be 0 after a shift by 1.
      if (count * bits % 8) {
        EXPECT_EQ(packedValues[valueBytes - 1] >> (count * bits % 8), 0);
      }
      if (count % 4) {
        EXPECT_EQ(packedSymbols[symbolBytes - 1] >> (2 * (count % 4)), 0);
      }
      std::vector<uint8_t> v(count), s(count);
      unpackValues(packedValues.data(), count, bits, v.data());
      unpackSymbols(packedSymbols.data(), count, s.data());
      EXPECT_EQ(v, values) << bits << " bits, " << count;
      EXPECT_EQ(s, symbols) << count;
    }
  }
}

// Quantised planes from a real picture, ready to be written.
struct Quantised {
  int width, height, depth, levels;
  int bits[3];
  std::vector<int32_t> planes[3];
  ScaleTable tables[3];
  // These point into the planes' own storage. Moving the struct keeps them valid, but the pointers
  // in a copy would still refer to the original's vectors, and growing a plane could leave its
  // pointer dangling.
  const int32_t* ptrs[3];
};

Quantised quantisedPicture(int width, int height, int depth, int levels, std::array<int, 3> bits) {
  Quantised q{width, height, depth, levels, {bits[0], bits[1], bits[2]}, {}, {}, {}};
  const int channels = depth == 24 ? 3 : 1;
  const size_t total = static_cast<size_t>(width) * height;
  const std::vector<uint8_t> px = makeTestPicture(width, height, channels, 7);
  std::vector<double> rgb[3], out[3];
  for (int c = 0; c < 3; ++c) {
    rgb[c].resize(total);
    out[c].resize(total);
    // The plane gets its final size before its address is taken. All three are allocated even for
    // grey, so the pointers are valid there too.
    q.planes[c].assign(total, 0);
    q.ptrs[c] = q.planes[c].data();
  }
  for (size_t i = 0; i < total; ++i)
    for (int c = 0; c < channels; ++c) rgb[c][i] = px[i * channels + c];
  if (channels == 1)
    forwardWavelet(rgb[0].data(), out[0].data(), width, height, width, height, levels);
  else
    forwardWaveletColour(rgb[0].data(), rgb[1].data(), rgb[2].data(), out[0].data(),
                         out[1].data(), out[2].data(), width, height, width, height, levels);
  for (int c = 0; c < channels; ++c)
    quantisePlane(out[c].data(), q.planes[c].data(), width, height, levels, q.bits[c], q.tables[c]);
  return q;
}

// Planes made by hand, so that their tokens, and with them every count and byte of the file,
// follow from the coding rules by reading them. Zeros start a run only with more than minRun zeros
// after them (minRun 6 at 8 bits, 3 at 3 bits), and the last coefficient always stands alone.
//  - grey, 8 bits: 5 | 7 zeros, one short of a run: seven symbols 0 | 9 | 8 zeros: run r = 7 |
//    -3 | 14 zeros: run r = 12, then the last zero alone. Symbols 2 0000000 2 10 3 10 0,
//    values 5 9 7 3 12.
//  - colour Y, 8 bits: 32 zeros: run r = 30 and the last zero alone. Symbols 1 0 0, value 30.
//  - colour U, 3 bits: 1 -2 7 | 4 zeros, one short: 0000 | 6 | 5 zeros: run r = 4 (value 4, high
//    part 0) | -1 | 18 zeros: run r = 16 (value 0, high part 2), the last zero alone. Symbols
//    2 3 2 0000 2 10 3 12 0, values 1 2 7 6 4 1 0.
//  - colour V, 1 bit: 1, 0 repeated: symbols 2 0 sixteen times, sixteen values 1.
TEST(HwlFile, WriteThenReadReproducesPlanesTablesAndCounts) {
  auto runOf = [](std::initializer_list<std::pair<int, int32_t>> parts) {
    std::vector<int32_t> p;
    for (auto [count, value] : parts) p.insert(p.end(), count, value);
    return p;
  };
  std::vector<int32_t> alternating;
  for (int k = 0; k < 16; ++k) alternating.insert(alternating.end(), {1, 0});
  std::vector<uint8_t> vStream(8, 0x22);  // 2 0 2 0 per byte
  vStream.insert(vStream.end(), {0xFF, 0xFF});

  struct Case {
    const char* what;
    int depth;
    std::array<int, 3> bits;
    std::vector<int32_t> planes[3];
    uint32_t symbolCount[3], valueCount[3];
    std::vector<uint8_t> streams;  // everything after the tables
  };
  // Each channel's packed symbols come first, then its packed values, channel after channel. In
  // grey, symbols 2 1 0 3 make the byte 2 + 1 * 4 + 0 * 16 + 3 * 64 = 198. In U, symbols 2 3 2 0
  // make 46, and the seven 3-bit values take 21 bits, so 3 bytes.
  const Case cases[] = {
      {"grey", 8, {8, 3, 5}, {runOf({{1, 5}, {7, 0}, {1, 9}, {8, 0}, {1, -3}, {14, 0}}), {}, {}},
       {15, 0, 0}, {5, 0, 0}, {2, 0, 198, 1, 5, 9, 7, 3, 12}},
      {"colour", 24, {8, 3, 1},
       {runOf({{32, 0}}), runOf({{1, 1}, {1, -2}, {1, 7}, {4, 0}, {1, 6}, {5, 0}, {1, -1}, {18, 0}}),
        alternating},
       {3, 14, 32}, {1, 7, 16}, [&] {
         std::vector<uint8_t> s = {0x01, 30, 46, 128, 113, 2, 0xD1, 0xCD, 0x00};
         s.insert(s.end(), vStream.begin(), vStream.end());
         return s;
       }()},
  };
  // The planes in use above have 8 * 4 = 32 coefficients, and one level needs 1 + 2 = 3 table
  // entries.
  const int width = 8, height = 4, levels = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int channels = c.depth == 24 ? 3 : 1;
    const int32_t* ptrs[3] = {c.planes[0].data(), c.planes[1].data(), c.planes[2].data()};
    ScaleTable tables[3] = {};
    // The entries differ between channels, so swapped tables show, and quarters are exact in
    // binary, so they can be compared for equality.
    for (int ch = 0; ch < 3; ++ch)
      for (int i = 0; i < levels + 2; ++i) tables[ch][i] = 0.5 + ch + 0.25 * i;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writeHwlMemory(bytes, ptrs, width, height, c.depth, levels, tables, c.bits.data()).ok());

    // The header, byte by byte, little-endian.
    auto le32 = [](uint32_t v) {
      return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // Width and height take two bytes each, and their high bytes are 0 here because both are below
    // 256.
    std::vector<uint8_t> expected = {'H', 'W', 'L', width, 0, height, 0, uint8_t(c.depth), levels};
    for (uint32_t n : c.symbolCount) for (uint8_t b : le32(n)) expected.push_back(b);
    for (uint32_t n : c.valueCount) for (uint8_t b : le32(n)) expected.push_back(b);
    // All three bit widths are stored, even those a grey file does not use. The header adds up to
    // 9 + 12 + 12 + 3 = 36 bytes.
    for (int b : c.bits) expected.push_back(uint8_t(b));
    ASSERT_EQ(expected.size(), 36u);
    for (int ch = 0; ch < channels; ++ch) {
      // The table entries are compared as the doubles lie in memory, 8 bytes each, so 24 bytes for
      // every channel in use.
      const uint8_t* table = reinterpret_cast<const uint8_t*>(tables[ch].data());
      expected.insert(expected.end(), table, table + (levels + 2) * 8);
    }
    expected.insert(expected.end(), c.streams.begin(), c.streams.end());
    EXPECT_EQ(bytes, expected);

    // Read back from memory, a file and a stream: the same planes and tables.
    const std::string name = tempFile(std::string("handmade_") + c.what + ".hwl");
    ASSERT_TRUE(writeHwlFile(name, ptrs, width, height, c.depth, levels, tables, c.bits.data()).ok());
    std::ostringstream out;
    ASSERT_TRUE(writeHwlStream(out, ptrs, width, height, c.depth, levels, tables, c.bits.data()).ok());
    EXPECT_EQ(out.str(), std::string(bytes.begin(), bytes.end()));
    for (const char* from : {"memory", "file", "stream"}) {
      SCOPED_TRACE(from);
      HwlHeader header;
      std::vector<int32_t> planes[3];
      ScaleTable read[3];
      std::istringstream in(out.str());
      const HwlResult r =
          from[0] == 'm'   ? readHwlStreamsMemory(bytes.data(), bytes.size(), "mem", header, planes, read)
          : from[0] == 'f' ? readHwlStreams(name, header, planes, read)
                           : readHwlStreamsFrom(in, header, planes, read);
      ASSERT_TRUE(r.ok()) << r.message;
      for (int ch = 0; ch < channels; ++ch) {
        EXPECT_EQ(planes[ch], c.planes[ch]) << "channel " << ch;
        for (int i = 0; i < levels + 2; ++i) {
          EXPECT_EQ(read[ch][i], tables[ch][i]) << "channel " << ch;
        }
        // The unary plus makes a copy, as EXPECT_EQ takes its arguments by reference.
        EXPECT_EQ(+header.symbolCount[ch], c.symbolCount[ch]);
        EXPECT_EQ(+header.valueCount[ch], c.valueCount[ch]);
      }
    }
  }
}

TEST(HwlFile, QuantisedPicturesComeBackExactly) {
  for (int depth : {8, 24}) {
    Quantised q = quantisedPicture(64, 32, depth, 3, {8, 5, 3});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(writeHwlMemory(bytes, q.ptrs, 64, 32, depth, 3, q.tables, q.bits).ok());
    HwlHeader header;
    std::vector<int32_t> planes[3];
    ScaleTable tables[3];
    ASSERT_TRUE(readHwlStreamsMemory(bytes.data(), bytes.size(), "mem", header, planes, tables).ok());
    for (int ch = 0; ch < (depth == 24 ? 3 : 1); ++ch) {
      EXPECT_EQ(planes[ch], q.planes[ch]) << depth << " channel " << ch;
      for (int i = 0; i < 3 + 2; ++i) {
        EXPECT_EQ(tables[ch][i], q.tables[ch][i]) << depth << " channel " << ch;
      }
    }
  }
}

TEST(HwlFile, ColourTablesComeBeforeTheFirstStream) {
  Quantised q = quantisedPicture(16, 16, 24, 1, {8, 6, 6});
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(writeHwlMemory(bytes, q.ptrs, 16, 16, 24, 1, q.tables, q.bits).ok());
  const size_t tableBytes = 3 * 8;  // L + 2 entries of 8 bytes
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(std::memcmp(bytes.data() + kHwlHeaderSize + c * tableBytes, q.tables[c].data(),
                          tableBytes),
              0)
        << "table " << c;
  // Y's symbol stream starts right after the three tables.
  std::vector<uint8_t> s(256), v(256);
  size_t sc = 0, vc = 0;
  symbolisePlane(q.ptrs[0], s.data(), sc, v.data(), vc, 16, 16, 8);
  packSymbols(s.data(), sc);
  // Only the (sc + 3) / 4 packed bytes are compared, starting 3 * 24 = 72 bytes past the header;
  // the rest of s is not part of the stream.
  EXPECT_EQ(std::memcmp(bytes.data() + kHwlHeaderSize + 3 * tableBytes, s.data(), (sc + 3) / 4), 0);
}

}  // namespace
