/*
 * Sets the fixed-function OpenGL state once, then draws every progress value as a complete frame
 * on top of it. Both functions need a current context, and initLoadingScreen must come first,
 * since the frames rely on its projection, blending and texture.
 */
#include "loading.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "check.h"
#include "display.h"
#include "kgl_texture.h"
#include "os.h"
#include "settings.h"

kglTexture* loadingTexture = nullptr;

void initLoadingScreen() {
  glViewport(0, 0, startupSettings.width, startupSettings.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<double>(startupSettings.width) / startupSettings.height, 0.1, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_BLEND);
  // With no depth test, drawing order alone puts the bar over the picture.
  glDisable(GL_DEPTH_TEST);
  loadingTexture = new kglTexture("data/loading.hwl", 3, false);
}

void showLoadingProgress(double progress) {
  // Tests follow the loading frames through this trace, and can hold the program (SIGSTOP) right
  // after the frame of one progress value to act at a known point of loading.
  static const bool trace = std::getenv("VIREOLUX_TRACE_LOADING") != nullptr;
  static const char* const holdAt = std::getenv("VIREOLUX_TEST_HOLD_LOADING");
  if (trace) std::fprintf(stderr, "loading %g\n", progress);
  VX_ASSERT(loadingTexture != nullptr, "a loading frame needs initLoadingScreen first");
  // Maps progress 0..1 to the picture's x range -1..1, so 0.25 gives -0.5; nothing clamps values
  // outside it.
  const float p = static_cast<float>(2.0 * progress - 1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  glTranslatef(0.0f, 0.0f, -4.0f);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, loadingTexture->textureName);
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glTexCoord2f(0.0f, 1.0f);
  glVertex3f(-1.0f, -1.0f, 0.0f);
  glTexCoord2f(1.0f, 1.0f);
  glVertex3f(1.0f, -1.0f, 0.0f);
  glTexCoord2f(1.0f, 0.0f);
  glVertex3f(1.0f, 1.0f, 0.0f);
  glTexCoord2f(0.0f, 0.0f);
  glVertex3f(-1.0f, 1.0f, 0.0f);
  glEnd();
  // Otherwise the bar would be tinted by the texel at the last texture coordinate instead of
  // staying white.
  glDisable(GL_TEXTURE_2D);

  // Adds to the earlier translation, so the bar spans y -0.9 to -0.8 on the picture.
  glTranslatef(0.0f, -0.4f, 0.0f);
  glBegin(GL_QUADS);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glVertex3f(-1.0f, -0.5f, 0.1f);
  glVertex3f(p, -0.5f, 0.1f);
  glVertex3f(p, -0.4f, 0.1f);
  glVertex3f(-1.0f, -0.4f, 0.1f);
  glEnd();
  os::swapBuffers(displayState.deviceContext);
  // The comparison is exact, and text that is not a number parses as 0.
  if (holdAt && std::strtod(holdAt, nullptr) == progress) std::raise(SIGSTOP);
}
