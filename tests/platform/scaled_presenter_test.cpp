#include "scaled_presenter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FitCase {
  int pictureWidth, pictureHeight, windowWidth, windowHeight;
  os::PictureRect expected;
};

TEST(FitPicture, LargestCentredRectangleOfThePicturesShape) {
  const FitCase cases[] = {
      // 4:3 on 16:9: bars left and right.
      {800, 600, 1280, 720, {160, 0, 960, 720, false}},
      {1280, 960, 1920, 1080, {240, 0, 1440, 1080, false}},
      // 4:3 on 5:4 and 16:10: bars above and below.
      {1280, 960, 1280, 1024, {0, 32, 1280, 960, true}},
      {800, 600, 1280, 1024, {0, 32, 1280, 960, false}},
      {1024, 768, 1680, 1050, {140, 0, 1400, 1050, false}},
      // Same size, and whole-number enlargements: no filtering.
      {800, 600, 800, 600, {0, 0, 800, 600, true}},
      {640, 480, 1280, 960, {0, 0, 1280, 960, true}},
      {640, 480, 1920, 1440, {0, 0, 1920, 1440, true}},
      {640, 480, 1280, 1000, {0, 20, 1280, 960, true}},
      {600, 400, 1200, 801, {0, 0, 1200, 800, true}},
      {640, 480, 1920, 1080, {240, 0, 1440, 1080, false}},
      {600, 400, 1201, 799, {1, 0, 1199, 799, false}},
      // A picture smaller in one direction only is shrunk, never cut.
      {1024, 768, 1280, 720, {160, 0, 960, 720, false}},
      // Odd leftovers: the extra pixel goes to the right or bottom bar; sizes round to nearest.
      {800, 600, 1281, 720, {160, 0, 960, 720, false}},
      {3, 2, 10, 10, {0, 1, 10, 7, false}},
      {1, 1, 3, 2, {0, 0, 2, 2, true}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pictureWidth << "x" << c.pictureHeight << " in " << c.windowWidth << "x"
                                    << c.windowHeight);
    const os::PictureRect r = os::fitPicture(c.pictureWidth, c.pictureHeight, c.windowWidth, c.windowHeight);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
    EXPECT_EQ(r.exactScale, c.expected.exactScale);
  }
}

TEST(FitPicture, StaysInsideTheWindowAndKeepsTheShapeWithinAPixel) {
  for (int pw = 1; pw <= 40; pw += 3)
    for (int ph = 1; ph <= 40; ph += 5)
      for (int ww = 1; ww <= 90; ww += 7)
        for (int wh = 1; wh <= 90; wh += 11) {
          const os::PictureRect r = os::fitPicture(pw, ph, ww, wh);
          ASSERT_GE(r.x, 0);
          ASSERT_GE(r.y, 0);
          ASSERT_LE(r.x + r.width, ww);
          ASSERT_LE(r.y + r.height, wh);
          ASSERT_TRUE(r.width == ww || r.height == wh) << "not the largest fit";
          // width / height against pw / ph, the rounded side off by at most half a pixel.
          const double exactWidth = static_cast<double>(r.height) * pw / ph;
          const double exactHeight = static_cast<double>(r.width) * ph / pw;
          ASSERT_TRUE(std::abs(r.width - exactWidth) <= 0.5 || std::abs(r.height - exactHeight) <= 0.5)
              << pw << "x" << ph << " in " << ww << "x" << wh << ": " << r.width << "x" << r.height;
          ASSERT_LE(ww - r.width - 2 * r.x, 1);
          ASSERT_LE(wh - r.height - 2 * r.y, 1);
        }
}

}  // namespace
