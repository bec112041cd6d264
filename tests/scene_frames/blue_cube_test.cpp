// The blue-cube scene on captured frames: the flash windows of the plane, to the millisecond.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

double meanDifference(const Frame& a, const Frame& b) {
  double sum = 0;
  const std::vector<uint8_t>& pa = a.picture.pixels;
  const std::vector<uint8_t>& pb = b.picture.pixels;
  for (size_t k = 0; k < pa.size(); ++k) sum += std::abs(pa[k] - pb[k]);
  return sum / static_cast<double>(pa.size());
}

// One millisecond moves the plane and the cubes by a hair, so two frames 1 ms apart look alike
// unless the flash switches between them: on at 143956, last on at 144446. Outside a flash every
// base tile shows the same frozen window, inside it every tile shows its own part of the texture
// and a raised copy on top. (The warm-up at 30 frames a second passes through the flash, so the
// frames after it draw with the coordinates the flash left.)
TEST(BlueCube, FlashStartsAt143956AndEndsAfter144446) {
  const Frame before = captureFrame(143955, kWidth, kHeight, 30);
  const Frame first = captureFrame(143956, kWidth, kHeight, 30);
  const Frame last = captureFrame(144446, kWidth, kHeight, 30);
  const Frame after = captureFrame(144447, kWidth, kHeight, 30);
  const Frame later = captureFrame(144448, kWidth, kHeight, 30);

  const double still = meanDifference(after, later);
  EXPECT_GT(meanDifference(before, first), 10 * still + 5);
  EXPECT_GT(meanDifference(last, after), 10 * still + 5);
  EXPECT_GT(first.brightness(), before.brightness());
  EXPECT_GT(last.brightness(), after.brightness());
}

}  // namespace
