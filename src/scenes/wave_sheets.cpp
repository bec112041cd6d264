// The waveSheets scene.
#include "scenes.h"
#include "demo_script.h"

void waveSheetsSetup() {
  if (!beginSetup(kWaveSheetsCode)) return;
  finishSetup(kWaveSheetsCode);
}

void waveSheetsDraw() {}

