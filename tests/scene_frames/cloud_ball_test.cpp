// The cloud-ball scene on captured frames: the camera that draws a frame was placed after the
// previous frame.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

bool samePixels(const Frame& a, const Frame& b) { return a.picture.pixels == b.picture.pixels; }

// Nothing else in the scene carries over between frames, so a frame depends on the frame before
// it only through the camera. From the scene start (26673): at 1 and 2 fps the frame before
// 30000 is 29673 in both cases; at 1 and 3 fps the frame before 30500 is 29673 and 30339.
TEST(CloudBall, CameraFollowsThePreviousFrame) {
  EXPECT_TRUE(samePixels(captureFrame(30000, 160, 120, 1), captureFrame(30000, 160, 120, 2)));
  EXPECT_FALSE(samePixels(captureFrame(30500, 160, 120, 1), captureFrame(30500, 160, 120, 3)));
}

// 26673 is the cubes' and the ball's first frame: the red and yellow shells of the soft ball over
// the cubes' net lift red above green; 26672 is still the jade wave grid, green above red and blue.
TEST(CloudBall, StartsAtItsBoundaryMillisecond) {
  const Frame grid = captureFrame(26672, 160, 120, 1);
  const Frame cubes = captureFrame(26673, 160, 120, 1);
  EXPECT_GT(grid.mean(1, 0, 0, 160, 120), grid.mean(2, 0, 0, 160, 120));
  EXPECT_GT(grid.mean(1, 0, 0, 160, 120), grid.mean(0, 0, 0, 160, 120) + 30);
  EXPECT_GT(cubes.mean(0, 0, 0, 160, 120), cubes.mean(1, 0, 0, 160, 120));
  EXPECT_GT(cubes.mean(0, 0, 0, 160, 120), grid.mean(0, 0, 0, 160, 120) + 15);
}

}  // namespace
