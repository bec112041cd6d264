// The codec at its edges: data files that are not regular files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "coding.h"
#include "pictures.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test's temporary directory, to see what a failure leaves.
fs::path freshFolder(const std::string& tag) {
  std::string pattern = tempFile("hwl-" + tag + "-XXXXXX");
  return fs::path(mkdtemp(pattern.data()));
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

}  // namespace
