// The presentation's entry. It takes no command line and expects data/ in its working directory.
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "display.h"
#include "os.h"
#include "settings.h"
#include "timeline.h"

int main() {
  StartupSettings& settings = startupSettings;
  // Until the configuration dialog exists, tests choose a window instead of full screen here.
  if (const char* windowed = std::getenv("VIREOLUX_TEST_WINDOWED"); windowed && std::strcmp(windowed, "1") == 0)
    settings.fullscreen = false;

  openDisplay("Vireolux", settings.width, settings.height, settings.colorBits, settings.fullscreen);
  glViewport(0, 0, settings.width, settings.height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClearDepth(1.0);

  startTick = os::tickCount();
  runTimeline();
  closeDisplay();
  return 0;
}
