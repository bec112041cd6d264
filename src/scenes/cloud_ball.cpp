// The cloud-ball scene: five nested tumbling cubes around the viewer, a spinning ball of tinted
// cloud sprites wrapped in nine fainter shells, and a caption with ten fading echoes.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

// One sprite: a four-vertex strip at distance d in front of the current origin, each corner with
// its own tint.
void drawSprite(float d, float a) {
  glBegin(GL_TRIANGLE_STRIP);
  glNormal3f(0, 0, 1);
  glColor4f(0, 1, 0, a);
  glTexCoord2f(1, 1);
  glVertex3f(-0.3f, -0.3f, d);
  glColor4f(1, 0, 0, a);
  glTexCoord2f(0, 1);
  glVertex3f(0.3f, -0.3f, d);
  glColor4f(0, 0, 1, a);
  glTexCoord2f(0, 0);
  glVertex3f(-0.3f, 0.3f, d);
  glColor4f(1, 1, 0, a);
  glTexCoord2f(1, 0);
  glVertex3f(0.3f, 0.3f, d);
  glEnd();
}

// Ten rings of twenty sprites 18 degrees apart; ring m leans (m - 1) * 18 degrees about x and
// spins at its own rate m * (t - 26000) / 200 degrees.
void drawBall(double t, float d, float a) {
  const double since = static_cast<double>(elapsedMs - 26000);
  const float spinX = static_cast<float>((t / 300) * std::sin(since / 2000));
  const float spinY = static_cast<float>((t / 400) * std::cos(since / 2000));
  const float spinZ = static_cast<float>((t / 500) * std::sin(since / 4000));
  for (int m = 1; m <= 10; ++m) {
    glLoadIdentity();
    glTranslatef(0, 0, -4);
    glRotatef(spinX, 1, 0, 0);
    glRotatef(spinY, 0, 1, 0);
    glRotatef(spinZ, 0, 0, 1);
    glRotatef(static_cast<float>((m - 1) * 18), 1, 0, 0);
    glRotatef(static_cast<float>((since / 200) * m), 1, 0, 0);
    for (int n = 1; n <= 20; ++n) {
      drawSprite(d, a);
      glRotatef(18, 0, 1, 0);
    }
  }
}

}  // namespace

void cloudBallSetup() {
  if (!beginSetup(kCloudBallCode)) return;
  finishSetup(kCloudBallCode);
}

// The cubes and the ball are seen from where the previous frame's after-swap put the camera; the
// caption is drawn with the camera back at rest.
void cloudBallDraw() {
  const double t = elapsedMs;

  glEnable(GL_TEXTURE_2D);
  glLoadIdentity();
  glBindTexture(GL_TEXTURE_2D, sinetunnelTexture->textureName);
  glRotatef(static_cast<float>(t / 90), 1, 0, 0);
  glRotatef(static_cast<float>(t / 90), 0, 1, 0);
  glRotatef(static_cast<float>(t / 90), 0, 0, 1);
  glColor4f(1, 1, 1, static_cast<float>(0.5 - std::fabs(std::sin(t / 1000) / 3)));
  for (int k = 1; k <= 5; ++k) {  // the rotations accumulate from cube to cube
    glRotatef(static_cast<float>((k - 1) * 5), 1, 0, 0);
    glRotatef(static_cast<float>(2 * k * std::sin(t / 2000)), 0, 1, 0);
    drawTexturedCube(7.0);
  }

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBindTexture(GL_TEXTURE_2D, cloud1Texture->textureName);
  drawBall(t, 2, 1);
  for (int p = 1; p <= 9; ++p) {
    const double f = p / 10.0;
    drawBall(t, static_cast<float>(2 + f), static_cast<float>(0.5 - f / 2));
  }

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  resetCamera();

  const float sway = static_cast<float>(3 * std::sin(t / 1000));
  glLoadIdentity();
  glTranslatef(-1, -1.5f, -3);
  glBindTexture(GL_TEXTURE_2D, text1Texture->textureName);
  glRotatef(sway, 0, 0, 1);
  glColor4f(1, 1, 1, 1);
  drawPictureQuad(-0.6f, -0.6f, 0.6f, 0.6f);

  // Each echo nearer and larger, growing more downwards than upwards; echo q shows only while
  // |sin(t/2000)| < 1 - q/10, so the tenth never does.
  const double pulse = std::fabs(std::sin(t / 2000));
  for (int q = 1; q <= 10; ++q) {
    glLoadIdentity();
    glTranslatef(-1, -1.5f, static_cast<float>(q / 30.0 - 3));
    glBindTexture(GL_TEXTURE_2D, text1Texture->textureName);
    glRotatef(sway, 0, 0, 1);
    glColor4f(1, 1, 1, static_cast<float>(1 - q / 10.0 - pulse));
    const float left = static_cast<float>(-0.6 - q / 40.0), right = static_cast<float>(0.6 + q / 40.0);
    const float bottom = static_cast<float>(-0.6 - q / 20.0), top = static_cast<float>(0.6 + q / 40.0);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 1);
    glVertex3f(left, bottom, 0);
    glTexCoord2f(1, 1);
    glVertex3f(right, bottom, 0);
    glTexCoord2f(1, 0);
    glVertex3f(right, top, 0);
    glTexCoord2f(0, 0);
    glVertex3f(left, top, 0);
    glEnd();
  }

  glDisable(GL_TEXTURE_2D);
}

void cloudBallPostSwap() {
  const double t = elapsedMs;
  camera->set(3, 4 * std::sin(t / 2000), 5 * std::sin(t / 2000) * std::cos(t / 1000), 0, 0, -3, 0, 1,
              0);
  camera->apply();
}
