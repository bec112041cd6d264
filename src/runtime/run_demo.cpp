// The program from start to end: configuration, display, loading, music, the show, shutdown.
#include "config_dialog.h"
#include "display.h"
#include "fatal.h"
#include "music.h"
#include "os.h"
#include "settings.h"
#include "startup.h"
#include "timeline.h"

int runDemo() {
  startupSettings = StartupSettings{};
  // FatalError ends the process, so nothing below runs after a failed dialog.
  if (runConfigDialog() == -1) FatalError("Startup Dialog", "Can`t create startup dialog");
  openDisplay("Vireolux", startupSettings.width, startupSettings.height, startupSettings.colorBits,
              startupSettings.fullscreen);
  loadShow();
  startMusic("data/ostravel.mp3", startupSettings.music);
  // Frames index the timeline by the ticks since this one; taken before loading, it would make the
  // show skip the milliseconds spent there.
  startTick = os::tickCount();
  runTimeline();

  stopMusic();
  releaseShow();
  closeDisplay();
  os::quit();
  return 0;
}
