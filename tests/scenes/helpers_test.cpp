#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <vector>

#include "camera.h"
#include "helpers.h"
#include "resources.h"
#include "texgen.h"
#include "timeline.h"
#include "../support/gl_context.h"
#include "../support/temp_dir.h"

namespace {

constexpr int kSize = 64;

std::vector<double> matrix(GLenum which) {
  std::vector<double> m(16);
  glGetDoublev(which, m.data());
  return m;
}

// A 2 x 2 texture: row 0 red, green; row 1 blue, white; nearest filtering.
GLuint quadrantTexture() {
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return name;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}
Rgb at(const std::vector<uint8_t>& frame, int x, int y) {
  const uint8_t* p = &frame[4 * (y * kSize + x)];
  return {p[0], p[1], p[2]};
}
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

class SceneHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    camera = new Camera(0, 0, 0, 0, 0, -1, 0, 1, 0);
    glColor4f(1, 1, 1, 1);
    glEnable(GL_TEXTURE_2D);
    texture = quadrantTexture();
  }
  void TearDown() override {
    delete camera;
    camera = nullptr;
  }
  TestGlContext gl{kSize, kSize};
  GLuint texture = 0;
};

TEST_F(SceneHelpersTest, CameraPutsPerspectiveAndLookAtIntoTheProjection) {
  camera->set(1, 2, 3, 0, 0, -5, 0, 1, 0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45, 4.0 / 3.0, 0.1, 100);
  gluLookAt(1, 2, 3, 0, 0, -5, 0, 1, 0);
  const std::vector<double> expected = matrix(GL_PROJECTION_MATRIX);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(1, 2, 3);

  camera->apply();
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), expected);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), identity);

  camera->set(0, 0, 0, 0, 0, -1, 0, 1, 0);  // set alone changes nothing
  EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), expected);
  EXPECT_DOUBLE_EQ(degToRad(180), M_PI);
}

TEST_F(SceneHelpersTest, PictureQuadShowsTheTextureUpright) {
  glTranslatef(0, 0, -4);
  drawPictureQuad(-10, -10, 10, 10);  // fills the view
  const std::vector<uint8_t> frame = gl.readFrame();
  EXPECT_EQ(at(frame, 8, 8), kRed);       // texture row 0 at the top
  EXPECT_EQ(at(frame, 56, 8), kGreen);
  EXPECT_EQ(at(frame, 8, 56), kBlue);
  EXPECT_EQ(at(frame, 56, 56), kWhite);
}

TEST_F(SceneHelpersTest, CubeSeenFromInsideShowsItsBackFaceMirrored) {
  drawTexturedCube(7);
  const std::vector<uint8_t> frame = gl.readFrame();
  // The back face maps s = 1 to the left edge and t = 0 to the bottom edge.
  EXPECT_EQ(at(frame, 8, 56), kGreen);
  EXPECT_EQ(at(frame, 56, 56), kRed);
  EXPECT_EQ(at(frame, 8, 8), kWhite);
  EXPECT_EQ(at(frame, 56, 8), kBlue);
}

TEST_F(SceneHelpersTest, RibbedSheetCoversTheViewWithItsTexture) {
  TempWorkingDir dir;
  CommandRecord fill{};
  fill.param[0] = 4;  // colorLayer(4, 255, 0, 0)
  fill.param[1] = 255;
  commandStore = CommandStore{};
  ASSERT_TRUE(addCommand(4, false, 4, fill, -1));
  ASSERT_TRUE(writeTexScript("red.tex").ok());
  sinetunnelTexture = new GeneratedTexture("red.tex", 8, 4, true);
  sinetunnelTexture->setAlpha(255);  // blending weighs by the texture's alpha
  sinetunnelTexture->upload();

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  for (SheetVariant variant : {SheetVariant::FlareField, SheetVariant::DiskRings, SheetVariant::LightBox}) {
    glClear(GL_COLOR_BUFFER_BIT);
    elapsedMs = 0;
    drawRibbedSheet(variant);
    const std::vector<uint8_t> frame = gl.readFrame();
    int red = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const Rgb c = at(frame, x, y);
        red += c.r > 0 && c.g == 0 && c.b == 0;
      }
    EXPECT_GT(red, kSize * kSize * 2 / 3) << static_cast<int>(variant);
  }
  elapsedMs = 174450;  // the finale's sheet has faded out completely
  glClear(GL_COLOR_BUFFER_BIT);
  drawRibbedSheet(SheetVariant::Finale);
  const std::vector<uint8_t> frame = gl.readFrame();
  for (int y = 0; y < kSize; y += 7)
    for (int x = 0; x < kSize; x += 7) ASSERT_EQ(at(frame, x, y), (Rgb{0, 0, 0}));
  delete sinetunnelTexture;
  sinetunnelTexture = nullptr;
  glDisable(GL_BLEND);
}

}  // namespace
