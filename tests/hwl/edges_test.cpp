// The codec at its edges: channels with no tokens or no values, what the writer may write, memory
// that cannot be had, data files that are not regular files, and a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../support/file_size_limit.h"
#include "coding.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own under the test's temporary directory, to see what a failure leaves.
fs::path freshFolder(const std::string& tag) {
  std::string pattern = tempFile("hwl-" + tag + "-XXXXXX");
  return fs::path(mkdtemp(pattern.data()));
}

std::vector<std::string> folderContents(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A flat picture has channels without a single value (no run pays off in 2x2) or, hand-made,
// without a single symbol. Taking 0 bytes of such a stream is no short read, from any source.
TEST(HwlEdges, EmptyStreamsReadBackFromFileStreamAndMemory) {
  const std::vector<uint8_t> black(2 * 2 * 3, 0);
  HwlEncodeSettings grey, colour;
  grey.levels = colour.levels = 0;
  std::vector<uint8_t> greyFile, colourFile;
  ASSERT_TRUE(encodeHwl({2, 2, 1, black.data()}, grey, greyFile).ok());
  ASSERT_TRUE(encodeHwl({2, 2, 3, black.data()}, colour, colourFile).ok());
  // Header and two table entries, no symbols and no values at all.
  std::vector<uint8_t> noSymbols(greyFile.begin(), greyFile.begin() + kHwlHeaderSize + 16);
  HwlHeader h;
  std::memcpy(&h, noSymbols.data(), kHwlHeaderSize);
  h.symbolCount[0] = h.valueCount[0] = 0;
  std::memcpy(noSymbols.data(), &h, kHwlHeaderSize);

  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int channels;
  } cases[] = {{"grey 2x2 black", greyFile, 1},
               {"colour 2x2 black", colourFile, 3},
               {"no symbols", noSymbols, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memcpy(&h, c.bytes.data(), kHwlHeaderSize);
    // + copies the field: ASSERT_EQ binds a reference, and h is packed.
    for (int ch = 0; ch < c.channels; ++ch) ASSERT_EQ(+h.valueCount[ch], 0u) << "the case it shows";
    const std::string file = tempFile("empty_streams.hwl");
    writeBytes(file, c.bytes);

    HwlHeader header;
    std::vector<uint8_t> pixels;
    HwlResult r = decodeHwl(file, header, pixels);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(pixels, std::vector<uint8_t>(c.channels == 1 ? 4 : 16, 0));
    r = decodeHwlMemory(c.bytes.data(), c.bytes.size(), "mem", header, pixels);
    ASSERT_TRUE(r.ok()) << r.message;

    std::vector<int32_t> fromFile[3], fromStream[3];
    ScaleTable tables[3];
    r = readHwlStreams(file, header, fromFile, tables);
    ASSERT_TRUE(r.ok()) << r.message;
    std::istringstream in(std::string(c.bytes.begin(), c.bytes.end()));
    r = readHwlStreamsFrom(in, header, fromStream, tables);
    ASSERT_TRUE(r.ok()) << r.message;
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(fromFile[ch], std::vector<int32_t>(4, 0));
      EXPECT_EQ(fromStream[ch], std::vector<int32_t>(4, 0));
    }
  }
}

// Whatever the writer accepts, the decoder reads; whatever the decoder refuses, the writer refuses.
TEST(HwlEdges, TheWriterRefusesWhatTheDecoderRefuses) {
  const std::vector<int32_t> zeros(8194 * 2, 0);
  const int32_t* planes[3] = {zeros.data(), zeros.data(), zeros.data()};
  const ScaleTable tables[3] = {};
  struct Case {
    const char* what;
    int width, height, depth, levels;
    int bits[3];
    bool accepted;
  };
  const Case cases[] = {
      {"largest width", 8192, 2, 8, 0, {8, 8, 8}, true},
      {"wider than the decoder reads", 8194, 2, 8, 0, {8, 8, 8}, false},
      {"taller than the decoder reads", 2, 8194, 24, 0, {8, 8, 8}, false},
      {"not a multiple of 2^(L+1)", 48, 40, 8, 3, {8, 8, 8}, false},
      {"grey with unused bits 0", 16, 16, 8, 2, {8, 0, 0}, true},
      {"colour with bits 0", 16, 16, 24, 2, {8, 0, 0}, false},
      {"grey with bits 0", 16, 16, 8, 2, {0, 8, 8}, false},
      {"grey with unused bits 9", 16, 16, 8, 2, {8, 9, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    const HwlResult written =
        writeHwlMemory(bytes, planes, c.width, c.height, c.depth, c.levels, tables, c.bits);
    EXPECT_EQ(written.ok(), c.accepted) << written.message;
    if (!written.ok()) {
      EXPECT_EQ(written.code, kHwlBadArgument);
      continue;
    }
    HwlHeader header;
    std::vector<uint8_t> pixels;
    const HwlResult read = decodeHwlMemory(bytes.data(), bytes.size(), "mem", header, pixels);
    EXPECT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(+header.valueBits[1], c.bits[1]);
  }

  // The picture-level encoder: sizes as the decoder, bits of unused channels free.
  const std::vector<uint8_t> px(8194 * 2, 0);
  HwlEncodeSettings settings;
  settings.levels = 0;
  std::vector<uint8_t> bytes;
  const HwlResult wide = encodeHwl({8194, 2, 1, px.data()}, settings, bytes);
  EXPECT_EQ(wide.code, kHwlBadArgument);
  EXPECT_NE(wide.message.find("8192"), std::string::npos) << wide.message;
  settings.valueBits[0] = 8;
  settings.valueBits[1] = settings.valueBits[2] = 0;
  const HwlResult greyBits = encodeHwl({16, 16, 1, px.data()}, settings, bytes);
  EXPECT_TRUE(greyBits.ok()) << greyBits.message;
}

// Runs `work` in a child process whose address space may grow by only `headroom` bytes more, and
// returns its exit status (253 for an exception that escaped).
template <class Work>
int withLittleMemory(size_t headroom, Work work) {
  const pid_t child = fork();
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages <= 0) _exit(250);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + headroom;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(251);
    try {
      _exit(work());
    } catch (...) {  // never back into the test framework's loop in the child
      _exit(253);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A legal 84-byte file announcing 8192x8192 colour needs more than a gigabyte to decode; without
// it the decoder reports, it does not abort. The same for the encoder's work buffers.
TEST(HwlEdges, MemoryThatCannotBeHadIsReported) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' allocators do not run under an address-space limit";
#else
  HwlHeader h{};
  std::memcpy(h.magic, "HWL", 3);
  h.width = h.height = 8192;
  h.depth = 24;
  h.levels = 0;
  h.valueBits[0] = h.valueBits[1] = h.valueBits[2] = 8;
  std::vector<uint8_t> file(kHwlHeaderSize + 3 * 2 * sizeof(double), 0);
  std::memcpy(file.data(), &h, kHwlHeaderSize);
  const size_t headroom = size_t(128) << 20;  // the output alone takes 256 MiB

  EXPECT_EQ(withLittleMemory(headroom, [&] {
              HwlHeader header;
              std::vector<uint8_t> pixels;
              const HwlResult r = decodeHwlMemory(file.data(), file.size(), "big.hwl", header, pixels);
              const bool named = r.message.find("big.hwl: not enough memory") != std::string::npos;
              return named && pixels.empty() ? r.code : 252;
            }),
            kHwlNoMemory);

  const std::vector<uint8_t> picture(size_t(8192) * 8192, 7);
  EXPECT_EQ(withLittleMemory(headroom, [&] {
              std::vector<uint8_t> out;
              const HwlResult r = encodeHwl({8192, 8192, 1, picture.data()}, HwlEncodeSettings{}, out);
              const bool says = r.message.find("not enough memory") != std::string::npos;
              return says && out.empty() ? r.code : 252;
            }),
            kHwlNoMemory);
#endif
}

// A FIFO in a data file's place would block the open for good (the alarm ends a run that hangs);
// a device never ends. Both are refused as files that cannot be opened.
TEST(HwlEdges, OnlyRegularFilesAreRead) {
  const fs::path folder = freshFolder("fifo");
  const std::string fifo = (folder / "pipe.hwl").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {fifo, std::string("/dev/zero"), folder.string()}) {
    SCOPED_TRACE(file);
    alarm(10);
    HwlHeader header;
    std::vector<uint8_t> pixels;
    const HwlResult decoded = decodeHwl(file, header, pixels);
    const HwlResult headerRead = readHwlHeader(file, header);
    alarm(0);
    EXPECT_EQ(decoded.code, kHwlCannotOpen);
    EXPECT_EQ(headerRead.code, kHwlCannotOpen);
    EXPECT_EQ(decoded.message.rfind(file + ": cannot open: ", 0), 0u) << decoded.message;
  }
  fs::remove_all(folder);
}

// Files are written beside their destination and renamed into place: a full disk (here: a file
// size limit) leaves the previous file as it was, or no file, and no temporary file.
TEST(HwlEdges, AFullDiskLeavesTheOldFileOrNone) {
  const std::vector<uint8_t> px = makeTestPicture(64, 64, 3, 3);
  const HwlPicture picture{64, 64, 3, px.data()};
  HwlEncodeSettings settings;
  settings.threshold = 0;  // several kilobytes
  const fs::path folder = freshFolder("full");
  const std::string fresh = (folder / "fresh.hwl").string(), old = (folder / "old.hwl").string();
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  writeBytes(old, before);
  for (const std::string& file : {fresh, old}) {
    SCOPED_TRACE(file);
    HwlResult r;
    {
      FileSizeLimit full(1024);
      r = encodeHwlFile(picture, settings, file);
    }
    EXPECT_EQ(r.code, kHwlWriteFailed);
    EXPECT_EQ(r.message.rfind(file + ": cannot write: ", 0), 0u) << r.message;
  }
  EXPECT_EQ(readBytes(old), before);
  EXPECT_EQ(folderContents(folder), std::vector<std::string>{"old.hwl"});
  // Without the limit the same call replaces the file.
  ASSERT_TRUE(encodeHwlFile(picture, settings, old).ok());
  EXPECT_GT(readBytes(old).size(), 1024u);
  EXPECT_EQ(folderContents(folder), std::vector<std::string>{"old.hwl"});
  fs::remove_all(folder);
}

}  // namespace
