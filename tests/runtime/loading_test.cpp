/*
 * Checks the loading screen and how a stop signal cuts loading short, by drawing into a real
 * OpenGL context and reading back its state and pixels. One fixture writes a small picture with a
 * bright corner mark, sets the screen up directly and examines the state left behind and the
 * frames drawn. The other installs the signal handlers and runs the whole load, counting buffer
 * swaps on the fake system to tell how far it got. Both go through the global settings, loading
 * texture and fake system, so each test must put these back.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <GL/glu.h>

#include <filesystem>
#include <vector>

#include "hwl.h"
#include "kgl_texture.h"
#include "loading.h"
#include "os_fake.h"
#include "resources.h"
#include "settings.h"
#include "startup.h"
#include "stop_signal.h"
#include "../support/gl_context.h"
#include "../support/temp_dir.h"
#include "../support/test_exit.h"

namespace {

constexpr int kWidth = 256, kHeight = 192;
constexpr int kMarkWidth = 32, kMarkHeight = 16;
constexpr uint8_t kMark = 200;

class LoadingScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    std::filesystem::create_directory("data");
    // Grey 60 with a bright 32 x 16 mark in the corner of row 0 and column 0: any flip, turn or
    // transposition of the mapping moves some of it.
    std::vector<uint8_t> grey(64 * 64 * 3, 60);
    for (int y = 0; y < kMarkHeight; ++y)
      for (int x = 0; x < kMarkWidth; ++x)
        for (int c = 0; c < 3; ++c) grey[3 * (y * 64 + x) + c] = kMark;
    HwlPicture picture{64, 64, 3, grey.data()};
    ASSERT_TRUE(encodeHwlFile(picture, HwlEncodeSettings{}, "data/loading.hwl").ok());
    startupSettings.width = kWidth;
    startupSettings.height = kHeight;
    // Projection stays selected and dirty on purpose: setup that multiplies without first loading
    // the identity, or never switches back to modelview, fails the state test.
    glMatrixMode(GL_PROJECTION);
    glTranslatef(1, 1, 1);  // whatever was there before
    initLoadingScreen();
  }
  // Runs before the members are destroyed, so the texture goes while its context object still
  // exists. The pointer is global and must be null again for later tests.
  void TearDown() override {
    delete loadingTexture;
    loadingTexture = nullptr;
    startupSettings = StartupSettings{};
  }
  TempWorkingDir dir;
  TestGlContext gl{kWidth, kHeight};
};

TEST_F(LoadingScreenTest, LeavesTheStateEverySceneStartsFrom) {
  GLint viewport[4], mode = 0, shade = 0, depthFunc = 0, hint = 0, src = 0, dst = 0, minFilter = 0;
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, kWidth, kHeight}));

  std::vector<double> projection(16), expected(16), modelview(16);
  glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
  glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
  // The mode has to be read before the next line changes it. The expected matrix is then built by
  // the same GL on a pushed copy, which is why the doubles can be compared exactly.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(45, static_cast<double>(kWidth) / kHeight, 0.1, 100);
  glGetDoublev(GL_PROJECTION_MATRIX, expected.data());
  glPopMatrix();
  EXPECT_EQ(projection, expected);
  EXPECT_EQ(modelview, (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(mode, GL_MODELVIEW);

  GLfloat clear[4];
  GLdouble clearDepth = 0;
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetDoublev(GL_DEPTH_CLEAR_VALUE, &clearDepth);
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &hint);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(std::vector<float>(clear, clear + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(clearDepth, 1.0);
  EXPECT_EQ(shade, GL_SMOOTH);
  EXPECT_EQ(depthFunc, GL_LEQUAL);
  EXPECT_EQ(hint, GL_NICEST);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

  ASSERT_NE(loadingTexture, nullptr);
  glBindTexture(GL_TEXTURE_2D, loadingTexture->textureName);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);  // no mipmaps
  EXPECT_EQ(loadingTexture->components, 3);
}

TEST_F(LoadingScreenTest, BarGrowsOverTheLeftOfThePictureAndNothingElseChanges) {
  showLoadingProgress(0.0);
  const std::vector<uint8_t> empty = gl.readFrame();
  showLoadingProgress(0.0);
  EXPECT_EQ(gl.readFrame(), empty);  // nothing accumulates between frames
  showLoadingProgress(0.5);
  const std::vector<uint8_t> half = gl.readFrame();
  EXPECT_EQ(fakeos::countCalls("swapBuffers"), 3);

  auto pixel = [](const std::vector<uint8_t>& f, int x, int y) { return &f[4 * (y * kWidth + x)]; };
  // The picture spans columns 70..186 and rows 38..154; the bar rows 144..149.
  EXPECT_EQ(pixel(empty, 128, 100)[0], 60);
  // Row 0 of the picture at the top, column 0 at the left: texel (tx, ty) shows at screen column
  // 70 + (tx + 0.5) * 116 / 64 and row 38 + (ty + 0.5) * 116 / 64 (rows from the top).
  auto texel = [&](int tx, int ty) {
    // The half aims at the texel's centre: texel (24, 4) gives 70 + 44.4 and 38 + 8.2, so column
    // 114, row 46.
    const int x = static_cast<int>(70 + (tx + 0.5) * 116 / 64);
    const int y = static_cast<int>(38 + (ty + 0.5) * 116 / 64);
    return +pixel(empty, x, y)[0];
  };
  // Each unmarked probe catches a wrong mapping: a transposed mark would cover (4, 24), a
  // left-right mirror (48, 4) and (40, 8), an upside-down one (8, 50), and a half turn (48, 50).
  // All lie at least four texels from an edge, clear of filtering.
  const struct {
    int tx, ty;
    bool marked;
  } probes[] = {{24, 4, true},   {8, 10, true},   {4, 24, false},    {48, 4, false},
                {8, 50, false},  {48, 50, false}, {32 + 8, 8, false}};
  for (const auto& p : probes) {
    EXPECT_NEAR(texel(p.tx, p.ty), p.marked ? kMark : 60, 6) << "texel " << p.tx << "," << p.ty;
  }
  EXPECT_EQ(pixel(empty, 20, 100)[0], 0);
  // Half progress ends at the picture's middle, (70 + 186) / 2 = 128; the probes stay two columns
  // clear of it.
  for (int x : {72, 100, 126}) EXPECT_EQ(pixel(half, x, 146)[0], 255) << x;
  for (int x : {130, 150, 184}) EXPECT_EQ(pixel(half, x, 146)[0], 60) << x;
  int changed = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (pixel(half, x, y)[0] != pixel(empty, x, y)[0]) {
        ++changed;
        ASSERT_TRUE(x >= 66 && x <= 128 && y >= 142 && y <= 151) << x << "," << y;
      }
  // Columns 72 to 126 are 55 wide; five of the six bar rows give 275, which leaves slack for an
  // edge row.
  EXPECT_GT(changed, 5 * 55);
}

// A stop signal during loading: the step it came in is finished, every later one is left out (this
// folder has none of the files they read: running one would fail the test with ProcessEnded), and
// releaseShow takes back what was built, the loading picture included.
class LoadingStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeos::reset();
    resetStopSignals();
    // Must come before any raise, whose default action would end the test program.
    catchStopSignals();
    setProcessExit(throwProcessEnded);
    std::filesystem::create_directory("data");
    std::vector<uint8_t> grey(64 * 64 * 3, 60);
    HwlPicture picture{64, 64, 3, grey.data()};
    ASSERT_TRUE(encodeHwlFile(picture, HwlEncodeSettings{}, "data/loading.hwl").ok());
    startupSettings.width = kWidth;
    startupSettings.height = kHeight;
  }
  void TearDown() override {
    setProcessExit(nullptr);
    resetStopSignals();
    startupSettings = StartupSettings{};
  }
  TempWorkingDir dir;
  TestGlContext gl{kWidth, kHeight};
};

TEST_F(LoadingStopTest, ASignalEndsLoadingAfterTheStepItCameIn) {
  fakeos::onSwap([] {
    // raise returns only after the handler has run, so the signal is noted before this swap ends.
    if (fakeos::countCalls("swapBuffers") == 2) raise(SIGINT);  // during the frame of 0.2
  });
  EXPECT_FALSE(loadShow());
  EXPECT_EQ(fakeos::countCalls("swapBuffers"), 2);
  EXPECT_NE(camera, nullptr);
  EXPECT_NE(particles, nullptr);
  EXPECT_NE(lightBeam, nullptr);
  // The first texture script belongs to a step after the second frame, so its slot stays empty.
  EXPECT_EQ(sinetunnelTexture, nullptr);
  EXPECT_NE(loadingTexture, nullptr);

  releaseShow();
  EXPECT_EQ(loadingTexture, nullptr);
  EXPECT_EQ(camera, nullptr);
  EXPECT_EQ(particles, nullptr);
  EXPECT_EQ(lightBeam, nullptr);
}

TEST_F(LoadingStopTest, ASignalBeforeLoadingLeavesEverythingOut) {
  raise(SIGTERM);
  EXPECT_FALSE(loadShow());
  EXPECT_EQ(fakeos::countCalls("swapBuffers"), 0);
  EXPECT_EQ(loadingTexture, nullptr);
  EXPECT_EQ(camera, nullptr);
}

}  // namespace
