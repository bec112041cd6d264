/*
 * Holds the shared objects the scenes reach through global pointers. They start as nullptr, so
 * start-up must fill a slot before a scene reads its textureName.
 */
#include "resources.h"

Camera* camera = nullptr;
ParticleSystem* particles = nullptr;
LightBeam* lightBeam = nullptr;
// Gives the beam a direction before any is computed; lightBoxPostSwap later replaces the first two
// components and leaves the third as it is.
double beamVector[3] = {0.02, 0.1, 0.8};

GeneratedTexture* sinetunnelTexture = nullptr;
GeneratedTexture* greenwobbelTexture = nullptr;
GeneratedTexture* redwobbelTexture = nullptr;
GeneratedTexture* bluesineTexture = nullptr;

kglTexture* cloud1Texture = nullptr;
kglTexture* flareTexture = nullptr;
kglTexture* intro1Texture = nullptr;
kglTexture* intro2Texture = nullptr;
kglTexture* text1Texture = nullptr;
kglTexture* text2Texture = nullptr;
kglTexture* text3Texture = nullptr;
kglTexture* text4Texture = nullptr;
kglTexture* quilsen1Texture = nullptr;
kglTexture* quilsen2Texture = nullptr;
kglTexture* quilsen3Texture = nullptr;
kglTexture* quilsen4Texture = nullptr;
kglTexture* quilsen5Texture = nullptr;
kglTexture* orvin1Texture = nullptr;
kglTexture* orvin2Texture = nullptr;
kglTexture* mabre1Texture = nullptr;
kglTexture* mabre2Texture = nullptr;
kglTexture* helikopterTexture = nullptr;
kglTexture* helikopter2Texture = nullptr;
