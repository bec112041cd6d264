// The flare-field scene on captured frames: flares recede one unit a second and are reborn at the
// front once deeper than 8.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

// Where a point in eye space lands on a kWidth x kHeight frame (45 degree field of view, 4:3).
void project(double x, double y, double z, int& px, int& py) {
  const double h = std::tan(22.5 * M_PI / 180) * -z;
  px = static_cast<int>(std::lround((1 + x / (h * 4 / 3)) / 2 * kWidth));
  py = static_cast<int>(std::lround((1 - y / h) / 2 * kHeight));
}

// At 1 fps the scene's frames fall on 37364 + k * 1000 ms. The set-up spreads the births over the
// 8 s before 37364; the flares born up to 1 s before it first pass depth -8 at 45364 and are reborn
// there, so at 53364 they are exactly 8 s old and stand at depth -8 (not yet reborn), where the
// spiral radius 2 sin(-184 deg) is only 0.14. The frame after it shows these fifty flares as one
// white blot at the swarm's origin, 8 units deeper. Without the rebirth every flare would lie
// between depths 16 and 24 by then.
TEST(FlareField, FlaresRebornTogetherRecedeTogether) {
  const Frame f = captureFrame(54000, kWidth, kHeight, 1);
  const double t = 53364;  // the after-swap that placed the flares and the swarm
  int px = 0, py = 0;
  project(std::sin(t / 1000) - 1.5, std::cos(t / 1500), std::sin(t / 1000) - 4 - 8, px, py);
  for (int y = py - 1; y <= py + 1; ++y)
    for (int x = px - 1; x <= px + 1; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_GE(int{f.at(x, y)[c]}, 240) << x << "," << y;
}

// 37364 is the flare field's first frame, with the golden sphere of its standing picture at
// (107, 62) of a 160x120 frame; at 37363 the cloud ball's blue cubes are there.
TEST(FlareField, StartsAtItsBoundaryMillisecond) {
  const Frame cubes = captureFrame(37363, 160, 120, 1);
  const Frame flares = captureFrame(37364, 160, 120, 1);
  EXPECT_LT(cubes.at(107, 62)[0], cubes.at(107, 62)[2]);
  EXPECT_GT(flares.at(107, 62)[0], flares.at(107, 62)[2]);
}

}  // namespace
