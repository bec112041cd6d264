// The ring-tunnel scene: a twisted tunnel of 100 wobbling rings of redwobbelTexture, seen from a
// camera that drifts along its axis, with a cut-out picture in the moving view and a second one
// blinking at a fixed place on screen.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

// Ring i (1..100): ten quads turned 36 degrees apart. The caller's turn of the whole ring is not
// undone between rings, so each ring is twisted a further step against the one before it.
void drawRing(int i, int32_t t, float vNear, float vFar) {
  const double yA = 0.2 + std::sin((9 * (i - 1) + t) / 1000.0) / 10;
  const double zA = -0.16 * i - 0.09;
  const double yB = 0.2 + std::sin((20 * i + t) / 1000.0) / 9;
  const double zB = -0.16 * i + 0.09;
  const float ya = static_cast<float>(yA), za = static_cast<float>(zA);
  const float yb = static_cast<float>(yB), zb = static_cast<float>(zB);
  for (int j = 1; j <= 10; ++j) {
    glRotatef(36, 0, 0, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, vNear);
    glVertex3f(-0.096f, ya, za);
    glTexCoord2f(1, vNear);
    glVertex3f(0.096f, ya, za);
    glTexCoord2f(1, vFar);
    glVertex3f(0.096f, yb, zb);
    glTexCoord2f(0, vFar);
    glVertex3f(-0.096f, yb, zb);
    glEnd();
  }
}

}  // namespace

void ringTunnelSetup() {
  if (!beginSetup(kRingTunnelCode)) return;
  finishSetup(kRingTunnelCode);
}

void ringTunnelDraw() {
  const int32_t t = elapsedMs;
  const double s = std::sin(t / 1000.0);

  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, redwobbelTexture->textureName);
  const float twist = static_cast<float>(90 + 5 * std::sin(t / 3000.0));
  for (int i = 1; i <= 100; ++i) {
    glRotatef(twist, 0, 0, 1);
    drawRing(i, t, static_cast<float>(1 - s), static_cast<float>(s));
  }

  // The first picture lives in the tunnel's space and moves with the camera.
  glLoadIdentity();
  glTranslatef(0, 0, -4);
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, helikopterTexture->textureName);
  drawPictureQuad(-1, -1, 1, 1);

  // The second is fixed on screen; its alpha goes negative (clamped to 0) half of every cycle.
  resetCamera();
  glLoadIdentity();
  glTranslatef(-1.1f, 0.5f, -4);
  glColor4f(1, 1, 1, static_cast<float>(std::sin(t / 440.0)));
  glBindTexture(GL_TEXTURE_2D, helikopter2Texture->textureName);
  drawPictureQuad(-1, -1, 1, 1);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_TEXTURE_2D);
}

// Places the camera for the next frame: near the axis, between z = -7.5 and -1.5, looking at a
// point that circles around (0, 0, -3.99), so that deep in the tunnel it looks back out.
void ringTunnelPostSwap() {
  const double t = elapsedMs;
  camera->set(std::cos(t / 1500) / 24, std::sin(t / 1500) / 24, 3 * std::sin(t / 4000) - 4.5,
              std::sin(t / 3000) / 4, std::cos(t / 3000) / 4, -3.99, 0, 1, 0);
  camera->apply();
}
