#include "startup.h"

#include <vector>

#include "display.h"
#include "loading.h"
#include "resources.h"
#include "settings.h"
#include "show_seek.h"
#include "show_textures.h"
#include "stop_signal.h"
#include "timeline.h"

namespace {

void startLoading() {
  initLoadingScreen();
  showLoadingProgress(0.1);
}

void makeShowObjects() {
  camera = new Camera(0, 0, 0, 0, 0, -1, 0, 1, 0);
  particles = new ParticleSystem(400);
  beamVector[0] = 0.02;
  beamVector[1] = 0.1;
  beamVector[2] = 0.8;
  lightBeam = new LightBeam(256, 1500, 20, 31, 30, true);
  lightBeam->setColour(0.6, 0.4, 0.16, 1.0);
  lightBeam->setVector(beamVector[0], beamVector[1], beamVector[2]);
  lightBeam->updateStep();
  showLoadingProgress(0.2);
}

void finishLoading() {
  buildTimeline();
  showLoadingProgress(1.0);
  delete loadingTexture;
  loadingTexture = nullptr;
}

// One step of loading. Between two steps a stop signal is looked at: once one has come the rest is
// left out, and the caller shuts down what was built.
struct LoadingStep {
  enum Kind { Run, Make, LateAlpha, Frame } kind;
  void (*run)();
  const ShowTexture* texture;
  double progress;
};

// The steps in the order they run: the loading screen and the show's objects, then the texture
// table row by row with its loading frames, then the timeline.
std::vector<LoadingStep> loadingSteps() {
  std::vector<LoadingStep> steps{{LoadingStep::Run, startLoading, nullptr, 0},
                                 {LoadingStep::Run, makeShowObjects, nullptr, 0}};
  for (const ShowTexture& row : kShowTextures) {
    steps.push_back({LoadingStep::Make, nullptr, &row, 0});
    if (row.framesBeforeAlpha[0] != 0) {
      for (double frame : row.framesBeforeAlpha)
        if (frame != 0) steps.push_back({LoadingStep::Frame, nullptr, nullptr, frame});
      steps.push_back({LoadingStep::LateAlpha, nullptr, &row, 0});
    }
    if (row.progress != 0) steps.push_back({LoadingStep::Frame, nullptr, nullptr, row.progress});
  }
  steps.push_back({LoadingStep::Run, finishLoading, nullptr, 0});
  return steps;
}

void runStep(const LoadingStep& step) {
  switch (step.kind) {
    case LoadingStep::Run: step.run(); break;
    case LoadingStep::Make: makeShowTexture(*step.texture); break;
    case LoadingStep::LateAlpha: takeShowTextureAlpha(*step.texture); break;
    case LoadingStep::Frame: showLoadingProgress(step.progress); break;
  }
}

}  // namespace

bool loadShow() {
  for (const LoadingStep& step : loadingSteps()) {
    if (stopSignal() != 0) return false;
    runStep(step);
  }
  rememberShowStart();
  return true;
}

void releaseShow() {
  // Still there only when loading was cut short.
  delete loadingTexture;
  loadingTexture = nullptr;
  // The textures in reverse loading order, then the objects made before them, also in reverse.
  for (int k = kShowTextureCount - 1; k >= 0; --k) releaseShowTexture(kShowTextures[k]);
  delete lightBeam;
  lightBeam = nullptr;
  delete particles;
  particles = nullptr;
  delete camera;
  camera = nullptr;
}
