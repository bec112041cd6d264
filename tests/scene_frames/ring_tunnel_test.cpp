// The ring-tunnel scene on captured frames: the blinking picture and the hand-over at its end.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

// Share of the pixels of a rectangle whose blue exceeds their red. The tunnel is ember texture
// added onto black, so it never has more blue than red; the disk rings' blue sheet does.
double bluish(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.at(x, y)[2] > f.at(x, y)[0];
  return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
}

// Share of the pixels of a rectangle that show the warm ghost airship: blue at least a third of
// red and clearly lit. The tunnel's embers keep blue under a sixth of red, so the tunnel alone
// has none of these pixels however bright it glows.
double ghostly(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += f.at(x, y)[2] >= 12 && 3 * f.at(x, y)[2] >= f.at(x, y)[0];
  return static_cast<double>(n) / ((x1 - x0) * (y1 - y0));
}

// Mean red minus mean blue over the ghost's pixels of a rectangle: the ghost is in the tunnel's
// warm palette (ivory and amber), not the cool white of a porcelain figure.
double ghostWarmth(const Frame& f, int x0, int y0, int x1, int y1) {
  double red = 0, blue = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = f.at(x, y);
      if (p[2] < 12 || 3 * p[2] < p[0]) continue;
      red += p[0];
      blue += p[2];
      ++n;
    }
  return n == 0 ? 0 : (red - blue) / n;
}

// The fixed picture covers the upper left of the screen (x 4..76, y 6..78 at 160 x 120). At these
// milliseconds the camera is deep in the tunnel, so the moving picture stays in the middle and
// the strip x 4..36 shows only the tunnel and the fixed picture. Its alpha is sin(t/440): near 1
// at 67042 and 69806, near -1 (clamped to 0: nothing drawn) at 68424 and 71188.
TEST(RingTunnel, BlinkingPictureShowsOnlyWhileSinOfTOver440IsPositive) {
  const struct {
    int ms;
    bool visible;
  } cases[] = {{67042, true}, {68424, false}, {69806, true}, {71188, false}};
  for (const auto& c : cases) {
    const Frame f = captureFrame(c.ms, kWidth, kHeight, 5);
    const double share = ghostly(f, 4, 6, 36, 78);
    if (c.visible) {
      EXPECT_GT(share, 0.03) << c.ms;
      EXPECT_GT(ghostWarmth(f, 4, 6, 36, 78), 10) << c.ms;
    } else
      EXPECT_EQ(share, 0.0) << c.ms;
  }
}

// 80080 is the tunnel's last millisecond (red); 80081 is the disk rings' first (the blue sheet).
TEST(RingTunnel, BoundaryMillisecondBelongsToDiskRings) {
  const Frame last = captureFrame(80080, kWidth, kHeight, 2);
  const Frame next = captureFrame(80081, kWidth, kHeight, 2);
  EXPECT_LT(bluish(last, 0, 0, kWidth, kHeight), 0.1);
  EXPECT_GT(bluish(next, 0, 0, kWidth, kHeight), 0.5);
}

}  // namespace
