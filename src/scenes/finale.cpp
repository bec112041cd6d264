// The finale: two glowing flares behind a faint rippling sheet, three closing-text pictures
// drifting in front, and a fountain of 100 small flares bursting from the text's origin, each
// living 3 s. From 170000 ms every element fades at its own rate; black from 174450 ms.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "random.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

constexpr int kBurstCount = 100;  // the pool's first 100 records
constexpr int32_t kLifeMs = 3000;
constexpr int32_t kFadeStartMs = 170000;

// How far a fade of duration `ms` has gone: 0 before 170000 ms (and at it), 1 when it is over.
// Alphas that this pushes below 0 are clamped by GL.
double fade(double t, double ms) { return t < kFadeStartMs ? 0 : (t - kFadeStartMs) / ms; }

// Each component -1.00 .. 0.99 in steps of 0.01, drawn x, then y, then z.
void newDirection(Particle& p) {
  for (double& c : p.direction) c = randomInt(200) / 100.0 - 1;
}

}  // namespace

// Births spread over the 3 s before the scene, so the burst is continuous from the first frame.
// Positions are left as they are: the first frame draws the particles where the flare field left
// them, the after-swap places them from then on.
void finaleSetup() {
  if (!beginSetup(kFinaleCode)) return;
  for (int i = 0; i < kBurstCount; ++i) {
    Particle& p = particles->records[i];
    p.birthMs = elapsedMs - randomInt(kLifeMs);
    newDirection(p);
  }
  finishSetup(kFinaleCode);
}

void finaleDraw() {
  const double t = elapsedMs;

  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, flareTexture->textureName);
  glTranslatef(0, 0, -5);
  glColor4f(1, 1, 1, static_cast<float>(0.5 - fade(t, 1500)));
  glBegin(GL_QUADS);
  const float flares[2][4] = {{-1.1f, -1, 0.9f, 1}, {-0.6f, -0.5f, 0.4f, 0.5f}};
  for (const float* r : flares) {
    glNormal3f(0, 0, 1);
    glTexCoord2f(0, 1);
    glVertex3f(r[0], r[1], 0);
    glTexCoord2f(1, 1);
    glVertex3f(r[2], r[1], 0);
    glTexCoord2f(1, 0);
    glVertex3f(r[2], r[3], 0);
    glTexCoord2f(0, 0);
    glVertex3f(r[0], r[3], 0);
  }
  glEnd();

  drawRibbedSheet(SheetVariant::Finale);

  glLoadIdentity();
  glTranslatef(static_cast<float>(std::sin(t / 2000) / 20 - 0.2),
               static_cast<float>(std::cos(t / 2000) / 20 + 0.1), -4);
  glColor4f(1, 1, 1, static_cast<float>(1 - fade(t, 3600)));
  glBindTexture(GL_TEXTURE_2D, text3Texture->textureName);
  drawPictureQuad(-1.9f, -0.4f, 0.1f, 1.1f);
  glBindTexture(GL_TEXTURE_2D, text4Texture->textureName);
  drawPictureQuad(-1.9f, -2.3f, 0.1f, -0.8f);
  glBindTexture(GL_TEXTURE_2D, text2Texture->textureName);
  drawPictureQuad(0.25f, -1.5f, 2.25f, 0);

  // The burst lives in the texts' frame: each flare flies from its origin towards `direction`,
  // shrinking from half size 0.1 to 0 and fading from 1 to 0 over its life.
  glBindTexture(GL_TEXTURE_2D, flareTexture->textureName);
  const double burstFade = fade(t, 3000);
  glBegin(GL_QUADS);
  for (int i = 0; i < kBurstCount; ++i) {
    const Particle& p = particles->records[i];
    const double age = elapsedMs - p.birthMs;
    const double s = 0.1 - age / 30000;
    const float z = static_cast<float>(p.position[2]);
    const float xl = static_cast<float>(p.position[0] - s), xr = static_cast<float>(p.position[0] + s);
    const float yb = static_cast<float>(p.position[1] - s), yt = static_cast<float>(p.position[1] + s);
    glColor4f(1, 1, 1, static_cast<float>(1 - age / kLifeMs - burstFade));
    glTexCoord2f(0, 1);
    glVertex3f(xr, yb, z);
    glTexCoord2f(1, 1);
    glVertex3f(xl, yb, z);
    glTexCoord2f(1, 0);
    glVertex3f(xl, yt, z);
    glTexCoord2f(0, 0);
    glVertex3f(xr, yt, z);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

// Positions come from the age before any rebirth, so a particle reborn here is drawn once more
// at the end of its path and starts again from the origin on the frame after.
void finalePostSwap() {
  const int32_t t = elapsedMs;
  for (int i = 0; i < kBurstCount; ++i) {
    Particle& p = particles->records[i];
    const double life = static_cast<double>(t - p.birthMs) / kLifeMs;
    for (int c = 0; c < 3; ++c) p.position[c] = life * p.direction[c];
    if (t - kLifeMs > p.birthMs) {  // strictly older than its life
      newDirection(p);
      p.birthMs = t;
    }
  }
}
