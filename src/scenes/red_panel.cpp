// The red-panel scene: the rippling sheet in its fastest form, a plain red panel glowing in the
// middle right, and a cut-out picture standing in front of it.
#include <GL/gl.h>

#include "scene_setup.h"
#include "helpers.h"
#include "resources.h"
#include "scenes.h"

void redPanelSetup() {
  if (!beginSetup(kRedPanelCode)) return;
  finishSetup(kRedPanelCode);
}

void redPanelDraw() {
  drawRibbedSheet(SheetVariant::RedPanel);

  // Untextured, so that the panel adds pure red whatever texture is still bound.
  glDisable(GL_TEXTURE_2D);
  glLoadIdentity();
  glTranslatef(0, 0, -4.1f);
  glColor4f(1, 0, 0, 1);
  drawPictureQuad(-0.05f, -1.2f, 1.6f, 0.8f);

  // There is no depth test: the picture covers the panel because it comes last, with ordinary
  // alpha blending; where its alpha is clear the red shows through.
  glEnable(GL_TEXTURE_2D);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLoadIdentity();
  glTranslatef(0, 0, -4);
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, quilsen5Texture->textureName);
  drawPictureQuad(-1.2f, -1.8f, 2.8f, 1.2f);

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
}
