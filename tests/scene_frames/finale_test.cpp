// The finale on captured frames: every element fades out at its own rate from 170000 ms.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/capture.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

uint8_t brightest(const Frame& f) {
  return *std::max_element(f.picture.pixels.begin(), f.picture.pixels.end());
}

// By 173700 the flares (gone at 170750), the burst (173000) and the texts (173600) have faded
// and only the sheet is left, very faint; it reaches alpha 0 at 174450, and the picture is black.
TEST(Finale, OnlyTheSheetIsLeftAt173700AndAllIsBlackFrom174450) {
  const Frame sheetOnly = captureFrame(173700, kWidth, kHeight, 2);
  EXPECT_GT(sheetOnly.brightness(), 0.1);
  EXPECT_LT(brightest(sheetOnly), 48);

  const Frame black = captureFrame(174450, kWidth, kHeight, 2);
  EXPECT_EQ(brightest(black), 0);
}

}  // namespace
