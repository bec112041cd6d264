// The flareField scene.
#include "scenes.h"
#include "demo_script.h"

void flareFieldSetup() {
  if (!beginSetup(kFlareFieldCode)) return;
  finishSetup(kFlareFieldCode);
}

void flareFieldDraw() {}

void flareFieldPostSwap() {}
