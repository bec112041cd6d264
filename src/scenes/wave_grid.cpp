// The wave-grid scene: two translucent rippling grids far behind, three standing cut-out pictures
// in front and three more that fade in and out one after another.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

// Every tile of both grids has its left edge at zL and its right edge at zR, so a grid is a row
// of separately tilted tiles rather than a smooth surface.
void drawFirstGrid(double zL, double zR) {
  const float l = static_cast<float>(zL), r = static_cast<float>(zR);
  for (int i = -20; i <= 20; ++i) {
    const float s0 = static_cast<float>((i + 19) / 20.0), s1 = static_cast<float>((i + 20) / 20.0);
    glBegin(GL_QUADS);
    for (int j = -20; j <= 20; ++j) {
      const float t0 = static_cast<float>((j + 19) / 20.0), t1 = static_cast<float>((j + 20) / 20.0);
      glTexCoord2f(s0, t1);
      glVertex3f(static_cast<float>(i - 0.5), static_cast<float>(j - 0.5), l);
      glTexCoord2f(s1, t1);
      glVertex3f(static_cast<float>(i + 0.5), static_cast<float>(j - 0.5), r);
      glTexCoord2f(s1, t0);
      glVertex3f(static_cast<float>(i + 0.5), static_cast<float>(j + 0.5), r);
      glTexCoord2f(s0, t0);
      glVertex3f(static_cast<float>(i - 0.5), static_cast<float>(j + 0.5), l);
    }
    glEnd();
  }
}

// The second grid stretches each corner's s by its own slow sine and lifts the upper corners by
// j/10.
void drawSecondGrid(double t, double zL, double zR) {
  const double w1 = std::sin(t / 4000), w2 = std::sin(t / 4200), w3 = std::sin(t / 3800),
               w4 = std::sin(t / 4100);
  for (int i = -20; i <= 20; ++i) {
    const double a = (i + 19) / 40.0, b = (i + 20) / 40.0;
    glBegin(GL_QUADS);
    for (int j = -20; j <= 20; ++j) {
      const float t0 = static_cast<float>((j + 19) / 40.0), t1 = static_cast<float>((j + 20) / 40.0);
      glTexCoord2f(static_cast<float>(a * w1), t1);
      glVertex3f(static_cast<float>(i - 0.5), static_cast<float>(j - 0.5), static_cast<float>(zL));
      glTexCoord2f(static_cast<float>(b * w2), t1);
      glVertex3f(static_cast<float>(i + 0.5), static_cast<float>(j - 0.5), static_cast<float>(zR));
      glTexCoord2f(static_cast<float>(b * w3), t0);
      glVertex3f(static_cast<float>(i + 0.5), static_cast<float>(j + 0.5), static_cast<float>(zR * j / 10));
      glTexCoord2f(static_cast<float>(a * w4), t0);
      glVertex3f(static_cast<float>(i - 0.5), static_cast<float>(j + 0.5), static_cast<float>(zL * j / 10));
    }
    glEnd();
  }
}

struct TimedPicture {
  int32_t start;
  float tilt;  // degrees about z, 0 for none
  kglTexture* const* texture;
  float x0, y0, x1, y1;
};

// Each shows strictly between start and start + 5000 ms, fading in over 2520 ms and nearly out
// again by the end.
const TimedPicture kTimedPictures[3] = {
    {10524, -4, &quilsen2Texture, -1.1f, -1.9f, 0.9f, 0.1f},
    {15524, 0, &orvin2Texture, -0.3f, -1.65f, 1.7f, 0.35f},
    {20524, 0, &mabre2Texture, -0.8f, -1.4f, 1.2f, 0.6f},
};

}  // namespace

void waveGridSetup() {
  if (!beginSetup(kWaveGridCode)) return;
  finishSetup(kWaveGridCode);
}

void waveGridDraw() {
  const int32_t now = elapsedMs;
  const double t = now;
  const double zL = (19.0 / 3) * std::sin(t / 1000 + 19);
  const double zR = (20.0 / 3) * std::sin(t / 1000 + 20);

  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, greenwobbelTexture->textureName);
  glTranslatef(0, 0, -25);
  glRotatef(static_cast<float>(90 * std::sin(t / 2000)), 0, 0, 1);
  glRotatef(static_cast<float>(20 * std::sin(t / 1600)), 1, 0, 0);
  glColor4f(1, 1, 1, 0.2f);
  drawFirstGrid(zL, zR);

  glRotatef(90, 0, 0, 0.2f);  // a quarter turn about z: GL normalises the axis
  glColor4f(1, 1, 1, 0.6f);
  drawSecondGrid(t, zL, zR);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const TimedPicture& p : kTimedPictures) {
    if (now <= p.start || now >= p.start + 5000) continue;
    glLoadIdentity();
    glTranslatef(0, 0, -4);
    if (p.tilt != 0) glRotatef(p.tilt, 0, 0, 1);
    glBindTexture(GL_TEXTURE_2D, (*p.texture)->textureName);
    glColor4f(1, 1, 1, static_cast<float>(std::sin(degToRad((now - p.start) / 28.0))));
    drawPictureQuad(p.x0, p.y0, p.x1, p.y1);
  }

  glLoadIdentity();
  glTranslatef(0, 0, -4);
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, quilsen1Texture->textureName);
  drawPictureQuad(-2.25f, -1.8f, -0.15f, 0.2f);
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, orvin1Texture->textureName);
  drawPictureQuad(0.15f, -1.8f, 2.25f, 0.2f);
  // Turned by 180 degrees, hanging from the top.
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, mabre1Texture->textureName);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0, 1);
  glVertex3f(1, 1.8f, 0);
  glTexCoord2f(1, 1);
  glVertex3f(-1, 1.8f, 0);
  glTexCoord2f(1, 0);
  glVertex3f(-1, -0.3f, 0);
  glTexCoord2f(0, 0);
  glVertex3f(1, -0.3f, 0);
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_TEXTURE_2D);
}
