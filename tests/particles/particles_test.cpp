/*
 * Checks the particle pool, the random integers and the light beam with its two textures. Pool and
 * random tests run without GL; the beam tests get a context from their fixture and read the
 * uploaded textures back through it. All random draws come from one shared sequence, so a test
 * that compares two runs calls resetRandom before each. The reference pictures are built here from
 * that sequence, which makes the order and number of draws part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "os_fake.h"
#include "particles.h"
#include "random.h"
#include "../support/gl_context.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

TEST(ParticleSystem, HoldsUpToFiveThousandZeroedParticles) {
  auto pool = std::make_unique<ParticleSystem>(5000);
  EXPECT_EQ(pool->count, 5000);
  for (const Particle& p : pool->records) {
    ASSERT_EQ(p.position[0], 0);
    ASSERT_EQ(p.direction[2], 0);
    ASSERT_EQ(p.birthMs, 0);
  }

  // The report is read from error.txt in the working directory, so the temporary directory has to
  // be in place before the constructor fails. 5000 is the last count accepted, 5001 the first
  // refused.
  TempWorkingDir dir;
  fakeos::reset();
  EXPECT_EQ(exitStatusOf([] { auto tooMany = std::make_unique<ParticleSystem>(5001); }), 1);
  std::ifstream report("error.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("kglParticle\r\nToo many Particles initialized\r\n"), std::string::npos);
}

TEST(RandomInt, StaysInRangeAndRepeatsFromTheStart) {
  resetRandom();
  std::vector<int32_t> first;
  for (int i = 0; i < 1000; ++i) {
    const int32_t v = randomInt(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    first.push_back(v);
  }
  // A bound of zero or less gives 0. These calls sit between the recording and the reset, so the
  // replay below holds whether or not they take a draw.
  EXPECT_EQ(randomInt(0), 0);
  EXPECT_EQ(randomInt(-3), 0);
  resetRandom();
  for (int32_t v : first) ASSERT_EQ(randomInt(7), v);
}

class LightBeamTest : public ::testing::Test {
 protected:
  // Built before each test body and destroyed after it, so beams and textures local to a test live
  // entirely within the context.
  TestGlContext gl;
};

TEST_F(LightBeamTest, StepAndColour) {
  LightBeam beam(16, 4, 2, 31, 30, true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(beam.step[i], 0.0);
    EXPECT_EQ(beam.vector[i], 0.0);
  }
  for (double c : beam.colour) EXPECT_EQ(c, 0.0);

  beam.setVector(0.3, 0.6, 0.9);
  EXPECT_EQ(beam.step[0], 0.0);  // the step follows only on updateStep
  beam.updateStep();
  // The vector divided by the 30 layers: 0.3 / 30 = 0.01.
  EXPECT_NEAR(beam.step[0], 0.01, 1e-15);
  EXPECT_NEAR(beam.step[1], 0.02, 1e-15);
  EXPECT_NEAR(beam.step[2], 0.03, 1e-15);

  beam.setColour(0.6, 0.4, 0.16, 1.0);
  EXPECT_EQ(std::vector<double>(beam.colour, beam.colour + 4),
            (std::vector<double>{0.6, 0.4, 0.16, 1.0}));
  EXPECT_EQ(beam.vector[2], 0.9);  // the colour leaves the vector alone

  LightBeam flat(16, 4, 2, 31, 0, true);
  flat.setVector(1, 2, 3);
  flat.updateStep();  // no layers: no division by zero
  EXPECT_EQ(flat.step[0], 0.0);
}

TEST_F(LightBeamTest, BeamTextureIgnoresPixelsOutsideAndStreaksFade) {
  BeamTexture texture(64, 64, 4, false);
  // In a flat pixel array, x = 64 in row 0 would land on the first pixel of row 1 and x = -1 in
  // row 5 on the last of row 4, hence the scan of the whole buffer.
  texture.setPixel(64, 0, 1, 2, 3, 4);
  texture.setPixel(0, 64, 1, 2, 3, 4);
  texture.setPixel(-1, 5, 1, 2, 3, 4);
  for (int i = 0; i < 64 * 64 * 4; ++i) ASSERT_EQ(texture.pixels[i], 0);

  // Point j of the streak lies in row 64 - j, so a length of 60 covers rows 63 down to 4 and has
  // faded to 0 at the last.
  drawBeamStreak(texture, 64, 60, 5);
  const uint8_t* bottom = texture.pixels + 4 * (63 * 64 + 5);
  const uint8_t* top = texture.pixels + 4 * (4 * 64 + 5);
  EXPECT_EQ(bottom[0], 251);  // 255 - round(4.25)
  EXPECT_EQ(bottom[3], 251);
  EXPECT_EQ(top[0], 0);
  EXPECT_EQ(texture.pixels[4 * (3 * 64 + 5)], 0);  // above the streak: untouched
  drawBeamStreak(texture, 64, 0, 6);
  EXPECT_EQ(texture.pixels[4 * (63 * 64 + 6)], 0);
}

// The two beam textures drawn pixel by pixel from the shared random sequence, written out from
// the construction rules: specks of `radius` points from their corner, then short, medium and long
// streaks from the bottom row up, each drawing its length before its column.
struct BeamPictures {
  // A speck is opaque grey; a streak's alpha equals its grey, so it fades to transparent as well
  // as to black.
  std::vector<uint8_t> face, rays;  // RGBA, rows in texture order
};

BeamPictures expectedBeam(int size, int specks, int radius, int variation) {
  const std::vector<uint8_t> clear(size_t(size) * size * 4, 0);
  BeamPictures out{clear, clear};
  auto put = [size](std::vector<uint8_t>& picture, int x, int y, uint8_t grey, uint8_t alpha) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t* p = &picture[4 * (size_t(y) * size + x)];
    p[0] = p[1] = p[2] = grey;
    p[3] = alpha;
  };
  for (int n = 0; n < specks; ++n) {
    // The draws stand in separate statements because C++ leaves the order of evaluation of
    // function arguments open. Points that fall outside still take their draws: 3 + 2 * radius for
    // each speck.
    const int grey = 255 - randomInt(variation);
    const int cx = randomInt(size + 1);
    const int cy = randomInt(size + 1);
    for (int j = 1; j <= radius; ++j) {
      // Each offset is -1 or 0, so a speck spreads only towards lower rows and columns, or stays
      // put.
      const int dy = randomInt(2) - 1;
      const int dx = randomInt(2) - 1;
      put(out.face, cx - 1 + dx * j, cy - 1 + dy * j, uint8_t(grey), 255);
    }
  }
  int k = static_cast<int>(std::sqrt(double(specks)));
  // 1500 specks give k = 38 and no draw here; 4500 give 67, above 64, and only then is one extra
  // number drawn.
  if (k > size) k = size - randomInt(size / 20);
  auto streak = [&](int length) {
    const int x = randomInt(size);
    for (int j = 1; j <= length; ++j) {
      const int v = 255 - static_cast<int>(std::nearbyint(j * (255.0 / length)));
      put(out.rays, x, size - j, uint8_t(v), uint8_t(v));
    }
  };
  // With k = 38, size 256 and variation 31 this makes 114 streaks of 56 to 63 points, 57 of 112 to
  // 127 and 38 of 240 to 255. The long ones halve only the variation, not the whole length.
  for (int n = 0; n < 3 * k; ++n) streak((size - 1 - randomInt(variation)) / 4);
  for (int n = 0; n < static_cast<int>(1.5 * k); ++n) streak((size - 1 - randomInt(variation)) / 2);
  for (int n = 0; n < k; ++n) streak((size - 1) - randomInt(variation) / 2);
  return out;
}

TEST_F(LightBeamTest, TexturesHoldExactlyTheSpecksAndStreaksOfTheSequence) {
  struct Case {
    int size, specks, radius, variation;
    bool mipmappedFace;
  };
  const Case cases[] = {
      {256, 1500, 20, 31, true},  // the presentation's beam
      {64, 40, 70, 5, false},     // specks longer than the texture: points outside are dropped
      {64, 4500, 3, 9, true},     // more streaks than columns: k becomes 64 - random(3)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    resetRandom();
    LightBeam beam(c.size, c.specks, c.radius, c.variation, 30, c.mipmappedFace);
    // Taken before the reset, this number marks where the constructor left the sequence; the wide
    // range makes a chance match unlikely.
    const int32_t drawAfterBeam = randomInt(1 << 30);
    resetRandom();
    const BeamPictures expected = expectedBeam(c.size, c.specks, c.radius, c.variation);
    EXPECT_EQ(randomInt(1 << 30), drawAfterBeam);  // both took the same number of draws

    glBindTexture(GL_TEXTURE_2D, beam.faceTexture->textureName);
    EXPECT_TRUE(readTexture(GL_RGBA) == expected.face) << "face texture";
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, c.mipmappedFace ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);

    glBindTexture(GL_TEXTURE_2D, beam.rayTexture->textureName);
    EXPECT_TRUE(readTexture(GL_RGBA) == expected.rays) << "ray texture";
    GLint level1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // A level that does not exist reports width 0, so half the size shows that the mipmaps were
    // really built.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);  // mipmapped even with a plain face
    EXPECT_EQ(level1, c.size / 2);
  }
}

}  // namespace
