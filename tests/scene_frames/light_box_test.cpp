// The light-box scene on captured frames: the warm box and its beams over the faint sheet.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The brown faces under their beams (colour 0.6, 0.4, 0.16, added) fill the middle of the screen
// with warm light: red over green over blue, blue well below red. The sheet around them is drawn
// at alpha 0.1, so the corners stay dark and bluish. The first frame draws the beams along the
// start-up vector, the later ones along the turning one.
TEST(LightBox, WarmBoxOverFaintSheet) {
  for (int ms : {111961, 114000, 120000}) {
    const Frame f = captureFrame(ms, kWidth, kHeight, 5);
    const double r = f.mean(0, 70, 50, 90, 70), g = f.mean(1, 70, 50, 90, 70),
                 b = f.mean(2, 70, 50, 90, 70);
    EXPECT_GT(r, 180) << ms;
    EXPECT_GT(r, g) << ms;
    EXPECT_GT(g, b) << ms;
    EXPECT_LT(b, 0.45 * r) << ms;
    EXPECT_LT(f.brightness(0, 0, 30, 20), 100) << ms;
    EXPECT_GE(f.mean(2, 0, 0, 30, 20), f.mean(0, 0, 0, 30, 20)) << ms;
  }
}

// 111960 still belongs to the red panel (its red at the middle right), 111961 to the box.
TEST(LightBox, FirstMillisecondIs111961) {
  const Frame before = captureFrame(111960, kWidth, kHeight, 2);
  const Frame first = captureFrame(111961, kWidth, kHeight, 2);
  EXPECT_GT(before.mean(0, 80, 34, 135, 100), 200);
  EXPECT_LT(first.mean(0, 115, 34, 135, 100), 150);
}

}  // namespace
