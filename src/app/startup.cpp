#include "startup.h"

#include "display.h"
#include "loading.h"
#include "resources.h"
#include "demo_script.h"
#include "settings.h"
#include "stop_signal.h"
#include "timeline.h"

namespace {

// The picture and alpha steps of the loading table.
kglTexture* ownAlpha(kglTexture* texture) {
  texture->setAlpha(255);
  texture->copyAlphaFrom(*texture);
  texture->upload();
  return texture;
}

kglTexture* alphaFrom(kglTexture* texture, const char* alphaFile, int components) {
  kglTexture* mask = new kglTexture(alphaFile, components, true);
  texture->setAlpha(255);
  texture->copyAlphaFrom(*mask);
  texture->upload();
  delete mask;
  return texture;
}

kglTexture* picture(const char* fileName, int components) {
  return new kglTexture(fileName, components, true);
}

// The loading table, one entry per step in the order they run. Between two steps a stop signal
// is looked at: once one has come the rest is left out, and the caller shuts down what was built.
using LoadingStep = void (*)();
const LoadingStep kLoadingSteps[] = {
    [] {
      initLoadingScreen();
      showLoadingProgress(0.1);
    },
    [] {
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
    },
    [] { sinetunnelTexture = new GeneratedTexture("data/sinetunnel.tex", 512, 4, true); },
    [] { showLoadingProgress(0.23); },
    [] { showLoadingProgress(0.27); },
    [] {
      sinetunnelTexture->setAlpha(255);
      sinetunnelTexture->copyAlphaFrom(*sinetunnelTexture);
      sinetunnelTexture->upload();
    },
    [] { showLoadingProgress(0.3); },
    [] { greenwobbelTexture = new GeneratedTexture("data/greenwobbel.tex", 256, 3, true); },
    [] { redwobbelTexture = new GeneratedTexture("data/redwobbel.tex", 256, 3, true); },
    [] { bluesineTexture = new GeneratedTexture("data/bluesine.tex", 256, 3, true); },
    [] { showLoadingProgress(0.4); },
    [] { cloud1Texture = ownAlpha(picture("data/cloud1.hwl", 4)); },
    [] { flareTexture = picture("data/flare.hwl", 3); },
    [] { showLoadingProgress(0.5); },
    [] { intro1Texture = picture("data/intro1.hwl", 3); },
    [] { intro2Texture = picture("data/intro2.hwl", 3); },
    [] { showLoadingProgress(0.6); },
    [] { text1Texture = ownAlpha(picture("data/text1.hwl", 4)); },
    [] { text2Texture = ownAlpha(picture("data/text2.hwl", 4)); },
    [] { text3Texture = ownAlpha(picture("data/text3.hwl", 4)); },
    [] { text4Texture = ownAlpha(picture("data/text4.hwl", 4)); },
    [] { showLoadingProgress(0.7); },
    [] { quilsen1Texture = alphaFrom(picture("data/quilsen1.hwl", 4), "data/quilsen1_alpha.hwl", 3); },
    [] { quilsen3Texture = alphaFrom(picture("data/quilsen3.hwl", 4), "data/quilsen3_alpha.hwl", 3); },
    [] { showLoadingProgress(0.725); },
    [] { orvin1Texture = alphaFrom(picture("data/orvin1.hwl", 4), "data/orvin1_alpha.hwl", 3); },
    [] { showLoadingProgress(0.75); },
    [] { quilsen5Texture = alphaFrom(picture("data/quilsen5.hwl", 4), "data/quilsen5_alpha.hwl", 3); },
    [] { showLoadingProgress(0.775); },
    [] { mabre1Texture = alphaFrom(picture("data/mabre1.hwl", 4), "data/mabre1_alpha.hwl", 3); },
    [] { showLoadingProgress(0.8); },
    [] { quilsen2Texture = ownAlpha(picture("data/quilsen2.hwl", 4)); },
    [] { quilsen4Texture = ownAlpha(picture("data/quilsen4.hwl", 4)); },
    [] { orvin2Texture = ownAlpha(picture("data/orvin2.hwl", 4)); },
    [] { mabre2Texture = ownAlpha(picture("data/mabre2.hwl", 4)); },
    [] { showLoadingProgress(0.9); },
    [] {
      helikopterTexture = alphaFrom(picture("data/helikopter.hwl", 4), "data/helikopter_alpha.hwl", 4);
    },
    [] { helikopter2Texture = ownAlpha(picture("data/helikopter2.hwl", 4)); },
    [] {
      buildTimeline();
      showLoadingProgress(1.0);
      delete loadingTexture;
      loadingTexture = nullptr;
    },
};

}  // namespace

bool loadShow() {
  for (LoadingStep step : kLoadingSteps) {
    if (stopSignal() != 0) return false;
    step();
  }
  return true;
}

void releaseShow() {
  // Still there only when loading was cut short.
  delete loadingTexture;
  loadingTexture = nullptr;
  for (kglTexture** slot :
       {&cloud1Texture, &flareTexture, &text1Texture, &text2Texture, &text3Texture, &text4Texture,
        &mabre1Texture, &orvin1Texture, &quilsen1Texture, &mabre2Texture, &orvin2Texture,
        &quilsen2Texture, &quilsen3Texture, &quilsen4Texture, &quilsen5Texture, &helikopterTexture,
        &helikopter2Texture, &intro1Texture, &intro2Texture}) {
    delete *slot;
    *slot = nullptr;
  }
  for (GeneratedTexture** slot :
       {&bluesineTexture, &sinetunnelTexture, &greenwobbelTexture, &redwobbelTexture}) {
    delete *slot;
    *slot = nullptr;
  }
  delete lightBeam;
  lightBeam = nullptr;
  delete camera;
  camera = nullptr;
  delete particles;
  particles = nullptr;
}
