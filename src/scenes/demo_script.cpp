#include "demo_script.h"

#include <cstring>

void noOpScene() {}

int sceneAt(int32_t ms) {
  int scene = 0;
  for (int s = 1; s < kSceneCount; ++s)
    if (kSceneTable[s].start <= ms) scene = s;
  return scene;
}

const char* sceneName(int scene) { return scene >= 0 && scene < kSceneCount ? kSceneTable[scene].name : nullptr; }

int sceneByName(const char* name) {
  for (int s = 0; name && s < kSceneCount; ++s)
    if (std::strcmp(kSceneTable[s].name, name) == 0) return s;
  return -1;
}
