/*
 * Draws the shapes the scenes have in common in immediate-mode OpenGL: a cube, flat rectangles,
 * single tiles, a rippling sheet and a beam of light. The small routines take the texture, colour
 * and matrix the caller has set, while drawRibbedSheet and drawLightBeam bind their own textures
 * and leave state behind that lightBoxDraw depends on. For the sheet, shapeOf supplies swing and
 * layering, rowHeight and columnHeight give two heights that are added, and quad emits the tiles.
 */
#include "helpers.h"

#include <GL/gl.h>

#include <cmath>

#include "resources.h"
#include "show_clock.h"

double degToRad(double x) { return x * M_PI / 180.0; }

void drawTexturedCube(double s) {
  const float p = static_cast<float>(s);
  const float m = -p;
  struct Corner {
    float s, t, x, y, z;
  };
  struct Face {
    float nx, ny, nz;
    Corner corners[4];
  };
  // Each face lists its corners counter-clockwise as seen from outside, matching its normal; keep
  // that order or back-face culling under GL's default winding would drop the face.
  const Face faces[6] = {
      {0, 0, 1, {{0, 0, m, m, p}, {1, 0, p, m, p}, {1, 1, p, p, p}, {0, 1, m, p, p}}},    // front
      {0, 0, -1, {{1, 0, m, m, m}, {1, 1, m, p, m}, {0, 1, p, p, m}, {0, 0, p, m, m}}},   // back
      {0, 1, 0, {{0, 1, m, p, m}, {0, 0, m, p, p}, {1, 0, p, p, p}, {1, 1, p, p, m}}},    // top
      {0, -1, 0, {{1, 1, m, m, m}, {0, 1, p, m, m}, {0, 0, p, m, p}, {1, 0, m, m, p}}},   // bottom
      {1, 0, 0, {{1, 0, p, m, m}, {1, 1, p, p, m}, {0, 1, p, p, p}, {0, 0, p, m, p}}},    // right
      {-1, 0, 0, {{0, 0, m, m, m}, {1, 0, m, m, p}, {1, 1, m, p, p}, {0, 1, m, p, m}}},   // left
  };
  glBegin(GL_QUADS);
  for (const Face& face : faces) {
    glNormal3f(face.nx, face.ny, face.nz);
    for (const Corner& c : face.corners) {
      glTexCoord2f(c.s, c.t);
      glVertex3f(c.x, c.y, c.z);
    }
  }
  glEnd();
}

// Texture coordinates are sent even when texturing is off, so redPanelDraw can use this for a
// plain coloured rectangle.
void drawPictureQuad(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0, 1);
  glVertex3f(x0, y0, 0);
  glTexCoord2f(1, 1);
  glVertex3f(x1, y0, 0);
  glTexCoord2f(1, 0);
  glVertex3f(x1, y1, 0);
  glTexCoord2f(0, 0);
  glVertex3f(x0, y1, 0);
  glEnd();
}

// Puts t0 on the lower edge y0, the reverse of drawPictureQuad and quad, so swapping one for
// another flips the image.
void emitTile(float s0, float s1, float t0, float t1, float x0, float x1, float y0, float y1, float zLeft,
              float zRight) {
  glNormal3f(0, 0, 1);
  glTexCoord2f(s0, t0);
  glVertex3f(x0, y0, zLeft);
  glTexCoord2f(s1, t0);
  glVertex3f(x1, y0, zRight);
  glTexCoord2f(s1, t1);
  glVertex3f(x1, y1, zRight);
  glTexCoord2f(s0, t1);
  glVertex3f(x0, y1, zLeft);
}

// beginSetup calls this, so camera must have been created before the first scene is set up.
void resetCamera() {
  camera->set(0, 0, 0, 0, 0, -1, 0, 1, 0);
  camera->apply();
}

namespace {

struct SheetShape {
  // tx shifts the sheet sideways. az and ax are swing amplitudes in degrees about z and x; pz and
  // px divide the time in ms inside a sine, so pz = 1500 repeats every 2 * pi * 1500 ms, about 9.4
  // s.
  double tx, az, pz, ax, px;
  bool twoLayers;
  bool heightsLeftOfSum;  // zLeft = A + B, zRight = A; otherwise zLeft = A, zRight = A + B
};

// Sums two waves of amplitude 1 and a third too small to notice, so the result stays just within
// about -2 to 2.
double rowHeight(SheetVariant v, double t, int i) {
  using std::sin;
  switch (v) {
    case SheetVariant::FlareField:
      return sin(degToRad(t / 600 + 4 * i)) + sin(degToRad(t / 100 + i)) +
             sin(degToRad(i / 4.0 + t / 400)) / 1000;
    // The phase is in radians here, without degToRad: 4 * i turns about 229 degrees per row
    // instead of 4, so neighbouring rows jump rather than roll.
    case SheetVariant::DiskRings:
      return sin(t / 2600 + 4 * i) + sin(t / 2100 + i) + sin(i / 4.0 + t / 2400) / 1000;
    // At t / 4 degrees a full cycle takes 1440 ms.
    case SheetVariant::RedPanel:
      return sin(degToRad(t / 4 + 4 * i)) + sin(degToRad(t / 4 + i)) +
             sin(degToRad(i / 4.0 + t / 4)) / 1000;
    case SheetVariant::LightBox:
    case SheetVariant::Finale:
      // The first wave changes by only one degree over all 80 rows, so it lifts them together; the
      // second advances 80 degrees per row and makes the ribs.
      return sin(degToRad(i / 80.0 + t / 80)) + sin(degToRad(t / 80 + 80 * i)) +
             sin(degToRad(i / 80.0 + t / 80) / 200) / 8000;
  }
  return 0;
}

double columnHeight(SheetVariant v, double t, int j) {
  using std::sin;
  switch (v) {
    case SheetVariant::FlareField:
      return sin(degToRad(t / 1000 + 6 * j)) + sin(degToRad(t / 100 + j)) +
             sin(degToRad(t / 400 + j)) / 1000;
    case SheetVariant::DiskRings:
      return sin(t / 2000 + 6 * j) + sin(t / 2100 + j) + sin(t / 2400 + j) / 1000;
    case SheetVariant::RedPanel:
      return sin(degToRad(t / 4 + 6 * j)) + sin(degToRad(t / 4 + j)) + sin(degToRad(t / 4 + j)) / 1000;
    case SheetVariant::LightBox:
    case SheetVariant::Finale:
      // Columns differ by 1/80 degree, so they rise and fall almost as one, over 360 * 80 = 28800
      // ms.
      return 2 * sin(degToRad(j / 80.0 + t / 80)) + sin(degToRad(j / 80.0 + t / 80) / 200) / 8000;
  }
  return 0;
}

SheetShape shapeOf(SheetVariant v) {
  switch (v) {
    case SheetVariant::FlareField: return {-4.2, 15, 1500, 5, 1600, true, true};
    case SheetVariant::DiskRings: return {-4.0, 30, 2500, 15, 1600, false, true};
    case SheetVariant::RedPanel: return {-4.2, 15, 1500, 5, 1600, true, true};
    case SheetVariant::LightBox: return {-4.2, 15, 3500, 5, 3200, false, false};
    case SheetVariant::Finale: return {-4.2, 15, 3500, 5, 3200, false, false};
  }
  return {};
}

void quad(double x, double y, double half, float s0, float s1, float t0, float t1, float zLeft,
          float zRight) {
  glTexCoord2f(s0, t1);
  glVertex3f(static_cast<float>(x - half), static_cast<float>(y - half), zLeft);
  glTexCoord2f(s1, t1);
  glVertex3f(static_cast<float>(x + half), static_cast<float>(y - half), zRight);
  glTexCoord2f(s1, t0);
  glVertex3f(static_cast<float>(x + half), static_cast<float>(y + half), zRight);
  glTexCoord2f(s0, t0);
  glVertex3f(static_cast<float>(x - half), static_cast<float>(y + half), zLeft);
}

}  // namespace

void drawRibbedSheet(SheetVariant variant) {
  const double t = elapsedMs;
  const SheetShape shape = shapeOf(variant);

  glLoadIdentity();
  // The rotations that follow pivot about this point, near the sheet's lower left corner, because
  // the tiles start at x = 0.05 and y = 0.05.
  glTranslatef(static_cast<float>(shape.tx), -4, -4);
  glRotatef(static_cast<float>(shape.az * std::sin(t / shape.pz)), 0, 0, 1);
  glRotatef(static_cast<float>(shape.ax * std::sin(t / shape.px)), 1, 0, 0);
  // Texturing and the binding stay in force after the sheet is drawn.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, sinetunnelTexture->textureName);

  float alpha = 1.0f;
  if (variant == SheetVariant::LightBox) alpha = 0.1f;
  // Finale holds 0.1 until 170000 ms and then fades: 0.05 at 172225, 0 at 174450, and negative
  // values after that, which GL clamps to 0.
  if (variant == SheetVariant::Finale)
    alpha = static_cast<float>(t < 170000 ? 0.1 : 0.1 - (t - 170000) / 44500);
  const bool colourPerQuad = variant != SheetVariant::DiskRings;
  const double halo = std::sin(t / 1000) / 10;

  // A column's height depends on its column and the time only: the same for every row of a
  // frame, so it is computed once per column instead of once per quad (the same values).
  double columns[81];
  // Indexed from 1 like the loop below, so element 0 is never read.
  for (int j = 1; j <= 80; ++j) columns[j] = columnHeight(variant, t, j);

  glBegin(GL_QUADS);
  if (!colourPerQuad) glColor4f(1, 1, 1, 1);
  for (int i = 1; i <= 80; ++i) {
    const double a = rowHeight(variant, t, i);
    const float t0 = static_cast<float>((i - 1) / 80.0);
    const float t1 = static_cast<float>(i / 80.0);
    for (int j = 1; j <= 80; ++j) {
      const double b = columns[j];
      const float zLeft = static_cast<float>(shape.heightsLeftOfSum ? a + b : a);
      const float zRight = static_cast<float>(shape.heightsLeftOfSum ? a : a + b);
      const float s0 = static_cast<float>((j - 1) / 80.0);
      const float s1 = static_cast<float>(j / 80.0);
      const double x = 0.1 * j;
      const double y = 0.1 * i;
      // Needed for every quad in the two-layer variants, because the halo leaves its own alpha of
      // 0.2 as the current colour.
      if (colourPerQuad) glColor4f(1, 1, 1, alpha);
      quad(x, y, 0.05, s0, s1, t0, t1, zLeft, zRight);
      if (shape.twoLayers) {
        // The halo keeps the sheet's own texture: a binding cannot change inside the batch.
        glColor4f(1, 1, 1, 0.2f);
        // The half size swings between -0.05 and 0.15: at the top the halo is three times as wide
        // as its tile, at halo = -0.05 it shrinks to a point, and below that its corners swap
        // sides.
        quad(x, y, 0.05 + halo, s0, s1, t0, t1, zLeft, zRight);
      }
    }
  }
  glEnd();
}

void drawLightBeam(const LightBeam& beam, const double c0[3], const double c1[3], const double c2[3],
                   const double c3[3]) {
  const float r = static_cast<float>(beam.colour[0]);
  const float g = static_cast<float>(beam.colour[1]);
  const float b = static_cast<float>(beam.colour[2]);
  const double a = beam.colour[3];
  auto vertex = [](const double c[3], double dx, double dy, double dz) {
    glVertex3f(static_cast<float>(c[0] + dx), static_cast<float>(c[1] + dy),
               static_cast<float>(c[2] + dz));
  };

  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, beam.faceTexture->textureName);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glColor4f(r, g, b, static_cast<float>(a));
  // Includes both ends, so layerCount + 1 faces are drawn. With a layerCount of 0 only the face
  // itself appears, and the division below is never reached.
  for (int k = 0; k <= beam.layerCount; ++k) {
    // With a = 1 and four layers the alphas are 1, 0.75, 0.5, 0.25 and 0; a smaller a reaches zero
    // earlier, and GL clamps the rest.
    if (k > 0) glColor4f(r, g, b, static_cast<float>(a - static_cast<double>(k) / beam.layerCount));
    const double dx = k * beam.step[0], dy = k * beam.step[1], dz = k * beam.step[2];
    glTexCoord2f(0, 0);
    vertex(c0, dx, dy, dz);
    glTexCoord2f(1, 0);
    vertex(c1, dx, dy, dz);
    glTexCoord2f(1, 1);
    vertex(c2, dx, dy, dz);
    glTexCoord2f(0, 1);
    vertex(c3, dx, dy, dz);
  }
  glEnd();

  const double* w = beam.vector;
  // A texture cannot be bound between glBegin and glEnd, hence the second batch; the colour is set
  // again because the last layer left a faded alpha.
  glBindTexture(GL_TEXTURE_2D, beam.rayTexture->textureName);
  glColor4f(r, g, b, static_cast<float>(a));
  // Each wall joins two neighbouring corners to the same corners moved by the whole beam vector,
  // going round c0-c1, c1-c2, c2-c3, c3-c0. Texture t is 1 at the window and falls towards the far
  // end.
  glBegin(GL_QUADS);
  glNormal3f(0, 1, 0);
  glTexCoord2f(1, 1);
  vertex(c0, 0, 0, 0);
  glTexCoord2f(0, 1);
  vertex(c1, 0, 0, 0);
  glTexCoord2f(0, 0);
  vertex(c1, w[0], w[1], w[2]);
  glTexCoord2f(1, 0);
  vertex(c0, w[0], w[1], w[2]);

  glNormal3f(0, -1, 0);
  glTexCoord2f(0, 1);
  vertex(c1, 0, 0, 0);
  glTexCoord2f(1, 1);
  vertex(c2, 0, 0, 0);
  glTexCoord2f(1, 0.1f);
  vertex(c2, w[0], w[1], w[2]);
  glTexCoord2f(0, 0.1f);
  vertex(c1, w[0], w[1], w[2]);

  glNormal3f(-1, 0, 0);
  glTexCoord2f(0, 1);
  vertex(c2, 0, 0, 0);
  glTexCoord2f(1, 1);
  vertex(c3, 0, 0, 0);
  glTexCoord2f(1, 0.1f);
  vertex(c3, w[0], w[1], w[2]);
  glTexCoord2f(0, 0.1f);
  vertex(c2, w[0], w[1], w[2]);

  glNormal3f(1, 0, 0);
  glTexCoord2f(1, 1);
  vertex(c3, 0, 0, 0);
  glTexCoord2f(0, 1);
  vertex(c0, 0, 0, 0);
  glTexCoord2f(0, 0.1f);
  vertex(c0, w[0], w[1], w[2]);
  glTexCoord2f(1, 0.1f);
  vertex(c3, w[0], w[1], w[2]);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}
