// The red-panel scene on captured frames: the untextured panel added under the cut-out picture.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// The panel's rectangle on screen at 160 x 120 (x -0.05..1.6, y -1.2..0.8 at depth 4.1), inset
// by two pixels; the picture's rectangle covers it and more.
constexpr int kPanelX0 = 80, kPanelY0 = 34, kPanelX1 = 135, kPanelY1 = 100;

bool fullRed(const Frame& f, int x, int y) { return f.at(x, y)[0] >= 250; }

double fullRedShare(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += fullRed(f, x, y);
  return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
}

// Where the picture is transparent the panel adds full red over the sheet, so those pixels are
// saturated red whatever the sheet does there; where the picture is opaque it covers the panel.
// The sheet changes between the two frames, the saturated pixels of the panel do not.
TEST(RedPanel, RedShowsExactlyWhereThePictureIsTransparent) {
  const Frame a = captureFrame(95000, kWidth, kHeight, 2);
  const Frame b = captureFrame(102345, kWidth, kHeight, 2);

  int panelPixels = 0, red = 0, agree = 0;
  for (int y = kPanelY0; y < kPanelY1; ++y)
    for (int x = kPanelX0; x < kPanelX1; ++x) {
      ++panelPixels;
      red += fullRed(a, x, y);
      agree += fullRed(a, x, y) == fullRed(b, x, y);
    }
  EXPECT_GT(red, panelPixels * 3 / 10);  // the panel shows through
  EXPECT_LT(red, panelPixels * 8 / 10);  // and the opaque picture hides it
  EXPECT_GT(agree, panelPixels * 97 / 100);
  // Beside the panel, under the same picture, the sheet alone rarely saturates red.
  EXPECT_LT(fullRedShare(a, 40, kPanelY0, 76, kPanelY1), 0.15);
}

// 90652 is the disk rings' last millisecond, 90653 the panel's first.
TEST(RedPanel, FirstMillisecondIs90653) {
  const Frame before = captureFrame(90652, kWidth, kHeight, 2);
  const Frame first = captureFrame(90653, kWidth, kHeight, 2);
  EXPECT_LT(fullRedShare(before, kPanelX0, kPanelY0, kPanelX1, kPanelY1), 0.2);
  EXPECT_GT(fullRedShare(first, kPanelX0, kPanelY0, kPanelX1, kPanelY1), 0.3);
}

}  // namespace
