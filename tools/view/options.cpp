/*
 * Reads the command line into ViewOptions in one pass, then checks and completes the options that
 * depend on each other. Times and scene names both end up as milliseconds, so the later checks
 * compare plain numbers. A failure returns false with a message in error, and a request for help
 * returns false with error empty; the options may be partly filled by then.
 */
#include "options.h"

#include <cstring>

#include "demo_script.h"
#include "option_values.h"
#include "show_time.h"

const char* viewUsage() {
  return "usage: vireolux-view [options]\n"
         "  --data DIR             the data folder (default ./data)\n"
         "  --size WxH             picture size (default 800x600); the window shows it scaled\n"
         "  --at TIME              start there (default: the start, or the loop's start)\n"
         "  --loop SCENE|FROM-TO   play one scene, or FROM up to TO, over and over\n"
         "  --mute                 no sound (the music still runs, silently)\n"
         "  --verbose              each seek's time and the sound's offset from the picture\n"
         "TIME is milliseconds (38364), m:ss.mmm (0:38.364) or a scene's name (\"flare field\",\n"
         "  Flare-Field, flare_field).\n"
         "Scenes: title, wave grid, cloud ball, flare field, ring tunnel, disk rings, red panel,\n"
         "        light box, wave sheets, blue cube, finale.\n"
         "Keys: Space pause/resume; Left/Right 1 s back/forward (Shift: 10 s; Ctrl: one frame\n"
         "  at 60 fps, pausing); Page Up/Down the start of this scene (the previous one within\n"
         "  its first second) / of the next; Home the show's start; L loop this scene (again:\n"
         "  no loop); M mute; R reload the data folder; Escape or Q quit.\n";
}

namespace {

// "SCENE" or "FROM-TO". A scene's name may be written with '-' for its space ("flare-field"), so
// a range splits at the first '-' that leaves a time on either side ("flare-field-ring-tunnel").
bool parseLoop(const char* value, ViewOptions& o) {
  // The whole value is tried as a scene first, because a name written with '-' would otherwise be
  // searched for a range.
  const int scene = sceneByName(value);
  if (scene >= 0) {
    o.loop = LoopKind::Scene;
    // The scene is recorded by its start alone; loopToMs is left as it was and has no meaning for
    // a scene loop.
    o.loopFromMs = kSceneTable[scene].start;
    return true;
  }
  for (const char* dash = std::strchr(value, '-'); dash; dash = std::strchr(dash + 1, '-')) {
    const std::string from(value, dash);
    // Parsed into locals, so a split that fails halfway leaves the options untouched.
    int32_t fromMs = 0, toMs = 0;
    if (parseShowTime(from.c_str(), fromMs) && parseShowTime(dash + 1, toMs)) {
      o.loop = LoopKind::Range;
      o.loopFromMs = fromMs;
      o.loopToMs = toMs;
      return true;
    }
  }
  return false;
}

}  // namespace

bool parseViewOptions(int argc, char** argv, ViewOptions& o, std::string& error) {
  // atMs alone cannot tell a start the user gave from its default, and the checks after the loop
  // need to know.
  bool haveAt = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // Sets the message itself, so each caller only has to return. On success the caller steps i
    // past the value, or the value would be read as an option next.
    auto needValue = [&]() {
      if (!value) error = arg + " needs a value";
      return value != nullptr;
    };
    if (arg == "--data") {
      if (!needValue()) return false;
      o.dataDir = value;
      ++i;
    } else if (arg == "--size") {
      if (!needValue()) return false;
      if (!parseSize(value, o.width, o.height)) {
        error = std::string("--size takes WxH with each side from 16 to 8192, not '") + value + "'";
        return false;
      }
      ++i;
    } else if (arg == "--at") {
      if (!needValue()) return false;
      if (!parseShowTime(value, o.atMs)) {
        error = std::string("--at takes a time from 0 to 2:55.900 or a scene's name, not '") + value + "'";
        return false;
      }
      haveAt = true;
      ++i;
    } else if (arg == "--loop") {
      if (!needValue()) return false;
      if (!parseLoop(value, o)) {
        error = std::string("--loop takes a scene's name or FROM-TO (two times), not '") + value + "'";
        return false;
      }
      ++i;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      // The empty error is what makes main print the usage to stdout and return 0.
      error = "";
      return false;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  // Checked after all arguments are read, so --at and --loop may come in either order. FROM equal
  // to TO is refused as well, since TO is exclusive and nothing would be left to play.
  if (o.loop == LoopKind::Range && o.loopFromMs >= o.loopToMs) {
    error = "--loop FROM-TO needs FROM before TO";
    return false;
  }
  if (o.loop == LoopKind::Scene) {
    // Both moments are turned into scenes, so any time within the looped scene is accepted, not
    // just its start.
    if (haveAt && sceneAt(o.atMs) != sceneAt(o.loopFromMs)) {
      error = "--at must lie in the scene that --loop plays";
      return false;
    }
  } else if (o.loop == LoopKind::Range) {
    // For a range of 10000-20000, --at 19999 passes and 20000 is refused.
    if (haveAt && (o.atMs < o.loopFromMs || o.atMs >= o.loopToMs)) {
      error = "--at must lie in the --loop range (from FROM, before TO)";
      return false;
    }
  }
  // The viewer loops the scene that holds its start time, so without --at a scene loop depends on
  // this line to play the scene asked for. A range starts at FROM the same way.
  if (o.loop != LoopKind::None && !haveAt) o.atMs = o.loopFromMs;
  return true;
}
