// The flare-field scene: a rippling sheet behind a swaying swarm of 400 flares that spiral away
// from the viewer and are reborn at the front, and two cut-out pictures in front.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "random.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

// The translation of the whole swarm.
double flareOrigin[3] = {0, 0, 0};

namespace {

// The swarm lives in the first 400 records of the shared particle pool (position and birthMs).
constexpr int kFlareCount = 400;

void flareQuad(double x, double y, double z, double half) {
  const float l = static_cast<float>(x - half), r = static_cast<float>(x + half);
  const float b = static_cast<float>(y - half), u = static_cast<float>(y + half);
  const float d = static_cast<float>(z);
  glNormal3f(0, 0, 1);
  glTexCoord2f(0, 1);
  glVertex3f(l, b, d);
  glTexCoord2f(1, 1);
  glVertex3f(r, b, d);
  glTexCoord2f(1, 0);
  glVertex3f(r, u, d);
  glTexCoord2f(0, 0);
  glVertex3f(l, u, d);
}

}  // namespace

void flareFieldSetup() {
  if (!beginSetup(kFlareFieldCode)) return;
  const int32_t now = elapsedMs;
  const double t = now;
  flareOrigin[0] = -1;
  flareOrigin[1] = 0;
  flareOrigin[2] = -4;
  // Depth first, then birth time: the shared random sequence is drawn in exactly this order.
  for (int i = 1; i <= kFlareCount; ++i) {
    Particle& p = particles->records[i - 1];
    p.position[0] = std::sin((t / 1000) * i);
    p.position[1] = std::cos((t / 1000) * i);
    p.position[2] = randomInt(800) / 100.0 - 4;
    p.birthMs = now - randomInt(8000);
  }
  finishSetup(kFlareFieldCode);
}

void flareFieldDraw() {
  const double t = elapsedMs;
  drawRibbedSheet(SheetVariant::FlareField);

  // Each flare: an opaque core and ten growing halos whose alpha falls to 0, all pulsing together.
  const double pulse = std::fabs(std::sin(t / 1500));
  float haloAlpha[11];
  for (int h = 1; h <= 10; ++h) haloAlpha[h] = static_cast<float>((0.2 - h / 50.0) * pulse);
  glLoadIdentity();
  glTranslatef(static_cast<float>(flareOrigin[0]), static_cast<float>(flareOrigin[1]),
               static_cast<float>(flareOrigin[2]));
  glBindTexture(GL_TEXTURE_2D, flareTexture->textureName);
  glBegin(GL_QUADS);
  for (int i = 0; i < kFlareCount; ++i) {
    const double* p = particles->records[i].position;
    glColor4f(1, 1, 1, 1);
    flareQuad(p[0], p[1], p[2], 0.08);
    for (int h = 1; h <= 10; ++h) {
      glColor4f(1, 1, 1, haloAlpha[h]);
      flareQuad(p[0], p[1], p[2], 0.08 + h / 30.0);
    }
  }
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLoadIdentity();
  glTranslatef(0, 0, -4);
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, quilsen4Texture->textureName);
  drawPictureQuad(0, -2, 2, 0);
  glBindTexture(GL_TEXTURE_2D, quilsen3Texture->textureName);
  drawPictureQuad(-1, -2, 2.5f, 1.5f);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDisable(GL_TEXTURE_2D);
}

// Positions for the next frame. A flare recedes one unit a second and spirals out and back in
// (r runs 0, -2 near z = -3.9, about 0 near -7.8); once deeper than 8 it is reborn, but keeps the
// old depth for the one frame until the next update puts it back at the front.
void flareFieldPostSwap() {
  const int32_t now = elapsedMs;
  const double t = now;
  for (int i = 1; i <= kFlareCount; ++i) {
    Particle& p = particles->records[i - 1];
    const int32_t age = now - p.birthMs;
    p.position[2] = -age / 1000.0;
    const double r = 2 * std::sin(degToRad(23 * p.position[2]));
    p.position[0] = std::sin((100.0 * i + t) / 1000) * r * std::sin(t / (100.0 * i));
    p.position[1] = std::cos((100.0 * i + t) / 1000) * r;
    if (p.position[2] < -8) p.birthMs = now;
  }
  flareOrigin[0] = std::sin(t / 1000) - 1.5;
  flareOrigin[1] = std::cos(t / 1500);
  flareOrigin[2] = std::sin(t / 1000) - 4;
}
