// The wave-sheets scene on captured frames: the stack of twenty half-transparent sheets in front
// glows where they overlap; the plane behind is one half-transparent layer of sinetunnel.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The stack always covers the middle of the view: twenty additive layers of alpha 0.5 of the ember
// texture glow red there, green and blue well below it (a third and a tenth of the red in the
// texture), and its thin threads leave headroom: the middle burns ember, not flat saturated red.
// Its first millisecond belongs to this scene, not to the light box before it.
TEST(WaveSheets, StackGlowsEmberWithHeadroomFromTheFirstFrame) {
  const Frame f = captureFrame(122635, kWidth, kHeight, 2);
  const double red = f.mean(0, 70, 50, 90, 70), green = f.mean(1, 70, 50, 90, 70);
  const double blue = f.mean(2, 70, 50, 90, 70);
  EXPECT_GT(red, 150);
  EXPECT_LT(red, 240);
  EXPECT_GT(green, 0.25 * red);
  EXPECT_LT(green, 0.55 * red);
  EXPECT_LT(blue, green);
}

// At 124635 the stack leaves the left edge to the plane: visible, not saturated, and in the
// colours of the sinetunnel texture (blue lines, a warm ivory rim) rather than the ember of the
// sheets, whose blue is a tenth of its red.
TEST(WaveSheets, PlaneIsOneTranslucentLayerOfSinetunnel) {
  const Frame f = captureFrame(124635, kWidth, kHeight, 2);
  const double red = f.mean(0, 0, 40, 20, 80), blue = f.mean(2, 0, 40, 20, 80);
  EXPECT_GT(f.brightness(0, 40, 20, 80), 5);
  EXPECT_LT(f.brightness(0, 40, 20, 80), 128);
  EXPECT_GT(blue, red);
}

}  // namespace
