#include "demo_script.h"

void noOpScene() {}

int sceneAt(int32_t ms) {
  int scene = 0;
  for (int s = 1; s < kSceneCount; ++s)
    if (kSceneTable[s].start <= ms) scene = s;
  return scene;
}

const char* sceneName(int scene) { return scene >= 0 && scene < kSceneCount ? kSceneTable[scene].name : nullptr; }

namespace {

// Names are typed on command lines, where a space needs quotes: "Flare-Field", "flare_field" and
// "flare field" are one name. Each separator stands for exactly one space.
char folded(char c) {
  if (c == '-' || c == '_') return ' ';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const char* table, const char* typed) {
  for (; *table && *typed; ++table, ++typed)
    if (folded(*table) != folded(*typed)) return false;
  return *table == *typed;
}

}  // namespace

int sceneByName(const char* name) {
  for (int s = 0; name && s < kSceneCount; ++s)
    if (sameName(kSceneTable[s].name, name)) return s;
  return -1;
}
