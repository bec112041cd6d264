// The finale scene.
#include "scenes.h"
#include "demo_script.h"

void finaleSetup() {
  if (!beginSetup(kFinaleCode)) return;
  finishSetup(kFinaleCode);
}

void finaleDraw() {}

void finalePostSwap() {}
