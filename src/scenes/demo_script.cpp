#include "demo_script.h"

#include "helpers.h"
#include "scenes.h"
#include "timeline.h"

int32_t setupState = 0;

namespace {

struct SceneSlots {
  SceneCallback setup, draw, postSwap;
};

// In show order; noOpScene where a scene needs no work after the swap.
const SceneSlots kScenes[11] = {
    {titleSetup, titleDraw, titlePostSwap},
    {waveGridSetup, waveGridDraw, noOpScene},
    {cloudBallSetup, cloudBallDraw, cloudBallPostSwap},
    {flareFieldSetup, flareFieldDraw, flareFieldPostSwap},
    {ringTunnelSetup, ringTunnelDraw, ringTunnelPostSwap},
    {diskRingsSetup, diskRingsDraw, noOpScene},
    {redPanelSetup, redPanelDraw, noOpScene},
    {lightBoxSetup, lightBoxDraw, lightBoxPostSwap},
    {waveSheetsSetup, waveSheetsDraw, noOpScene},
    {blueCubeSetup, blueCubeDraw, noOpScene},
    {finaleSetup, finaleDraw, finalePostSwap},
};

void fill(SceneCallback* table, int32_t first, int32_t last, SceneCallback callback) {
  for (int32_t i = first; i <= last; ++i) table[i] = callback;
}

}  // namespace

void buildTimeline() {
  clearTimeline();
  // Each range includes the next scene's first millisecond, which that scene then overwrites:
  // a boundary belongs to the later scene. The set-up callback covers its scene's whole range, not
  // only its first 101 ms, so that a slow machine whose frames jump over the start of a scene
  // still sets the scene up on its first frame; the guard makes it run once.
  for (int s = 0; s < 11; ++s) {
    const int32_t first = kSceneStarts[s];
    const int32_t last = s + 1 < 11 ? kSceneStarts[s + 1] : kTimelineLength - 1;
    fill(setupTable, first, last, kScenes[s].setup);
    fill(drawTable, first, last, kScenes[s].draw);
    fill(postSwapTable, first, last, kScenes[s].postSwap);
  }
  setupState = 0;
}

bool beginSetup(int32_t code) {
  if (setupState == code) return false;
  resetCamera();
  return true;
}

void finishSetup(int32_t code) { setupState = code; }
