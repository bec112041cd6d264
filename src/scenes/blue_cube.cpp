// The blueCube scene.
#include "scenes.h"
#include "demo_script.h"

void blueCubeSetup() {
  if (!beginSetup(kBlueCubeCode)) return;
  finishSetup(kBlueCubeCode);
}

void blueCubeDraw() {}

