// The title scene.
#include "scenes.h"
#include "demo_script.h"

void titleSetup() {
  if (!beginSetup(kTitleCode)) return;
  finishSetup(kTitleCode);
}

void titleDraw() {}

void titlePostSwap() {}
