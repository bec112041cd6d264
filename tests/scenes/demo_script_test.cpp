#include <gtest/gtest.h>

#include "demo_script.h"
#include "resources.h"
#include "scenes.h"
#include "timeline.h"
#include "../support/gl_context.h"

namespace {

TEST(DemoScript, EveryMillisecondBelongsToItsSceneAndBoundariesToTheLaterOne) {
  setupState = 42;
  buildTimeline();
  EXPECT_EQ(setupState, 0);
  struct Slot {
    int32_t ms;
    SceneCallback setup, draw, postSwap;
  };
  const Slot slots[] = {
      {0, titleSetup, titleDraw, titlePostSwap},
      // The set-up stays in place for the scene's whole range (its guard makes it run once), so
      // a slow frame that skips the scene's first 101 ms still sets the scene up.
      {101, titleSetup, titleDraw, titlePostSwap},
      {9374, titleSetup, titleDraw, titlePostSwap},
      {9375, waveGridSetup, waveGridDraw, noOpScene},
      {26672, waveGridSetup, waveGridDraw, noOpScene},
      {26673, cloudBallSetup, cloudBallDraw, cloudBallPostSwap},
      {37364, flareFieldSetup, flareFieldDraw, flareFieldPostSwap},
      {58679, ringTunnelSetup, ringTunnelDraw, ringTunnelPostSwap},
      {80081, diskRingsSetup, diskRingsDraw, noOpScene},
      {90653, redPanelSetup, redPanelDraw, noOpScene},
      {111961, lightBoxSetup, lightBoxDraw, lightBoxPostSwap},
      {122635, waveSheetsSetup, waveSheetsDraw, noOpScene},
      {143942, blueCubeSetup, blueCubeDraw, noOpScene},
      {165212, blueCubeSetup, blueCubeDraw, noOpScene},
      {165213, finaleSetup, finaleDraw, finalePostSwap},
      {176400, finaleSetup, finaleDraw, finalePostSwap},
  };
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.ms);
    EXPECT_EQ(setupTable[s.ms], s.setup);
    EXPECT_EQ(drawTable[s.ms], s.draw);
    EXPECT_EQ(postSwapTable[s.ms], s.postSwap);
  }
  clearTimeline();
}

TEST(DemoScript, SetUpRunsOncePerScene) {
  TestGlContext gl;
  camera = new Camera(0, 0, 0, 0, 0, -1, 0, 1, 0);
  particles = new ParticleSystem(400);  // the flare field sets its flares up
  buildTimeline();
  elapsedMs = 26673;
  setupTable[26673]();
  EXPECT_EQ(setupState, kCloudBallCode);

  camera->set(0, 0, 5, 0, 0, 0, 0, 1, 0);  // a scene moved the camera
  elapsedMs = 26700;
  setupTable[26700]();  // the guard returns at once
  EXPECT_EQ(camera->eyeZ, 5.0);

  elapsedMs = 37364;
  setupTable[37364]();
  EXPECT_EQ(setupState, kFlareFieldCode);
  delete camera;
  camera = nullptr;
  delete particles;
  particles = nullptr;
  clearTimeline();
}

}  // namespace
