#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <tuple>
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

// What OpenGL's feedback mode reports of the geometry drawn: every polygon with its corners in
// eye coordinates (under the orthographic view set by FeedbackView), colours and texture
// coordinates. The rasteriser may hand a quad back as two triangles.
struct Corner {
  double x, y, z;
  double r, g, b, a;
  double s, t;
};
using Polygon = std::vector<Corner>;

// An orthographic view of -20..20 on all axes over the whole viewport, so that nothing the
// helpers draw is clipped and window coordinates turn back into eye coordinates exactly.
constexpr double kView = 20;

std::vector<Polygon> feedback(const std::function<void()>& draw) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-kView, kView, -kView, kView, -kView, kView);
  glMatrixMode(GL_MODELVIEW);
  std::vector<GLfloat> buffer(4 << 20);
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  const GLint used = glRenderMode(GL_RENDER);
  EXPECT_GE(used, 0) << "feedback buffer too small";
  std::vector<Polygon> polygons;
  for (GLint k = 0; k < used;) {
    const GLint token = static_cast<GLint>(buffer[k++]);
    if (token == GL_PASS_THROUGH_TOKEN) {
      ++k;
      continue;
    }
    if (token != GL_POLYGON_TOKEN) {
      ADD_FAILURE() << "unexpected feedback token " << token;
      break;
    }
    const int n = static_cast<int>(buffer[k++]);
    Polygon polygon;
    for (int v = 0; v < n; ++v, k += 12) {
      const GLfloat* f = &buffer[k];
      polygon.push_back({-kView + 2 * kView * f[0] / kSize, -kView + 2 * kView * f[1] / kSize,
                         kView * (1 - 2 * f[2]), f[4], f[5], f[6], f[7], f[8], f[9]});
    }
    polygons.push_back(polygon);
  }
  return polygons;
}

// Quads back from the polygons: a quad handed back as two triangles shares two corners.
std::vector<Polygon> quads(const std::vector<Polygon>& polygons) {
  std::vector<Polygon> out;
  for (size_t k = 0; k < polygons.size(); ++k) {
    if (polygons[k].size() == 4) {
      out.push_back(polygons[k]);
    } else if (polygons[k].size() == 3 && k + 1 < polygons.size() && polygons[k + 1].size() == 3) {
      Polygon q = polygons[k];
      for (const Corner& c : polygons[k + 1]) {
        bool seen = false;
        for (const Corner& d : q)
          seen = seen || (c.x == d.x && c.y == d.y && c.z == d.z && c.s == d.s && c.t == d.t);
        if (!seen) q.push_back(c);
      }
      out.push_back(q);
      ++k;
    } else {
      ADD_FAILURE() << "a polygon of " << polygons[k].size() << " corners";
    }
  }
  return out;
}

// Whether `quad` has exactly the corners of `expected` (in any order and starting point, since the
// rasteriser may split and reorder a quad), within rounding.
bool sameQuad(const Polygon& quad, const Polygon& expected, std::string* why) {
  if (quad.size() != expected.size()) {
    *why = std::to_string(quad.size()) + " corners";
    return false;
  }
  for (const Corner& e : expected) {
    bool found = false;
    for (const Corner& c : quad) {
      found = found || (std::fabs(c.x - e.x) < 1e-3 && std::fabs(c.y - e.y) < 1e-3 &&
                        std::fabs(c.z - e.z) < 1e-3 && std::fabs(c.s - e.s) < 1e-6 &&
                        std::fabs(c.t - e.t) < 1e-6 && std::fabs(c.r - e.r) < 1e-3 &&
                        std::fabs(c.g - e.g) < 1e-3 && std::fabs(c.b - e.b) < 1e-3 &&
                        std::fabs(c.a - e.a) < 1e-3);
    }
    if (!found) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "no corner at (%.4f, %.4f, %.4f) tex (%.4f, %.4f) alpha %.3f", e.x, e.y, e.z,
                    e.s, e.t, e.a);
      *why = text;
      return false;
    }
  }
  return true;
}

// A rigid motion written out by hand: x' = R x + offset.
struct Motion {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double offset[3] = {0, 0, 0};
  // this followed (on the object side) by a rotation of `degrees` about the unit axis.
  void rotate(double degrees, int axis) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    r[u][u] = c, r[u][v] = -s, r[v][u] = s, r[v][v] = c;
    double out[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) out[i][j] += m[i][k] * r[k][j];
    std::memcpy(m, out, sizeof m);
  }
  Corner apply(double x, double y, double z) const {
    const double p[3] = {x, y, z};
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = offset[i] + m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
    return {q[0], q[1], q[2], 0, 0, 0, 0, 0, 0};
  }
};

// The five sheet variants as the scenes draw them: placement, swing, row and column heights,
// which edge takes the sum, colour and halo layer.
struct SheetCase {
  SheetVariant variant;
  const char* name;
  int t;
  double tx, az, pz, ax, px;
  std::function<double(double t, int i)> rowHeight;
  std::function<double(double t, int j)> columnHeight;
  bool sumOnLeft;
  double alpha;
  bool halo;
};

double rad(double degrees) { return degrees * M_PI / 180; }

std::vector<SheetCase> sheetCases() {
  using std::sin;
  auto boxRow = [](double t, int i) {
    return sin(rad(i / 80.0 + t / 80)) + sin(rad(t / 80 + 80 * i)) + sin(rad(i / 80.0 + t / 80) / 200) / 8000;
  };
  auto boxColumn = [](double t, int j) {
    return 2 * sin(rad(j / 80.0 + t / 80)) + sin(rad(j / 80.0 + t / 80) / 200) / 8000;
  };
  return {
      {SheetVariant::FlareField, "flare field", 40000, -4.2, 15, 1500, 5, 1600,
       [](double t, int i) { return sin(rad(t / 600 + 4 * i)) + sin(rad(t / 100 + i)) + sin(rad(i / 4.0 + t / 400)) / 1000; },
       [](double t, int j) { return sin(rad(t / 1000 + 6 * j)) + sin(rad(t / 100 + j)) + sin(rad(t / 400 + j)) / 1000; },
       true, 1.0, true},
      {SheetVariant::DiskRings, "disk rings", 85000, -4.0, 30, 2500, 15, 1600,
       [](double t, int i) { return sin(t / 2600 + 4 * i) + sin(t / 2100 + i) + sin(i / 4.0 + t / 2400) / 1000; },
       [](double t, int j) { return sin(t / 2000 + 6 * j) + sin(t / 2100 + j) + sin(t / 2400 + j) / 1000; },
       true, 1.0, false},
      {SheetVariant::RedPanel, "red panel", 100000, -4.2, 15, 1500, 5, 1600,
       [](double t, int i) { return sin(rad(t / 4 + 4 * i)) + sin(rad(t / 4 + i)) + sin(rad(i / 4.0 + t / 4)) / 1000; },
       [](double t, int j) { return sin(rad(t / 4 + 6 * j)) + sin(rad(t / 4 + j)) + sin(rad(t / 4 + j)) / 1000; },
       true, 1.0, true},
      {SheetVariant::LightBox, "light box", 115000, -4.2, 15, 3500, 5, 3200, boxRow, boxColumn, false, 0.1, false},
      {SheetVariant::Finale, "finale", 171000, -4.2, 15, 3500, 5, 3200, boxRow, boxColumn, false,
       0.1 - 1000.0 / 44500, false},
  };
}

TEST_F(SceneHelpersTest, RibbedSheetIsEightyByEightySeparateQuadsAtTheirHeights) {
  TempWorkingDir dir;
  CommandRecord fill{};
  fill.param[0] = 4;  // colorLayer(4, 255, 0, 0)
  fill.param[1] = 255;
  commandStore = CommandStore{};
  ASSERT_TRUE(addCommand(4, false, 4, fill, -1));
  ASSERT_TRUE(writeTexScript("red.tex").ok());
  sinetunnelTexture = new GeneratedTexture("red.tex", 8, 4, true);

  for (const SheetCase& c : sheetCases()) {
    SCOPED_TRACE(c.name);
    elapsedMs = c.t;
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    const std::vector<Polygon> drawn = quads(feedback([&] { drawRibbedSheet(c.variant); }));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), sinetunnelTexture->textureName);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    Motion place;
    place.offset[0] = c.tx, place.offset[1] = -4, place.offset[2] = -4;
    place.rotate(c.az * std::sin(c.t / c.pz), 2);
    place.rotate(c.ax * std::sin(c.t / c.px), 0);
    const double h = std::sin(c.t / 1000.0) / 10;

    // Each quad is found by its texture window (row i, column j) and its layer.
    std::map<std::tuple<int, int, bool>, const Polygon*> found;
    for (const Polygon& q : drawn) {
      double s = 1, t = 1;
      for (const Corner& k : q) s = std::min(s, k.s), t = std::min(t, k.t);
      const bool isHalo = c.halo && std::fabs(q[0].a - 0.2) < 1e-3;
      const auto key = std::make_tuple(static_cast<int>(std::lround(t * 80)) + 1,
                                       static_cast<int>(std::lround(s * 80)) + 1, isHalo);
      ASSERT_TRUE(found.emplace(key, &q).second) << "two quads with one texture window";
    }
    ASSERT_EQ(found.size(), c.halo ? 12800u : 6400u);

    for (int i = 1; i <= 80; ++i) {
      const double a = c.rowHeight(c.t, i);
      for (int j = 1; j <= 80; ++j) {
        const double b = c.columnHeight(c.t, j);
        const double zLeft = c.sumOnLeft ? a + b : a, zRight = c.sumOnLeft ? a : a + b;
        for (bool isHalo : {false, true}) {
          if (isHalo && !c.halo) continue;
          const double e = 0.05 + (isHalo ? h : 0);
          const double x = 0.1 * j, y = 0.1 * i;
          const double alpha = isHalo ? 0.2 : c.alpha;
          auto corner = [&](double px, double py, double pz, double s, double t) {
            Corner k = place.apply(px, py, pz);
            k.r = k.g = k.b = 1;
            k.a = alpha;
            k.s = s, k.t = t;
            return k;
          };
          const Polygon expected = {corner(x - e, y - e, zLeft, (j - 1) / 80.0, i / 80.0),
                                    corner(x + e, y - e, zRight, j / 80.0, i / 80.0),
                                    corner(x + e, y + e, zRight, j / 80.0, (i - 1) / 80.0),
                                    corner(x - e, y + e, zLeft, (j - 1) / 80.0, (i - 1) / 80.0)};
          const auto it = found.find(std::make_tuple(i, j, isHalo));
          ASSERT_NE(it, found.end())
              << "no quad at row " << i << " column " << j << (isHalo ? " (halo)" : "");
          std::string why;
          ASSERT_TRUE(sameQuad(*it->second, expected, &why))
              << "row " << i << " column " << j << (isHalo ? " (halo)" : "") << ": " << why;
        }
      }
    }
  }

  // In the finale the red sheet fades: from 174450 on its alpha is 0 or below and nothing shows.
  camera->apply();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  sinetunnelTexture->setAlpha(255);
  sinetunnelTexture->upload();
  for (int t : {174000, 174450, 175000}) {
    elapsedMs = t;
    glClear(GL_COLOR_BUFFER_BIT);
    drawRibbedSheet(SheetVariant::Finale);
    const std::vector<uint8_t> frame = gl.readFrame();
    int red = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) red += at(frame, x, y).r;
    if (t < 174450) EXPECT_GT(red, 0) << "the sheet still shows faintly at " << t;
    else EXPECT_EQ(red, 0) << t;
  }
  delete sinetunnelTexture;
  sinetunnelTexture = nullptr;
  glDisable(GL_BLEND);
}

// The beam through a window: the face and its fading layers, each shifted by one more step, and
// four walls along the vector, with the corners, colours and texture coordinates of each.
TEST_F(SceneHelpersTest, LightBeamDrawsFaceLayersAndWallsWithTheirTextures) {
  LightBeam beam(16, 4, 2, 3, 30, false);
  beam.setColour(0.6, 0.4, 0.16, 1.0);
  beam.setVector(0.5, 1.5, 3.0);
  beam.updateStep();
  const double c[4][3] = {{-1, -1, -5}, {1, -1.5, -5}, {1.5, 1, -5.5}, {-1, 1, -5}};
  const double* w = beam.vector;

  const std::vector<Polygon> drawn =
      quads(feedback([&] { drawLightBeam(beam, c[0], c[1], c[2], c[3]); }));
  auto corner = [&](int k, double shift, double alpha, double s, double t) {
    return Corner{c[k][0] + shift * w[0], c[k][1] + shift * w[1], c[k][2] + shift * w[2],
                  0.6, 0.4, 0.16, alpha, s, t};
  };
  std::vector<Polygon> expected;
  for (int k = 0; k <= 30; ++k) {
    const double d = k / 30.0, alpha = std::max(0.0, 1.0 - k / 30.0);
    expected.push_back({corner(0, d, alpha, 0, 0), corner(1, d, alpha, 1, 0), corner(2, d, alpha, 1, 1),
                        corner(3, d, alpha, 0, 1)});
  }
  // The walls: window corner (shift 0) and far corner (shift 1) with their texture coordinates.
  auto wall = [&](int a, int b, double sa, double sb, double tFar) {
    return Polygon{corner(a, 0, 1, sa, 1), corner(b, 0, 1, sb, 1), corner(b, 1, 1, sb, tFar),
                   corner(a, 1, 1, sa, tFar)};
  };
  expected.push_back(wall(0, 1, 1, 0, 0));
  expected.push_back(wall(1, 2, 0, 1, 0.1));
  expected.push_back(wall(2, 3, 0, 1, 0.1));
  expected.push_back(wall(3, 0, 1, 0, 0.1));
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    std::string why;
    EXPECT_TRUE(sameQuad(drawn[k], expected[k], &why)) << "quad " << k << ": " << why;
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

  // The face and its layers carry the face texture, the walls the ray texture: a red face and
  // green rays, seen down a beam that comes towards the viewer, show red in the window and green
  // only around it.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      beam.faceTexture->setPixel(x, y, 255, 0, 0, 255);
      beam.rayTexture->setPixel(x, y, 0, 255, 0, 255);
    }
  beam.faceTexture->upload();
  beam.rayTexture->upload();
  beam.setColour(1, 1, 1, 1);
  beam.setVector(0, 0, 4);
  beam.updateStep();
  const double window[4][3] = {{-1, -1, -6}, {1, -1, -6}, {1, 1, -6}, {-1, 1, -6}};
  camera->apply();
  glClear(GL_COLOR_BUFFER_BIT);
  drawLightBeam(beam, window[0], window[1], window[2], window[3]);
  const std::vector<uint8_t> frame = gl.readFrame();
  // Blending is off, so the last quad drawn over a pixel decides it. The window covers about 10
  // pixels either side of the centre across and 13 up and down; the walls fill the screen around
  // it out to their near end at z = -2 (29 pixels across, beyond the edges up and down).
  EXPECT_EQ(at(frame, 32, 32), kRed);
  for (auto [x, y] : {std::pair{32, 4}, {32, 60}, {6, 32}, {58, 32}}) {
    EXPECT_EQ(at(frame, x, y), kGreen) << x << "," << y;
  }
}

}  // namespace
