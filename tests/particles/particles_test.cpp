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
  EXPECT_EQ(randomInt(0), 0);
  EXPECT_EQ(randomInt(-3), 0);
  resetRandom();
  for (int32_t v : first) ASSERT_EQ(randomInt(7), v);
}

class LightBeamTest : public ::testing::Test {
 protected:
  TestGlContext gl;
};

TEST_F(LightBeamTest, StepAndColour) {
  LightBeam beam(16, 4, 2, 31, 30, true);
  beam.setVector(0.3, 0.6, 0.9);
  beam.updateStep();
  EXPECT_NEAR(beam.step[0], 0.01, 1e-15);
  EXPECT_NEAR(beam.step[1], 0.02, 1e-15);
  EXPECT_NEAR(beam.step[2], 0.03, 1e-15);

  LightBeam flat(16, 4, 2, 31, 0, true);
  flat.setVector(1, 2, 3);
  flat.updateStep();  // no layers: no division by zero
  EXPECT_EQ(flat.step[0], 0.0);
}

TEST_F(LightBeamTest, BeamTextureIgnoresPixelsOutsideAndStreaksFade) {
  BeamTexture texture(64, 64, 4, false);
  texture.setPixel(64, 0, 1, 2, 3, 4);
  texture.setPixel(0, 64, 1, 2, 3, 4);
  texture.setPixel(-1, 5, 1, 2, 3, 4);
  for (int i = 0; i < 64 * 64 * 4; ++i) ASSERT_EQ(texture.pixels[i], 0);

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

TEST_F(LightBeamTest, GeneratesSpecksAndStreaksAsThePresentationUsesThem) {
  resetRandom();
  LightBeam beam(256, 1500, 20, 31, 30, false);

  glBindTexture(GL_TEXTURE_2D, beam.faceTexture->textureName);
  const std::vector<uint8_t> face = readTexture(GL_RGBA);
  int lit = 0;
  for (size_t i = 0; i < face.size(); i += 4) {
    if (face[i + 3] == 0) {
      ASSERT_EQ(face[i], 0);
      continue;
    }
    ++lit;
    ASSERT_EQ(face[i + 3], 255);
    ASSERT_GE(face[i], 225);
    ASSERT_EQ(face[i], face[i + 1]);
    ASSERT_EQ(face[i], face[i + 2]);
  }
  EXPECT_GT(lit, 1500 * 5);
  EXPECT_LE(lit, 1500 * 20);

  // Every streak starts at the bottom row; the longest reach 240 to 255 pixels up.
  glBindTexture(GL_TEXTURE_2D, beam.rayTexture->textureName);
  GLint minFilter = 0, level1 = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);  // mipmapped even with a plain face
  EXPECT_EQ(level1, 128);
  const std::vector<uint8_t> rays = readTexture(GL_RGBA);
  int columns = 0, longest = 0;
  for (int x = 0; x < 256; ++x) {
    int height = 0;
    while (height < 256 && rays[4 * ((255 - height) * 256 + x)] != 0) ++height;
    if (height > 0) ++columns;
    longest = std::max(longest, height);
    const uint8_t* p = &rays[4 * (255 * 256 + x)];
    ASSERT_EQ(p[0], p[3]);  // grey with equal alpha
  }
  EXPECT_GE(longest, 239);
  EXPECT_LE(longest, 255);
  EXPECT_GT(columns, 100);  // 209 streaks over 256 columns
}

}  // namespace
