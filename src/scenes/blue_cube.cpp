// The blue-cube scene: a rolling plane of 41 x 41 bluesine tiles over which, on a beat of
// 2664 ms, a raised copy of every tile flashes for 491 ms; in front a tumbling cube trailed by
// ten larger, fainter echoes that follow its motion later and later and pulse in brightness.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

// Texture coordinates u0, u1, w0, w1 of the current tile. Only flash frames compute them; every
// base tile of every frame is drawn with them, so between flashes the whole plane shows the one
// 0.1 x 0.1 window of the latest flash's last tile, frozen. That is the scene's look.
double flashCoords[4] = {0, 0, 0, 0};

namespace {

// Eight windows in this scene: 143956 + 2664 k .. + 490, k = 0 .. 7 (t - 2764 stays positive).
bool isFlashFrame(int32_t t) { return (t - 2764) % 2664 < 491; }

// The coordinates the flash gives tile (i, j) at time t.
void setFlashCoords(double t, int i, int j) {
  flashCoords[0] = std::fabs(t / 1000 + (j - 1) / 10.0);
  flashCoords[1] = std::fabs(t / 1000 + j / 10.0);
  flashCoords[2] = std::fabs(t / 1000 + i / 10.0);
  flashCoords[3] = std::fabs(t / 1000 + (i - 1) / 10.0);
}

void emitFlashTile(int i, int j, double zLeft, double zRight) {
  emitTile(static_cast<float>(flashCoords[0]), static_cast<float>(flashCoords[1]),
           static_cast<float>(flashCoords[2]), static_cast<float>(flashCoords[3]),
           static_cast<float>(j / 2.5 - 0.2), static_cast<float>(j / 2.5 + 0.2),
           static_cast<float>(i / 2.5 - 0.2), static_cast<float>(i / 2.5 + 0.2), static_cast<float>(zLeft),
           static_cast<float>(zRight));
}

// The cube's tumble, at time d (the echoes replay it late).
void placeCube(double d) {
  glLoadIdentity();
  glTranslatef(0, 0, -6);
  glRotatef(static_cast<float>(60 * std::sin(d / 2500)), 0, 0, 1);
  glRotatef(static_cast<float>(45 * std::sin(d / 1600)), 1, 0, 0);
  glRotatef(static_cast<float>(55 * std::sin(d / 1900)), 0, 1, 0);
}

}  // namespace

// Before the first flash (143942 .. 143955) the base tiles show the window of the plane's last
// tile as it stands at the set-up, which is the window the wave-sheets plane ends on one
// millisecond earlier: the scene opens on the look it had in the show, not on one texel.
void blueCubeSetup() {
  if (!beginSetup(kBlueCubeCode)) return;
  setFlashCoords(elapsedMs, 20, 20);
  finishSetup(kBlueCubeCode);
}

void blueCubeDraw() {
  const int32_t now = elapsedMs;
  const double t = now;
  const bool flash = isFlashFrame(now);

  glLoadIdentity();
  glTranslatef(0, 0, -8.8f);
  glRotatef(static_cast<float>((t / 2000) * std::sin(t / 1000)), 0, 0, 1);
  glRotatef(static_cast<float>(-15 * std::sin(t / 1500)), 0, 0, 1);
  glRotatef(static_cast<float>(-15 * std::sin(t / 1600)), 1, 0, 0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, bluesineTexture->textureName);
  glColor4f(1, 1, 1, 0.5f);
  glBegin(GL_QUADS);
  for (int i = -20; i <= 20; ++i) {
    const double zA = std::sin(degToRad(4.5 * i + t / 10));
    const double zB = std::sin(degToRad(4.5 * (i - 1) + t / 10));
    for (int j = -20; j <= 20; ++j) {
      if (flash) {
        setFlashCoords(t, i, j);
        emitFlashTile(i, j, zA + 0.1, zB + 0.1);
      }
      emitFlashTile(i, j, zA, zB);
    }
  }
  glEnd();

  placeCube(t);
  glBindTexture(GL_TEXTURE_2D, bluesineTexture->textureName);
  glColor4f(1, 1, 1, 0.8f);
  drawTexturedCube(0.8);

  // Echo 10's own factor 0.8 - 10/12 is negative: it shows faintly only while the pulse is
  // negative and hides the other nine.
  const double pulse = std::sin((t - 100) / 420);
  for (int k = 1; k <= 10; ++k) {
    placeCube(t - 100 * k);
    glColor4f(1, 1, 1, static_cast<float>((0.8 - k / 12.0) * pulse));
    drawTexturedCube(k / 10.0 + 0.8);
  }
  glDisable(GL_TEXTURE_2D);
}
