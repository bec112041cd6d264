// The lightBox scene.
#include "scenes.h"
#include "demo_script.h"

void lightBoxSetup() {
  if (!beginSetup(kLightBoxCode)) return;
  finishSetup(kLightBoxCode);
}

void lightBoxDraw() {}

void lightBoxPostSwap() {}
