// The diskRings scene.
#include "scenes.h"
#include "demo_script.h"

void diskRingsSetup() {
  if (!beginSetup(kDiskRingsCode)) return;
  finishSetup(kDiskRingsCode);
}

void diskRingsDraw() {}

