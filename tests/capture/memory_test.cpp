// Peak memory of vireolux-capture in each of its modes at 800x600. Frames drawn without a
// read-back (the warm-up from the start of a scene) must not pile up in the rasteriser's queue:
// in the disk-rings scene each queued frame holds about 6 MB, so the 47 to 49 warm-up frames
// below would take the run from under 200 MB to about 500 MB.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr long kLimitKilobytes = 300 * 1024;

struct Mode {
  const char* name;
  std::vector<std::string> arguments;
};

void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vireolux-memory-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const char* name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs the capture and returns its largest resident set in kB, as the kernel counted it.
long peakKilobytes(std::vector<std::string> arguments, int& status) {
  const char* capture = std::getenv("CAPTURE");
  const char* data = std::getenv("DATA_DIR");
  if (!capture || !data) ADD_FAILURE() << "CAPTURE and DATA_DIR must be set";
  if (!capture || !data) return -1;
  arguments.insert(arguments.begin(), {capture, "--data", data, "--size", "800x600", "--quiet"});
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);  // the benchmark's table
    execv(argv[0], argv.data());
    _exit(127);
  }
  struct rusage usage = {};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  return usage.ru_maxrss;
}

class CaptureMemory : public testing::TestWithParam<Mode> {};

TEST_P(CaptureMemory, StaysUnder300MegabytesAt800x600) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine would be counted";
#endif
  TempFolder out;
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& a : arguments)
    if (a.rfind("OUT/", 0) == 0) a = out / (a.c_str() + 4);
  int status = 0;
  const long peak = peakKilobytes(arguments, status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the capture failed, status " << status;
  EXPECT_LT(peak, kLimitKilobytes) << "peak " << peak / 1024 << " MB";
}

// At 10 frames a second from the disk-rings scene's start at 80081 ms; the last at 60 from the
// flare field's start at 37364 ms.
INSTANTIATE_TEST_SUITE_P(
    Modes, CaptureMemory,
    testing::Values(Mode{"Frame", {"--fps", "10", "--frame", "85000", "--out", "OUT/frame.png"}},
                    Mode{"Folder", {"--fps", "10", "--from", "84800", "--to", "85000", "--out", "OUT/frames/"}},
                    Mode{"Video", {"--fps", "10", "--from", "84800", "--to", "85000", "--out", "OUT/clip.mp4"}},
                    Mode{"Benchmark", {"--benchmark", "--seconds", "0.2"}},
                    // Loading threads beyond what the machine has: each used to keep the memory it
                    // had freed, and every picture decoded ahead, to the end of the run (335 MB).
                    Mode{"FrameEightWorkers", {"--workers", "8", "--frame", "58678", "--out", "OUT/frame.png"}}),
    [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
