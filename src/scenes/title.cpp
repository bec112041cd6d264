// The title scene: the two title pictures side by side, faint tilting copies of the first one,
// and three strips of the second that slide and cross-fade.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

// Computed after the swap from that frame's t, so every frame draws with the previous frame's
// values; the first frame draws with the zeros the set-up leaves.
double titleTilt = 0;   // degrees, tilt of the faint copies
double titleSlide = 0;  // sideways offset of the top strip
double titleFade = 0;   // cross-fade weight of the middle and bottom strips

namespace {

struct StripCorner {
  float s, t, x, y;
};

void drawStrip(const StripCorner (&corners)[4]) {
  glBegin(GL_QUADS);
  glNormal3f(0, 0, 1);
  for (const StripCorner& c : corners) {
    glTexCoord2f(c.s, c.t);
    glVertex3f(c.x, c.y, 0);
  }
  glEnd();
}

}  // namespace

void titleSetup() {
  if (!beginSetup(kTitleCode)) return;
  titleTilt = 0;
  titleSlide = 0;
  titleFade = 0;
  finishSetup(kTitleCode);
}

// One glLoadIdentity only: every translation and rotation below accumulates, so the copies' tilt
// also turns the strips.
void titleDraw() {
  const double t = elapsedMs;

  glLoadIdentity();
  glTranslatef(-0.4f, 0.3f, -4.0f);
  glEnable(GL_TEXTURE_2D);

  glBindTexture(GL_TEXTURE_2D, intro1Texture->textureName);
  glColor4f(1, 1, 1, 1);
  drawPictureQuad(-1, -1, 1, 1);

  glTranslatef(1, 0, 0);
  glBindTexture(GL_TEXTURE_2D, intro2Texture->textureName);
  glColor4f(1, 1, 1, 1);
  drawPictureQuad(-1, -1, 1, 1);

  glTranslatef(-1, 0, 0);
  glBindTexture(GL_TEXTURE_2D, intro2Texture->textureName);
  glColor4f(1, 1, 1, 0.1f);
  drawPictureQuad(-1, -1, 1, 1);

  glBindTexture(GL_TEXTURE_2D, intro1Texture->textureName);
  glColor4f(1, 1, 1, 0.2f);
  glRotatef(static_cast<float>(titleTilt), 1, 0, 0);
  drawPictureQuad(-1.2f, -0.8f, 1.2f, 1.8f);

  glColor4f(1, 1, 1, 0.1f);
  glRotatef(static_cast<float>(2 * titleTilt), 1, 0, 0);  // three times titleTilt in all
  drawPictureQuad(-1.7f, -1.0f, 1.7f, 2.4f);

  // Alphas outside 0..1 (1 - sin reaches 2, titleFade goes negative) are clamped by GL.
  glBindTexture(GL_TEXTURE_2D, intro2Texture->textureName);
  glTranslatef(static_cast<float>(titleSlide + 0.5), 0, 0);
  glColor4f(1, 1, 1, static_cast<float>(1 - std::sin(t / 800)));
  drawStrip({{0, 0.33f, -1, 0}, {1, 0.33f, 1, 0}, {1, 0, 1, 0.66f}, {0, 0, -1, 0.66f}});

  glTranslatef(static_cast<float>(0.5 - titleSlide), 0, 0);
  glColor4f(1, 1, 1, static_cast<float>(titleFade));
  drawStrip({{0, 0.76f, -1, -0.63f}, {1, 0.76f, 1, -0.63f}, {1, 0.33f, 1, 0.13f}, {0, 0.33f, -1, 0.13f}});

  glTranslatef(static_cast<float>(-1 - std::sin(t / 1000) / 10), 0, 0);
  glColor4f(1, 1, 1, static_cast<float>(1 - titleFade));
  drawStrip({{0, 1, -1.5f, -1.49f}, {1, 1, 0.5f, -1.49f}, {1, 0.76f, 0.5f, -0.93f}, {0, 0.76f, -1.5f, -0.93f}});

  glDisable(GL_TEXTURE_2D);
}

void titlePostSwap() {
  const double t = elapsedMs;
  titleTilt = 10 * std::sin(t / 1000);
  titleSlide = std::sin(t / 5000);
  titleFade = std::sin(t / 1000);
}
