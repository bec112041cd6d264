// The wave-grid scene on captured frames: cut-out pictures cover the moving grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../support/capture.h"

namespace {

struct Point {
  int x, y;
};

int channelDistance(const Frame& a, const Frame& b, Point p) {
  int most = 0;
  for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.at(p.x, p.y)[c] - b.at(p.x, p.y)[c]));
  return most;
}

// At 320x240: opaque spots of the standing quilsen1 and (upside down) mabre1 pictures, of the
// first timed picture (the body of the jade ghost lantern), and two spots where only the grids show.
constexpr Point kStanding[] = {{75, 180}, {160, 80}};
constexpr Point kTimed[] = {{147, 171}, {141, 195}, {144, 216}};
constexpr Point kGrid[] = {{300, 40}, {250, 60}};

// Drawn over the grids with SRC_ALPHA, ONE_MINUS_SRC_ALPHA, an opaque picture pixel is the picture
// alone, whatever the grids below it do. The timed pictures are ghosts of about 80 % opacity, so
// a little of the grids' motion shows through them. The first timed picture is at alpha >= 0.98
// in both frames (2198 and 2842 ms into its window) and absent before 10525.
TEST(WaveGrid, PicturesCoverTheMovingGrids) {
  const Frame a = captureFrame(12722, 320, 240, 1);
  const Frame b = captureFrame(13366, 320, 240, 1);
  const Frame before = captureFrame(10000, 320, 240, 1);
  for (Point p : kGrid) EXPECT_GT(channelDistance(a, b, p), 20) << p.x << "," << p.y;
  for (Point p : kStanding) {
    EXPECT_LE(channelDistance(a, b, p), 2) << p.x << "," << p.y;
    EXPECT_LE(channelDistance(a, before, p), 2) << p.x << "," << p.y;
  }
  for (Point p : kTimed) {
    // In the grids' jade: green first, red far below.
    EXPECT_GT(int{a.at(p.x, p.y)[1]}, int{a.at(p.x, p.y)[2]}) << p.x << "," << p.y;
    EXPECT_GT(int{a.at(p.x, p.y)[1]}, 2 * a.at(p.x, p.y)[0]) << p.x << "," << p.y;
    EXPECT_LE(channelDistance(a, b, p), 6) << p.x << "," << p.y;
    EXPECT_GT(channelDistance(a, before, p), 40) << p.x << "," << p.y;
  }
}

// 9375 is the grids' first frame (jade everywhere: green well above red, and above blue); 9374 is
// still the title on black.
TEST(WaveGrid, StartsAtItsBoundaryMillisecond) {
  const Frame title = captureFrame(9374, 160, 120, 1);
  const Frame grid = captureFrame(9375, 160, 120, 1);
  EXPECT_LT(title.brightness(), 50);
  EXPECT_GT(grid.mean(1, 0, 0, 160, 120), grid.mean(0, 0, 0, 160, 120) + 35);
  EXPECT_GT(grid.mean(1, 0, 0, 160, 120), grid.mean(2, 0, 0, 160, 120) + 10);
}

}  // namespace
