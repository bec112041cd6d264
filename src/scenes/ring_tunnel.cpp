// The ringTunnel scene.
#include "scenes.h"
#include "demo_script.h"

void ringTunnelSetup() {
  if (!beginSetup(kRingTunnelCode)) return;
  finishSetup(kRingTunnelCode);
}

void ringTunnelDraw() {}

void ringTunnelPostSwap() {}
