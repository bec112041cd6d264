// The scene resources: created once by the start-up sequence, released at shutdown, read by the
// scenes. Texture slots are named after their data files.
#pragma once

#include "camera.h"
#include "generated_texture.h"
#include "kgl_texture.h"
#include "particles.h"

extern Camera* camera;
extern ParticleSystem* particles;
extern LightBeam* lightBeam;
extern double beamVector[3];  // 0.02, 0.1, 0.8 at start

extern GeneratedTexture* sinetunnelTexture;
extern GeneratedTexture* greenwobbelTexture;
extern GeneratedTexture* redwobbelTexture;
extern GeneratedTexture* bluesineTexture;

extern kglTexture* cloud1Texture;
extern kglTexture* flareTexture;
extern kglTexture* intro1Texture;
extern kglTexture* intro2Texture;
extern kglTexture* text1Texture;
extern kglTexture* text2Texture;
extern kglTexture* text3Texture;
extern kglTexture* text4Texture;
extern kglTexture* quilsen1Texture;
extern kglTexture* quilsen2Texture;
extern kglTexture* quilsen3Texture;
extern kglTexture* quilsen4Texture;
extern kglTexture* quilsen5Texture;
extern kglTexture* orvin1Texture;
extern kglTexture* orvin2Texture;
extern kglTexture* mabre1Texture;
extern kglTexture* mabre2Texture;
extern kglTexture* helikopterTexture;
extern kglTexture* helikopter2Texture;
