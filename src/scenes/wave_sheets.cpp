// The wave-sheets scene: a rolling plane of 41 x 41 sinetunnel tiles whose texture scrolls
// diagonally, and in front of it a spinning stack of twenty tiled redwobbel sheets, each bent a
// little later than the one before.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

// Tiles 0.4 wide and 0.4 apart, so the plane spans -8.2 .. 8.2. A tile's left edge carries its
// row's height zA and its right edge the previous row's zB (a quirk of the look, kept as it is).
// Each tile shows a 0.1 x 0.1 window of the texture, scrolling one unit a second on both axes;
// t stays above 122635 here, so the absolute values never change a coordinate.
void drawWavePlane(double t) {
  const double scroll = t / 1000;
  glBegin(GL_QUADS);
  for (int i = -20; i <= 20; ++i) {
    const float zA = static_cast<float>(2 * std::sin(degToRad(4.5 * i + t / 10)));
    const float zB = static_cast<float>(2 * std::sin(degToRad(4.5 * (i - 1) + t / 10)));
    const float w0 = static_cast<float>(std::fabs(scroll + i / 10.0));
    const float w1 = static_cast<float>(std::fabs(scroll + (i - 1) / 10.0));
    const float y0 = static_cast<float>(i / 2.5 - 0.2);
    const float y1 = static_cast<float>(i / 2.5 + 0.2);
    for (int j = -20; j <= 20; ++j) {
      const float u0 = static_cast<float>(std::fabs(scroll + (j - 1) / 10.0));
      const float u1 = static_cast<float>(std::fabs(scroll + j / 10.0));
      const float x0 = static_cast<float>(j / 2.5 - 0.2);
      const float x1 = static_cast<float>(j / 2.5 + 0.2);
      emitTile(u0, u1, w0, w1, x0, x1, y0, y1, zA, zB);
    }
  }
  glEnd();
}

// Twenty sheets with the texture ten times across; the corners wander independently of each
// other, and sheet k's bend lags sheet k - 1's by 100 ms.
void drawSheetStack(double t) {
  using std::sin;
  auto f = [](double v) { return static_cast<float>(v); };
  const float xa = f(-1 - sin(t / 1400) / 2), ya = f(-1 - sin(t / 1100) / 2);
  const float xb = f(1 + sin(t / 1600) / 2), yb = f(-1 - sin(t / 1700) / 2);
  const float xc = f(1 + sin(t / 1200) / 2), yc = f(1 + sin(t / 1300) / 2);
  const float xd = f(-1 - sin(t / 1300) / 2), yd = f(1 + sin(t / 1600) / 2);
  glBegin(GL_QUADS);
  for (int k = 1; k <= 20; ++k) {
    const float zP = f(2 * sin((t - 100 * (k - 1)) / 1000));
    const float zQ = f(2 * sin((t - 100 * k) / 1000));
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 10);
    glVertex3f(xa, ya, zP);
    glTexCoord2f(10, 10);
    glVertex3f(xb, yb, zQ);
    glTexCoord2f(10, 0);
    glVertex3f(xc, yc, zQ);
    glTexCoord2f(0, 0);
    glVertex3f(xd, yd, zP);
  }
  glEnd();
}

}  // namespace

void waveSheetsSetup() {
  if (!beginSetup(kWaveSheetsCode)) return;
  finishSetup(kWaveSheetsCode);
}

void waveSheetsDraw() {
  const double t = elapsedMs;

  glLoadIdentity();
  glTranslatef(0, 0, -8.8f);
  glRotatef(static_cast<float>((t / 2000) * std::sin(t / 1000)), 0, 0, 1);
  glRotatef(static_cast<float>(-15 * std::sin(t / 1500)), 0, 0, 1);
  glRotatef(static_cast<float>(-15 * std::sin(t / 1600)), 1, 0, 0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, sinetunnelTexture->textureName);
  glColor4f(1, 1, 1, 0.5f);
  drawWavePlane(t);

  glLoadIdentity();
  glTranslatef(0, 0, -3.2f);
  glRotatef(static_cast<float>(t / 40), 0, 0, 1);  // a full turn every 14.4 s
  glRotatef(static_cast<float>(15 * std::sin(t / 1500)), 0, 0, 1);
  glRotatef(static_cast<float>(25 * std::sin(t / 1600)), 1, 0, 0);
  glColor4f(1, 1, 1, 0.5f);
  glBindTexture(GL_TEXTURE_2D, redwobbelTexture->textureName);
  drawSheetStack(t);
  glDisable(GL_TEXTURE_2D);
}
