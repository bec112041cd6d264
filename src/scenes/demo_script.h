// The demo script: which scene owns which millisecond of the show, as one table in show order.
#pragma once

#include <cstdint>
#include <iterator>

#include "scene_setup.h"
#include "scenes.h"

using SceneCallback = void (*)();
void noOpScene();  // a table entry with nothing to do

struct SceneEntry {
  int32_t start;  // the scene's first millisecond
  int32_t code;   // its set-up guard's code
  SceneCallback setup, draw, postSwap;
};

constexpr int kSceneCount = 11;

// In show order; noOpScene where a scene needs no work after the swap.
constexpr SceneEntry kSceneTable[] = {
    {0, kTitleCode, titleSetup, titleDraw, titlePostSwap},
    {9375, kWaveGridCode, waveGridSetup, waveGridDraw, noOpScene},
    {26673, kCloudBallCode, cloudBallSetup, cloudBallDraw, cloudBallPostSwap},
    {37364, kFlareFieldCode, flareFieldSetup, flareFieldDraw, flareFieldPostSwap},
    {58679, kRingTunnelCode, ringTunnelSetup, ringTunnelDraw, ringTunnelPostSwap},
    {80081, kDiskRingsCode, diskRingsSetup, diskRingsDraw, noOpScene},
    {90653, kRedPanelCode, redPanelSetup, redPanelDraw, noOpScene},
    {111961, kLightBoxCode, lightBoxSetup, lightBoxDraw, lightBoxPostSwap},
    {122635, kWaveSheetsCode, waveSheetsSetup, waveSheetsDraw, noOpScene},
    {143942, kBlueCubeCode, blueCubeSetup, blueCubeDraw, noOpScene},
    {165213, kFinaleCode, finaleSetup, finaleDraw, finalePostSwap},
};
static_assert(std::size(kSceneTable) == kSceneCount, "one row for each of the eleven scenes");

namespace demo_script_checks {
constexpr bool wellFormed() {
  for (int s = 0; s < kSceneCount; ++s) {
    if (s == 0 ? kSceneTable[s].start != 0 : kSceneTable[s].start <= kSceneTable[s - 1].start) return false;
    if (kSceneTable[s].code == 0) return false;  // 0 is the guard's "nothing set up yet"
    for (int t = 0; t < s; ++t)
      if (kSceneTable[t].code == kSceneTable[s].code) return false;
  }
  return true;
}
}  // namespace demo_script_checks
static_assert(demo_script_checks::wellFormed(),
              "scenes start at 0 and in rising order, each with its own code other than 0");
