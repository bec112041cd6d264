// Reading only regular files, and writing outputs through short temporary names beside them.
#include "files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../support/file_size_limit.h"
#include "../support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Returns the names in sorted order, since a directory is listed in no fixed order. Hidden entries
// are included, so a temporary file left behind makes the comparisons below fail.
std::vector<std::string> contents(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return {names.begin(), names.end()};
}

// A file that cannot be opened reads as an empty string, which differs from the contents expected
// below.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 255 bytes is the longest name most Linux file systems take; a temporary name made by appending
// to it would be refused with "File name too long".
TEST(ReplacingFile, WritesANameAsLongAsTheFileSystemAllows) {
  TempWorkingDir dir;
  fs::create_directory("sub");
  // The limit applies to one path component, so both names reach 255 bytes in their last part: 251
  // letters plus the 4 of .png, with sub/ not counted.
  for (const std::string& name : {std::string(255, 'n'), "sub/" + std::string(251, 'm') + ".png"}) {
    SCOPED_TRACE(name.size());
    std::string error;
    ASSERT_TRUE(replaceFile(name, "new", 3, error)) << error;
    EXPECT_EQ(readAll(name), "new");
    ASSERT_TRUE(replaceFile(name, "newer", 5, error)) << error;  // over an existing file too
    EXPECT_EQ(readAll(name), "newer");
  }
  EXPECT_EQ(contents("."), (std::vector<std::string>{std::string(255, 'n'), "sub"}));
  EXPECT_EQ(contents("sub"), std::vector<std::string>{std::string(251, 'm') + ".png"});
}

TEST(ReplacingFile, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempWorkingDir dir;
  const std::string name(255, 'o');
  std::string error;
  ASSERT_TRUE(replaceFile(name, "old", 3, error)) << error;
  const std::string big(64 * 1024, 'x');
  {
    // 65536 bytes do not fit under a limit of 4096, so the write fails while the old file already
    // exists under the same name.
    FileSizeLimit full(4096);
    EXPECT_FALSE(replaceFile(name, big.data(), big.size(), error));
  }
  // Only the start is compared, because the system's own reason follows it.
  EXPECT_EQ(error.rfind(name + ": cannot write: ", 0), 0u) << error;
  EXPECT_EQ(readAll(name), "old");
  EXPECT_EQ(contents("."), std::vector<std::string>{name});
}

// The temporary name is short, hidden and in the destination's folder (for "DIR/": the folder
// above DIR, where DIR itself will be renamed into place), whatever the destination is called.
TEST(TempBeside, MakesAShortHiddenFileOrFolderInTheDestinationsFolder) {
  TempWorkingDir dir;
  fs::create_directories("a/b");
  const struct {
    std::string destination;
    bool folder;
    std::string where;
  } cases[] = {
      {"out.mp4", false, ""},
      {"a/" + std::string(255, 'v') + ".mp4", false, "a/"},
      {"a/b/", true, "a/"},
      {"a/b//", true, "a/"},
      {"frames/", true, ""},
      {(dir.path() / "a/frames/").string(), true, (dir.path() / "a/").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    std::string temp, error;
    const int fd = createTempBeside(c.destination, c.folder, temp, error);
    ASSERT_GE(fd, 0) << error;
    // A file's descriptor is the caller's to close. For a folder the result only signals success,
    // and nothing is closed.
    if (!c.folder) close(fd);
    ASSERT_EQ(temp.rfind(c.where, 0), 0u) << temp;
    const std::string name = temp.substr(c.where.size());
    // The length is 4 for .vx- and 6 more characters, even when the destination's own name has
    // 259.
    EXPECT_EQ(name.size(), 10u) << name;
    EXPECT_EQ(name.rfind(".vx-", 0), 0u) << name;
    // Without a slash in the rest, the entry lies directly in the expected folder and not deeper.
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    EXPECT_EQ(S_ISDIR(st.st_mode), c.folder);
    if (!c.folder) {
      EXPECT_EQ(st.st_size, 0);
    }
  }
}

TEST(TempBeside, NeverHandsOutANameTwiceAndSaysWhenTheFolderIsMissing) {
  TempWorkingDir dir;
  std::set<std::string> seen;
  for (int k = 0; k < 500; ++k) {
    std::string temp, error;
    // Files and folders alternate and stay on disk, so both kinds share one set of names to avoid.
    const int fd = createTempBeside("x.png", k % 2 == 1, temp, error);
    ASSERT_GE(fd, 0) << error;
    // Closed at once, or 250 descriptors would pile up.
    if (k % 2 == 0) close(fd);
    EXPECT_TRUE(seen.insert(temp).second) << temp;
  }
  std::string temp, error;
  EXPECT_EQ(createTempBeside("missing/x.png", false, temp, error), -1);
  // The message names the destination that was asked for, not the temporary name.
  EXPECT_EQ(error, "missing/x.png: cannot create: No such file or directory");
}

TEST(OpenRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempWorkingDir dir;
  ASSERT_EQ(mkfifo("fifo", 0600), 0);  // no writer: a plain open would wait for one forever
  fs::create_directory("folder");
  std::ofstream("file") << "x";
  const struct {
    const char* path;
    const char* why;
  } cases[] = {{"fifo", "not a regular file"},
               {"folder", "is a directory"},
               {"missing", "No such file or directory"},
               {"/dev/null", "not a regular file"}};
  // Each refusal gives a null pointer and a bare reason without the path, which the caller has to
  // add if it wants it.
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(openRegularFile(c.path, why), nullptr) << c.path;
    EXPECT_EQ(why, c.why) << c.path;
  }
  std::string why;
  std::FILE* file = openRegularFile("file", why);
  ASSERT_NE(file, nullptr) << why;
  EXPECT_EQ(std::fgetc(file), 'x');
  std::fclose(file);
}

}  // namespace
