/*
 * Lets a scene's set-up run, camera reset first, until finishSetup records its code.
 */
#include "scene_setup.h"

#include "helpers.h"

int32_t setupState = 0;

bool beginSetup(int32_t code) {
  if (setupState == code) return false;
  resetCamera();
  return true;
}

void finishSetup(int32_t code) { setupState = code; }
