// The program from start to end: configuration, display, loading, music, the show, shutdown.
#include <cstdio>
#include <cstdlib>

#include "config_dialog.h"
#include "display.h"
#include "fatal.h"
#include "music.h"
#include "os.h"
#include "settings.h"
#include "startup.h"
#include "stop_signal.h"
#include "timeline.h"

int runDemo() {
  startupSettings = StartupSettings{};
  if (runConfigDialog() == -1) FatalError("Startup Dialog", "Can`t create startup dialog");
  // Until here a stop signal ends the process at once, which leaves nothing behind. From here on
  // it leads to the shutdown below, so that a full-screen mode is never left switched.
  catchStopSignals();
  openDisplay("Vireolux", startupSettings.width, startupSettings.height, startupSettings.colorBits,
              startupSettings.fullscreen);
  if (loadShow()) {
    startMusic("data/ostravel.mp3", startupSettings.music);
    startTick = os::tickCount();
    runTimeline();
    stopMusic();
  }

  releaseShow();
  closeDisplay();
  os::quit();
  // The loading trace of the tests ends here, however the show ended.
  if (std::getenv("VIREOLUX_TRACE_LOADING")) std::fprintf(stderr, "released\n");
  endByStopSignal();
  return 0;
}
