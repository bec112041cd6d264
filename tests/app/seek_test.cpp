// A sought frame against the same frame drawn the plain way: in a fresh process, every frame of
// the grid from the start of its scene drawn in full. The table runs in order in one process, so
// its seeks go forwards and backwards, into scenes already played and within one scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_script.h"
#include "show_seek.h"
#include "show_fixture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The frames `vireolux-capture --frame ms` draws: the grid from the scene's start up to the frame
// before `ms`, then `ms` itself.
std::vector<int32_t> plainFrames(int32_t ms, int num, int den) {
  int32_t origin = 0;
  for (const SceneEntry& scene : kSceneTable)
    if (scene.start <= ms) origin = scene.start;
  std::vector<int32_t> times;
  for (int64_t k = 0;; ++k) {
    const int32_t t = origin + static_cast<int32_t>(k * 1000 * den / num);
    if (t >= ms) break;
    times.push_back(t);
  }
  times.push_back(ms);
  return times;
}

// The reference side, run as a child process of this program.
int renderPlain(int32_t ms, int num, int den, const char* out) {
  ShowFixture show(kWidth, kHeight, DataFolder::Linked);
  const std::vector<uint8_t> picture = show.runFrames(plainFrames(ms, num, den));
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(picture.data()), static_cast<std::streamsize>(picture.size()));
  return file ? 0 : 1;
}

std::vector<uint8_t> plainFrameInFreshProcess(int32_t ms, int num, int den) {
  const std::string out = (std::filesystem::temp_directory_path() /
                           ("vireolux-plain-" + std::to_string(getpid()) + "-" + std::to_string(ms) + ".rgb"))
                              .string();
  const std::string a = std::to_string(ms), b = std::to_string(num), c = std::to_string(den);
  const pid_t child = fork();
  if (child == 0) {
    execl("/proc/self/exe", "test_show_seek", "--plain-frame", a.c_str(), b.c_str(), c.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the plain render failed");
  std::ifstream file(out, std::ios::binary);
  std::vector<uint8_t> picture((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  return picture;
}

// `stepped` is counted by hand: the grid's times from the scene's start that come before `ms`.
struct Target {
  int32_t ms;
  int fpsNumerator, fpsDenominator;
  int stepped;
  const char* what;
};

// In this order: one or two per scene, the long ones at their last millisecond, at rates that
// keep the plain renders short (the viewer's 60 fps in one long scene).
const Target kTargets[] = {
    {9374, 10, 1, 94, "title, last ms"},                   // 0, 100, ..., 9300
    {26672, 10, 1, 173, "wave grid, last ms"},             // 9375 + 0 .. 17200
    {14375, 10, 1, 50, "wave grid, on a grid time: that frame is the target's own"},  // 9375 + 0 .. 4900
    {58678, 10, 1, 214, "flare field, last ms"},           // 37364 + 0 .. 21300
    {30000, 30, 1, 100, "cloud ball: back into an earlier scene"},  // 26673 + 0 .. 3300
    {80080, 10, 1, 215, "ring tunnel, last ms"},           // 58679 + 0 .. 21400
    {85000, 24, 1, 119, "disk rings, a grid off the millisecond"},  // 80081 + 0 .. 4916
    {111960, 10, 1, 214, "red panel, last ms"},            // 90653 + 0 .. 21300
    {122634, 60, 1, 641, "light box, last ms, at the viewer's rate"},  // 111961 + 0 .. 10666
    {130000, 30000, 1001, 221, "wave sheets, at 29.97 fps"},  // 122635 + 0 .. 7340
    {165212, 10, 1, 213, "blue cube, last ms"},            // 143942 + 0 .. 21200
    {175900, 10, 1, 107, "finale, the show's last frame"},  // 165213 + 0 .. 10600
    {45000, 20, 1, 153, "flare field again: random draws and particles as from the start"},  // + 0 .. 7600
    {40000, 30, 1, 80, "flare field: back within the scene"},  // 37364 + 0 .. 2633
    {165213, 60, 1, 0, "finale's first ms, nothing stepped: particles as loading left them"},
};

}  // namespace

TEST(SeekTest, SoughtFramesEqualFramesDrawnFromAFreshStart) {
  ShowFixture show(kWidth, kHeight, DataFolder::Linked);
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.what);
    const SeekReport report = prepareShowAt(target.ms, target.fpsNumerator, target.fpsDenominator);
    const std::vector<uint8_t> sought = show.runFrames({target.ms});
    const std::vector<uint8_t> plain =
        plainFrameInFreshProcess(target.ms, target.fpsNumerator, target.fpsDenominator);
    ASSERT_EQ(sought.size(), plain.size());
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < sought.size(); ++i) {
      const int d = std::abs(sought[i] - plain[i]);
      if (d != 0) ++differing;
      largest = std::max(largest, d);
    }
    // Where the driver's vertex buffer wraps can move an edge pixel by one step (show_seek.cpp);
    // a state that is not rebuilt shows as far more than that.
    EXPECT_LE(largest, 1);
    EXPECT_LE(differing, sought.size() / 2000);
    EXPECT_EQ(report.frames, target.stepped);
    // The reference render steps the same frames, or it proves nothing.
    EXPECT_EQ(plainFrames(target.ms, target.fpsNumerator, target.fpsDenominator).size(), target.stepped + 1u);
    std::printf("%6d ms at %5.2f fps: %4d frames stepped in %.3f s; %zu bytes differ, by at most %d (%s)\n",
                target.ms, static_cast<double>(target.fpsNumerator) / target.fpsDenominator, report.frames,
                report.seconds, differing, largest, target.what);
  }
}

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--plain-frame")
    return renderPlain(std::stoi(argv[2]), std::stoi(argv[3]), std::stoi(argv[4]), argv[5]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
