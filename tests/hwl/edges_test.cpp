// The codec at its edges: data files that are not regular files, and a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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
