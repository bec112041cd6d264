// The waveGrid scene.
#include "scenes.h"
#include "demo_script.h"

void waveGridSetup() {
  if (!beginSetup(kWaveGridCode)) return;
  finishSetup(kWaveGridCode);
}

void waveGridDraw() {}

