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

constexpr int kRingCount = 20;

// The forty disks never change shape, only place: they are recorded once, at set-up, as display
// lists (ring i's disk at 2i - 2, its twin at 2i - 1 from the base) and replayed every frame.
// 0 when there are none, and then the rings are skipped.
GLuint diskLists = 0;

double innerRadius(int i, bool twin) { return i / 10.0 - (twin ? 0.01 : 0); }
double outerRadius(int i, bool twin) { return i / 10.0 + (twin ? 0.06 : 0.05); }

// The lists are recorded once for the GL context: the geometry is the same every time the scene
// starts. Without a quadric there is nothing to record and the rings stay off.
void recordDisks() {
  if (diskLists != 0 && glIsList(diskLists)) return;
  diskLists = 0;
  GLUquadric* quadric = gluNewQuadric();
  if (!quadric) return;
  gluQuadricTexture(quadric, GL_TRUE);
  const GLuint base = glGenLists(2 * kRingCount);
  if (base != 0) {
    for (int i = 1; i <= kRingCount; ++i)
      for (int twin = 0; twin <= 1; ++twin) {
        glNewList(base + 2 * (i - 1) + twin, GL_COMPILE);
        gluDisk(quadric, innerRadius(i, twin), outerRadius(i, twin), 30, 30);
        glEndList();
      }
    diskLists = base;
  }
  gluDeleteQuadric(quadric);
}

}  // namespace

void diskRingsSetup() {
  if (!beginSetup(kDiskRingsCode)) return;
  recordDisks();
  finishSetup(kDiskRingsCode);
}

void diskRingsDraw() {
  const int32_t t = elapsedMs;

  // The sheet leaves texturing on with sinetunnelTexture bound: the rings show it too, each ring
  // the slice of it that its radius covers.
  drawRibbedSheet(SheetVariant::DiskRings);

  if (diskLists != 0) {
    for (int i = 1; i <= kRingCount; ++i) {
      glLoadIdentity();
      glTranslatef(0, 0, -2);
      glColor4f(1, 1, 1, static_cast<float>(1 - i / 20.0));
      glRotatef(static_cast<float>(40 * std::sin((t - 100 * i) / 1000.0)), 1, 0, 0);
      glRotatef(static_cast<float>(50 * std::sin((t - 200 * i) / 1500.0)), 0, 1, 0);
      glCallList(diskLists + 2 * (i - 1));

      glColor4f(1, 1, 1, static_cast<float>(1 - i / 40.0));
      glRotatef(-1, 1, 0, 0);
      glRotatef(-1, 0, 1, 0);
      glCallList(diskLists + 2 * (i - 1) + 1);
    }
  }
  glDisable(GL_TEXTURE_2D);
}
