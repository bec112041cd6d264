// The hwl tool end to end: exit statuses and messages of its failures, and a picture through
// encode, info and decode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hwl.h"
#include "pictures.h"

namespace {

struct ToolRun {
  int status;
  std::string err;
};

// Per process, so that tests run in parallel do not share them.
std::string outFile() { return tempFile("hwl_stdout_" + std::to_string(getpid()) + ".txt"); }

// `shell` runs first in the same shell, e.g. to limit what the tool may write.
ToolRun hwl(const std::string& args, const std::string& shell = "") {
  const std::string errFile = tempFile("hwl_stderr_" + std::to_string(getpid()) + ".txt");
  const std::string command =
      shell + std::string(HWL_TOOL) + " " + args + " >" + outFile() + " 2>" + errFile;
  const int raw = std::system(command.c_str());
  std::ifstream in(errFile);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

void writePpm(const std::string& file, int width, int height) {
  const std::vector<uint8_t> px = makeTestPicture(width, height, 3, 5);
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  out.write(reinterpret_cast<const char*>(px.data()), px.size());
}

TEST(HwlTool, FailuresGiveTheirStatusAndNameTheFile) {
  const std::string ppm = tempFile("tool_odd.ppm"), hwlFile = tempFile("tool_cut.hwl");
  writePpm(ppm, 48, 40);
  ASSERT_EQ(hwl("encode " + ppm + " " + hwlFile + " --levels 2").status, 0);
  std::string bytes;
  {
    std::ifstream in(hwlFile, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(hwlFile, std::ios::binary).write(bytes.data(), bytes.size() - 1);

  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"", 64, "usage"},
      {"decode only-one-file.hwl", 64, "usage"},
      {"encode " + ppm + " x.hwl --bits 9", 64, "--bits"},
      {"decode " + tempFile("missing.hwl") + " x.png", 2, "missing.hwl: cannot open"},
      {"decode " + hwlFile + " " + tempFile("x.png"), 100, "tool_cut.hwl: file ends"},
      {"info " + hwlFile, 100, "tool_cut.hwl"},
      {"encode " + ppm + " " + tempFile("x.hwl") + " --levels 3", 122,
       "tool_odd.ppm: picture size 48x40 is not a multiple of 2^(levels+1) = 16"},
  };
  for (const Case& c : cases) {
    const ToolRun r = hwl(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
}

std::string readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// RGB bytes of a binary PPM with a plain "P6\nW H\n255\n" header.
std::vector<uint8_t> readPpm(const std::string& file, int width, int height) {
  const std::string bytes = readFile(file);
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  EXPECT_EQ(bytes.compare(0, head.size(), head), 0) << file;
  EXPECT_EQ(bytes.size(), head.size() + size_t(width) * height * 3) << file;
  return std::vector<uint8_t>(bytes.begin() + std::min(head.size(), bytes.size()), bytes.end());
}

// RGB bytes of a PNG, read with libpng itself rather than the tools' picture library.
std::vector<uint8_t> readPng(const std::string& file, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) {
    ADD_FAILURE() << file << ": " << image.message;
    return {};
  }
  EXPECT_EQ(int(image.width), width);
  EXPECT_EQ(int(image.height), height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
  return pixels;
}

// The codec's own decoder on the file, as RGB.
std::vector<uint8_t> decodeToRgb(const std::string& file) {
  HwlHeader header;
  std::vector<uint8_t> bgra;
  EXPECT_TRUE(decodeHwl(file, header, bgra).ok());
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < bgra.size(); i += 4)
    rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
  return rgb;
}

// The decoded picture is judged against the original one, with the PSNR, mean squared error and
// largest difference computed here; info must report the same figures, and the PPM and PNG outputs
// must hold the same pixels, the codec's own decode of the file. The original is made of linear
// ramps (red across, green down, blue along the diagonal), which the codec's smoothing rebuilds
// almost exactly, so any flip, turn or swap of channels shows as large differences.
TEST(HwlTool, EncodeInfoDecode) {
  const std::string ppm = tempFile("tool_in.ppm"), hwlFile = tempFile("tool.hwl");
  const std::string out = tempFile("tool_out.ppm"), png = tempFile("tool_out.png");
  std::vector<uint8_t> original;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      original.insert(original.end(), {uint8_t(40 + 2 * x), uint8_t(20 + 3 * y), uint8_t(100 + x + y)});
  {
    std::ofstream file(ppm, std::ios::binary);
    file << "P6\n64 32\n255\n";
    file.write(reinterpret_cast<const char*>(original.data()), original.size());
  }
  ASSERT_EQ(hwl("encode " + ppm + " " + hwlFile + " --bits 8,6,6 --threshold 0.5").status, 0);
  ASSERT_EQ(hwl("decode " + hwlFile + " " + out).status, 0);
  ASSERT_EQ(hwl("decode " + hwlFile + " " + png).status, 0);

  const std::vector<uint8_t> fromPpm = readPpm(out, 64, 32), fromPng = readPng(png, 64, 32);
  EXPECT_TRUE(fromPpm == fromPng);
  EXPECT_TRUE(fromPpm == decodeToRgb(hwlFile));

  ASSERT_EQ(fromPpm.size(), original.size());
  double sum = 0;
  int largest = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const int d = int(fromPpm[i]) - int(original[i]);
    sum += double(d) * d;
    largest = std::max(largest, std::abs(d));
  }
  const double mse = sum / original.size(), psnr = 10 * std::log10(255.0 * 255.0 / mse);
  EXPECT_GT(mse, 0);  // the threshold drops some detail
  EXPECT_LE(largest, 2) << "the decoded picture is not the original";

  ASSERT_EQ(hwl("info " + hwlFile + " --compare " + ppm).status, 0);
  const std::string info = readFile(outFile());
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "PSNR %.2f dB, mean squared error %.3f, largest difference %d", psnr, mse, largest);
  for (const std::string& line :
       {std::string("size        64x32\n"), std::string("depth       24 (colour)\n"),
        std::string("channel Y    valueBits 8,"), std::string("channel U    valueBits 6,"),
        std::string("channel V    valueBits 6,"), std::string(figures)}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << " not in\n" << info;
  }
}

std::string fileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePgm(const std::string& file, int width, int height, uint8_t value) {
  std::ofstream out(file, std::ios::binary);
  out << "P5\n" << width << " " << height << "\n255\n";
  out << std::string(static_cast<size_t>(width) * height, static_cast<char>(value));
}

// An all-black picture codes to channels without values; it must come back from the file.
TEST(HwlTool, BlackPictureRoundTrip) {
  const std::string pgm = tempFile("black.pgm"), hwlFile = tempFile("black.hwl");
  const std::string back = tempFile("black_back.pgm");
  writePgm(pgm, 2, 2, 0);
  ASSERT_EQ(hwl("encode " + pgm + " " + hwlFile).status, 0);
  const ToolRun decoded = hwl("decode " + hwlFile + " " + back);
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(fileText(back), fileText(pgm));
  EXPECT_EQ(hwl("info " + hwlFile).status, 0);
}

// One condition, one status: a size the format cannot hold is 122 whichever check meets it, an
// output name of the wrong type a usage error found before the input is even opened.
TEST(HwlTool, EachConditionHasOneStatus) {
  const std::string odd = tempFile("odd.pgm"), wide = tempFile("wide.pgm");
  const std::string huge = tempFile("huge.pgm"), colour = tempFile("colour.hwl");
  writePgm(odd, 47, 40, 9);
  writePgm(wide, 8194, 2, 9);
  writePgm(huge, 20000, 2, 9);
  writePpm(tempFile("colour.ppm"), 32, 32);
  ASSERT_EQ(hwl("encode " + tempFile("colour.ppm") + " " + colour).status, 0);
  const std::string folderOut = tempFile("folder.hwl");
  std::filesystem::create_directories(folderOut);
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"encode " + odd + " " + tempFile("x.hwl"), 122, "must both be even"},
      {"encode " + odd + " " + tempFile("x.hwl") + " --levels 0", 122, "must both be even"},
      {"encode " + wide + " " + tempFile("x.hwl"), 122, "8192"},
      {"encode " + huge + " " + tempFile("x.hwl"), 122, "20000x2"},
      {"decode " + tempFile("missing.hwl") + " " + tempFile("x.txt"), 64, "unknown output type"},
      {"decode " + colour + " " + tempFile("x.pgm"), 64, "cannot be written as PGM"},
      // A .hwl output that cannot be written, whether its folder is missing or a folder stands
      // where the file would go.
      {"encode " + tempFile("colour.ppm") + " " + tempFile("no-such-folder/x.hwl"), 101,
       "no-such-folder/x.hwl: cannot create: No such file or directory"},
      {"encode " + tempFile("colour.ppm") + " " + folderOut, 101, "folder.hwl: cannot move into place: Is a directory"},
  };
  for (const Case& c : cases) {
    const ToolRun r = hwl(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
}

// Inputs that are not regular files are refused at once: a FIFO with no writer would block the
// read for good (timeout ends a run that hangs), a device would be read without end.
TEST(HwlTool, SpecialFilesAreRefused) {
  const std::string folder = tempFile("hwl-special-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string fifo = folder + "/fifo", hwlFile = folder + "/a.hwl";
  ASSERT_EQ(mkfifo((fifo + ".png").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((fifo + ".pgm").c_str(), 0600), 0);
  writePpm(folder + "/a.ppm", 32, 32);
  ASSERT_EQ(hwl("encode " + folder + "/a.ppm " + hwlFile).status, 0);
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"encode " + fifo + ".png " + folder + "/out.hwl", "fifo.png: cannot open: not a regular file"},
      {"encode " + fifo + ".pgm " + folder + "/out.hwl", "fifo.pgm: cannot open: not a regular file"},
      {"encode /dev/zero " + folder + "/out.hwl", "/dev/zero: cannot open: not a regular file"},
      {"encode " + folder + " " + folder + "/out.hwl", "cannot open: is a directory"},
      {"info " + hwlFile + " --compare " + fifo + ".png", "fifo.png: cannot open: not a regular file"},
  };
  for (const Case& c : cases) {
    const ToolRun r = hwl(c.args, "timeout 20 ");
    EXPECT_EQ(r.status, 3) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.hwl"));
  std::filesystem::remove_all(folder);
}

// A header the decoder refuses is refused before info shows any of it: a texture script read as
// .hwl would otherwise be shown as a 512x0 picture of 27 levels.
TEST(HwlTool, InfoRefusesABadHeaderBeforeShowingIt) {
  const std::string folder = tempFile("hwl-info-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // The start of a texture script: layer 0's count (10), then its command ids.
  std::string script(22020, '\0');
  const uint8_t start[] = {10, 0, 0, 0, 2, 0, 0, 0, 0x1b, 0, 0, 0, 7};
  std::memcpy(&script[0], start, sizeof start);
  std::ofstream(folder + "/script.tex", std::ios::binary) << script;
  writePpm(folder + "/a.ppm", 32, 32);
  ASSERT_EQ(hwl("encode " + folder + "/a.ppm " + folder + "/a.hwl").status, 0);
  std::string levels = fileText(folder + "/a.hwl");
  levels[8] = 17;  // more levels than the format holds
  std::ofstream(folder + "/levels.hwl", std::ios::binary) << levels;
  struct Case {
    std::string file;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"script.tex", 121, "script.tex: depth 0 is neither 8 (grey) nor 24 (colour); the file does not begin with HWL"},
      {"levels.hwl", 120, "levels.hwl: levels 17 exceeds the maximum of 16"},
  };
  for (const Case& c : cases) {
    const ToolRun r = hwl("info " + folder + "/" + c.file);
    EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.file << "\n" << r.err;
    EXPECT_EQ(fileText(outFile()), "") << c.file;
  }
  std::filesystem::remove_all(folder);
}

// Counts near 2^32 are shown as they are, with their byte sizes in 64 bits.
TEST(HwlTool, InfoShowsHugeCountsWithoutWrapping) {
  const std::string ppm = tempFile("counts.ppm"), hwlFile = tempFile("counts.hwl");
  writePpm(ppm, 32, 32);
  ASSERT_EQ(hwl("encode " + ppm + " " + hwlFile).status, 0);
  std::string bytes = fileText(hwlFile);
  const uint32_t all = 0xFFFFFFFFu;
  std::memcpy(&bytes[13], &all, 4);  // symbolCount[1]
  std::ofstream(hwlFile, std::ios::binary) << bytes;
  EXPECT_EQ(hwl("info " + hwlFile).status, 100);  // the file cannot hold that many
  const std::string info = fileText(outFile());
  EXPECT_NE(info.find("4294967295 symbols (1073741824 bytes)"), std::string::npos) << info;
}

// Outputs go to a temporary file renamed into place: a full disk (a file size limit of 4 KiB for
// the tool) leaves the old file or none, and no temporary file.
TEST(HwlTool, AFullDiskLeavesNoPartialOutput) {
  std::string pattern = tempFile("hwl-tool-full-XXXXXX");
  const std::string folder = mkdtemp(pattern.data());
  const std::string ppm = tempFile("full_in.ppm"), hwlFile = tempFile("full.hwl");
  writePpm(ppm, 128, 128);
  ASSERT_EQ(hwl("encode " + ppm + " " + hwlFile + " --threshold 0").status, 0);
  const std::string oldHwl = folder + "/old.hwl";
  std::ofstream(oldHwl) << "old";
  const std::string full = "ulimit -f 8; trap '' XFSZ; ";
  struct Case {
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"encode " + ppm + " " + folder + "/new.hwl --threshold 0", 101},
      {"encode " + ppm + " " + oldHwl + " --threshold 0", 101},
      {"decode " + hwlFile + " " + folder + "/new.ppm", 3},
      {"decode " + hwlFile + " " + folder + "/new.png", 3},
  };
  for (const Case& c : cases) {
    const ToolRun r = hwl(c.args, full);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << c.args << "\n" << r.err;
  }
  EXPECT_EQ(fileText(oldHwl), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"old.hwl"});
  std::filesystem::remove_all(folder);
}

}  // namespace
