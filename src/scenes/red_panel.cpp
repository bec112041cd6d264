// The redPanel scene.
#include "scenes.h"
#include "demo_script.h"

void redPanelSetup() {
  if (!beginSetup(kRedPanelCode)) return;
  finishSetup(kRedPanelCode);
}

void redPanelDraw() {}

