// The title scene on captured frames: the strips' cross-fade runs one frame behind the clock.
#include <gtest/gtest.h>

#include "../support/capture.h"

namespace {

// At 320x240: the bottom strip carries the picture's tagline into the lower left, where nothing
// else is drawn; the middle strip puts a second copy of the bead wave just below the picture's own.
constexpr int kTaglineBox[4] = {30, 160, 160, 200};
constexpr int kSecondWaveBox[4] = {210, 104, 240, 112};

double boxBrightness(const Frame& f, const int (&box)[4]) {
  return f.brightness(box[0], box[1], box[2], box[3]);
}

// Frame 0 draws with the zeros of the set-up: middle strip alpha 0, bottom strip alpha 1.
// At 1 fps the frame at 3000 ms draws with titleFade = sin(2) = 0.91 from the frame at 2000:
// middle strip nearly opaque, bottom strip alpha 0.09. Values taken from the frame's own clock
// (sin(3) = 0.14) would show the opposite.
TEST(Title, StripsCrossFadeWithTheValuesOfThePreviousFrame) {
  const Frame first = captureFrame(0, 320, 240, 1);
  EXPECT_GT(boxBrightness(first, kTaglineBox), 6);
  EXPECT_LT(boxBrightness(first, kSecondWaveBox), 20);

  const Frame lagged = captureFrame(3000, 320, 240, 1);
  EXPECT_LT(boxBrightness(lagged, kTaglineBox), 3);
  EXPECT_GT(boxBrightness(lagged, kSecondWaveBox), 60);
}

}  // namespace
