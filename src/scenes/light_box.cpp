// The light-box scene: over a faint rippling sheet a brown box tumbles, and from each of four of
// its faces the global light beam shines outwards, swinging in a slow circle.
#include <GL/gl.h>

#include <cmath>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"
#include "show_clock.h"

// The corners of one box face, which is also the beam's window.
double boxCorners[4][3];

void lightBoxSetup() {
  if (!beginSetup(kLightBoxCode)) return;
  const double corners[4][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  for (int k = 0; k < 4; ++k)
    for (int a = 0; a < 3; ++a) boxCorners[k][a] = corners[k][a];
  finishSetup(kLightBoxCode);
}

namespace {

void vertex(const double c[3]) {
  glVertex3f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

}  // namespace

void lightBoxDraw() {
  const double t = elapsedMs;
  const double* c0 = boxCorners[0];
  const double* c1 = boxCorners[1];
  const double* c2 = boxCorners[2];
  const double* c3 = boxCorners[3];

  // Leaves texturing on with sinetunnelTexture bound, so the first face below is textured.
  drawRibbedSheet(SheetVariant::LightBox);

  glLoadIdentity();
  glTranslatef(0, 0, -7);
  glRotatef(static_cast<float>(44 * std::sin(t / 1900)), 0, 0, 1);
  glRotatef(static_cast<float>(24 * std::sin(t / 1000)), 1, 0, 0);
  glRotatef(static_cast<float>(34 * std::sin(t / 1500)), 0, 1, 0);
  for (int k = 1; k <= 4; ++k) {
    glRotatef(90, 1, 0, 0);  // accumulates: the four passes visit four faces

    // The faces are opaque and depth-tested so they hide one another (nothing earlier in the
    // frame wrote depth); the beams glow additively over everything.
    glColor4f(0.3f, 0.2f, 0.05f, 1);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBegin(GL_QUADS);
    glTexCoord2f(1, 1);
    vertex(c0);
    glTexCoord2f(0, 1);
    vertex(c1);
    glTexCoord2f(0, 0.1f);
    vertex(c2);
    glTexCoord2f(1, 0.1f);
    vertex(c3);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);

    // Ends with texturing off, so faces 2 to 4 are flat brown.
    drawLightBeam(*lightBeam, c0, c1, c2, c3);
  }
}

// The beam drawn in a frame uses the direction computed two frames earlier: the vector goes to
// the beam first and only then is the next one computed.
void lightBoxPostSwap() {
  const double t = elapsedMs;
  lightBeam->setVector(beamVector[0], beamVector[1], beamVector[2]);
  lightBeam->updateStep();
  beamVector[0] = std::sin(t / 2000) / 3;
  beamVector[1] = std::cos(t / 2000) / 3;
}
