// The cloudBall scene.
#include "scenes.h"
#include "demo_script.h"

void cloudBallSetup() {
  if (!beginSetup(kCloudBallCode)) return;
  finishSetup(kCloudBallCode);
}

void cloudBallDraw() {}

void cloudBallPostSwap() {}
