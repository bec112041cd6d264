// Drawing routines the scenes share, and the rendering conventions they rely on: every draw
// callback starts from glLoadIdentity in modelview mode under the camera's projection; blending
// is GL_SRC_ALPHA, GL_ONE with the depth test off, and a scene that changes either restores it.
#pragma once

#include "particles.h"

double degToRad(double x);

// A cube of half size s around the origin, with the bound texture and the current colour.
void drawTexturedCube(double s);

// One rectangle at z = 0 showing the whole bound texture upright (texture row 0 at y1).
void drawPictureQuad(float x0, float y0, float x1, float y1);

// One tile facing +z inside an open GL_QUADS batch: the texture window s0..s1 x t0..t1 on the
// rectangle x0..x1 x y0..y1, its left edge at height zLeft and its right edge at zRight; corners
// counter-clockwise from (x0, y0).
void emitTile(float s0, float s1, float t0, float t1, float x0, float x1, float y0, float y1, float zLeft,
              float zRight);

// The global camera back at the origin looking down -z, applied.
void resetCamera();

enum class SheetVariant { FlareField, DiskRings, RedPanel, LightBox, Finale };

// The 80 x 80 sheet of separate quads whose heights ripple with row, column and time, textured
// with sinetunnelTexture; sets up its own transform.
void drawRibbedSheet(SheetVariant variant);

// The beam through the window c0 c1 c2 c3 in the current modelview frame: the face and its fading
// layers with the face texture, then four walls with the ray texture.
void drawLightBeam(const LightBeam& beam, const double c0[3], const double c1[3], const double c2[3],
                   const double c3[3]);
