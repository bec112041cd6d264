// The disk-rings scene: over a slowly rippling sheet, twenty concentric flat rings, each with a
// slightly wider, slightly tilted twin, swing about two axes with a delay that grows with their
// radius.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "scenes.h"
#include "show_clock.h"

namespace {

// The rings' quadric, made at the scene's set-up and kept for the rest of the program, so that
// no frame allocates. Deleting it touches no GL state, so it may outlive the context.
struct Quadric {
  GLUquadric* q = nullptr;
  ~Quadric() {
    if (q) gluDeleteQuadric(q);
  }
};
Quadric rings;

}  // namespace

// Without a quadric (no memory) the rings are skipped; the next set-up tries again.
void diskRingsSetup() {
  if (!beginSetup(kDiskRingsCode)) return;
  if (!rings.q) {
    rings.q = gluNewQuadric();
    if (rings.q) gluQuadricTexture(rings.q, GL_TRUE);
  }
  finishSetup(kDiskRingsCode);
}

void diskRingsDraw() {
  const int32_t t = elapsedMs;

  // The sheet leaves texturing on with sinetunnelTexture bound: the rings show it too, each ring
  // the slice of it that its radius covers.
  drawRibbedSheet(SheetVariant::DiskRings);

  if (GLUquadric* quadric = rings.q) {
    for (int i = 1; i <= 20; ++i) {
      const double radius = i / 10.0;
      glLoadIdentity();
      glTranslatef(0, 0, -2);
      glColor4f(1, 1, 1, static_cast<float>(1 - i / 20.0));
      glRotatef(static_cast<float>(40 * std::sin((t - 100 * i) / 1000.0)), 1, 0, 0);
      glRotatef(static_cast<float>(50 * std::sin((t - 200 * i) / 1500.0)), 0, 1, 0);
      gluDisk(quadric, radius, radius + 0.05, 30, 30);

      glColor4f(1, 1, 1, static_cast<float>(1 - i / 40.0));
      glRotatef(-1, 1, 0, 0);
      glRotatef(-1, 0, 1, 0);
      gluDisk(quadric, radius - 0.01, radius + 0.06, 30, 30);
    }
  }
  glDisable(GL_TEXTURE_2D);
}
