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
  const char* name;  // what the tools call it: the benchmark's rows, the viewer's title and options
};

constexpr int kSceneCount = 11;

// In show order; noOpScene where a scene needs no work after the swap.
constexpr SceneEntry kSceneTable[] = {
    {0, kTitleCode, titleSetup, titleDraw, titlePostSwap, "title"},
    {9375, kWaveGridCode, waveGridSetup, waveGridDraw, noOpScene, "wave grid"},
    {26673, kCloudBallCode, cloudBallSetup, cloudBallDraw, cloudBallPostSwap, "cloud ball"},
    {37364, kFlareFieldCode, flareFieldSetup, flareFieldDraw, flareFieldPostSwap, "flare field"},
    {58679, kRingTunnelCode, ringTunnelSetup, ringTunnelDraw, ringTunnelPostSwap, "ring tunnel"},
    {80081, kDiskRingsCode, diskRingsSetup, diskRingsDraw, noOpScene, "disk rings"},
    {90653, kRedPanelCode, redPanelSetup, redPanelDraw, noOpScene, "red panel"},
    {111961, kLightBoxCode, lightBoxSetup, lightBoxDraw, lightBoxPostSwap, "light box"},
    {122635, kWaveSheetsCode, waveSheetsSetup, waveSheetsDraw, noOpScene, "wave sheets"},
    {143942, kBlueCubeCode, blueCubeSetup, blueCubeDraw, noOpScene, "blue cube"},
    {165213, kFinaleCode, finaleSetup, finaleDraw, finalePostSwap, "finale"},
};
static_assert(std::size(kSceneTable) == kSceneCount, "one row for each of the eleven scenes");

namespace demo_script_checks {
constexpr bool wellFormed() {
  for (int s = 0; s < kSceneCount; ++s) {
    if (s == 0 ? kSceneTable[s].start != 0 : kSceneTable[s].start <= kSceneTable[s - 1].start) return false;
    if (kSceneTable[s].code == 0) return false;  // 0 is the guard's "nothing set up yet"
    if (kSceneTable[s].name == nullptr || kSceneTable[s].name[0] == '\0') return false;
    for (int t = 0; t < s; ++t)
      if (kSceneTable[t].code == kSceneTable[s].code) return false;
  }
  return true;
}
}  // namespace demo_script_checks
static_assert(demo_script_checks::wellFormed(),
              "scenes start at 0 and in rising order, each with its own code other than 0 and a name");

// The scene that owns millisecond `ms` of the show: the last one starting at or before it (the
// title for anything before 0).
int sceneAt(int32_t ms);
// The scene's name, as in the table; nullptr for a number that is no scene.
const char* sceneName(int scene);
// The scene of that name, or -1. Case does not count, and '-', '_' and ' ' are one character
// ("Flare-Field" is "flare field").
int sceneByName(const char* name);
