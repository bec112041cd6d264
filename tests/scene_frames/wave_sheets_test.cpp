// The wave-sheets scene on captured frames: the stack of twenty half-transparent sheets in front
// saturates where they overlap; the plane behind is one half-transparent layer of sinetunnel.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The stack always covers the middle of the view; twenty additive layers of alpha 0.5 of the
// ember texture saturate its red, while green and blue (a third and a tenth of the red in the
// texture) stay well below: the middle burns red instead of white. Its first millisecond belongs
// to this scene, not to the light box before it.
TEST(WaveSheets, StackSaturatesTheMiddleFromTheFirstFrame) {
  const Frame f = captureFrame(122635, kWidth, kHeight, 2);
  const double red = f.mean(0, 70, 50, 90, 70), green = f.mean(1, 70, 50, 90, 70);
  const double blue = f.mean(2, 70, 50, 90, 70);
  EXPECT_GE(red, 250);
  EXPECT_GT(green, 60);
  EXPECT_LT(green, 200);
  EXPECT_LT(blue, green);
}

// At 124635 the stack leaves the left edge to the plane: visible, not saturated, and in the
// colours of the blue sinetunnel texture rather than the red wobble of the sheets.
TEST(WaveSheets, PlaneIsOneTranslucentLayerOfSinetunnel) {
  const Frame f = captureFrame(124635, kWidth, kHeight, 2);
  const double red = f.mean(0, 0, 40, 20, 80), blue = f.mean(2, 0, 40, 20, 80);
  EXPECT_GT(f.brightness(0, 40, 20, 80), 5);
  EXPECT_LT(f.brightness(0, 40, 20, 80), 128);
  EXPECT_GT(blue, 2 * red);
}

}  // namespace
