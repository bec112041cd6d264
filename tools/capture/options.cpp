/*
 * Turns the command line into CaptureOptions in two stages: the loop checks each value alone, then
 * the tests after it refuse combinations that do not fit. Fields are set as they are read, so a
 * failed parse can leave the struct partly changed. Benchmark is settled first, then a single
 * frame, then a folder or video, and each mode returns before the tests of the later ones.
 */
#include "options.h"

#include <cstdlib>
#include <cstring>

#include "option_values.h"
#include "show_time.h"

namespace {

bool endsWith(const std::string& s, const char* suffix) {
  // The length is compared first because s.size() - n is unsigned and would wrap for a string
  // shorter than the suffix.
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// The defaults quoted here repeat those in CaptureOptions, such as 2:55.900 for a toMs of 175900,
// so the two must change together.
const char* captureUsage() {
  return "usage: vireolux-capture [options]\n"
         "  --out DIR/             PNG frames into DIR\n"
         "  --out FILE.mp4|.mkv    a video (H.264, yuv420p) with the soundtrack, through ffmpeg\n"
         "  --frame TIME --out F.png\n"
         "                         the single frame the show draws at TIME\n"
         "  --benchmark [--json]   load time and frames per second of every scene\n"
         "  --size WxH             picture size (default 800x600)\n"
         "  --fps N | N/M          frame rate (default 60)\n"
         "  --from TIME --to TIME  time range (default: the whole show, 0 to 2:55.900)\n"
         "  --data DIR             the data folder (default ./data)\n"
         "  --seconds S            benchmark time per scene (default 3)\n"
         "  --workers N            threads that decode and replay while loading (default: one per\n"
         "                         hardware thread; at most 4 start; 0: all on the loading thread)\n"
         "  --quiet                no progress bar\n"
         "TIME is milliseconds (38364), m:ss.mmm (0:38.364) or a scene's name, its start (\"flare field\",\n"
         "  Flare-Field, flare_field). Scenes: title, wave grid, cloud ball, flare field, ring tunnel,\n"
         "  disk rings, red panel, light box, wave sheets, blue cube, finale.\n"
         "A video needs an even width and height. A folder or video is written under a temporary\n"
         "name beside it and takes its name only when complete.\n";
}

bool parseCaptureOptions(int argc, char** argv, CaptureOptions& o, std::string& error) {
  bool haveOut = false, haveFrom = false, haveTo = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Null when arg is the last argument. A branch that takes a value tests this through needValue
    // and then steps i past it, so the value is not read as an option.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needValue = [&]() {
      if (!value) error = arg + " needs a value";
      return value != nullptr;
    };
    int64_t v = 0;
    if (arg == "--size") {
      if (!needValue()) return false;
      if (!parseSize(value, o.width, o.height)) {
        error = std::string("--size takes WxH with each side from 16 to 8192, not '") + value + "'";
        return false;
      }
      ++i;
    } else if (arg == "--fps") {
      if (!needValue()) return false;
      const char* slash = std::strchr(value, '/');
      int64_t n = 0, d = 1;
      const bool ok = slash ? parseInt(std::string(value, slash).c_str(), 1, 1000000, n) &&
                                  parseInt(slash + 1, 1, 1000000, d)
                            : parseInt(value, 1, 1000000, n);
      // Compares n / d with 1000 without dividing, so no fraction is lost: 60000/1001 passes
      // because 60000 is below 1001000, while 2001/2 fails because 2001 is above 2000.
      if (!ok || n > d * 1000) {
        error = std::string("--fps takes N or N/M, at most 1000 frames a second, not '") + value + "'";
        return false;
      }
      o.fpsNumerator = n;
      o.fpsDenominator = d;
      ++i;
    } else if (arg == "--from" || arg == "--to" || arg == "--frame") {
      if (!needValue()) return false;
      int32_t ms = 0;
      if (!parseShowTime(value, ms)) {
        error = arg + " takes a time from 0 to 2:55.900 (the end of the show) or a scene's name, not '" +
                value + "'";
        return false;
      }
      // The flags record that the option was given, which the value cannot show: --from 0 equals
      // the default but still conflicts with --frame.
      if (arg == "--from") o.fromMs = ms, haveFrom = true;
      if (arg == "--to") o.toMs = ms, haveTo = true;
      if (arg == "--frame") o.frameMs = ms;
      ++i;
    } else if (arg == "--out") {
      if (!needValue()) return false;
      o.out = value;
      haveOut = true;
      ++i;
    } else if (arg == "--data") {
      if (!needValue()) return false;
      o.dataDir = value;
      ++i;
    } else if (arg == "--seconds") {
      if (!needValue()) return false;
      char* end = nullptr;
      o.benchmarkSeconds = std::strtod(value, &end);
      // strtod leaves end at the first character it did not use, so 3s is refused. The range test
      // is negated as a whole to refuse NaN too, for which both comparisons are false; an empty
      // value gives 0 and fails the lower bound.
      if (*end != '\0' || !(o.benchmarkSeconds > 0 && o.benchmarkSeconds <= 600)) {
        error = std::string("--seconds takes a number of seconds from 0 to 600, not '") + value + "'";
        return false;
      }
      ++i;
    } else if (arg == "--workers") {
      if (!needValue()) return false;
      if (!parseInt(value, 0, 256, v)) {
        error = std::string("--workers takes a number of threads from 0 to 256, not '") + value + "'";
        return false;
      }
      o.loadingWorkers = static_cast<int>(v);
      ++i;
    } else if (arg == "--benchmark") {
      o.benchmark = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--quiet") {
      o.quiet = true;
    } else if (arg == "--help" || arg == "-h") {
      // An empty message with a false result tells a request for help from a mistake, since the
      // other failures here set a text.
      error = "";
      return false;
    } else {
      error = "unknown option '" + arg + "'";
      return false;
    }
  }
  if (o.benchmark) {
    // frameMs starts at -1, so 0 or more means that --frame was given, the very first millisecond
    // included.
    if (haveOut || o.frameMs >= 0) {
      error = "--benchmark writes no pictures: leave out --out and --frame";
      return false;
    }
    return true;
  }
  if (o.json) {
    error = "--json goes with --benchmark";
    return false;
  }
  if (!haveOut) {
    error = "say where the pictures go with --out DIR/, --out FILE.mp4 or --frame TIME --out FILE.png";
    return false;
  }
  if (o.frameMs >= 0) {
    if (haveFrom || haveTo) {
      error = "--frame takes no --from or --to";
      return false;
    }
    if (!endsWith(o.out, ".png")) {
      error = "--frame writes one PNG: --out must end in .png";
      return false;
    }
    return true;
  }
  if (o.fromMs > o.toMs) {
    error = "--from must not lie after --to";
    return false;
  }
  // An empty --out is refused here as well, which matters because openFrameSink reads the last
  // character of the path to choose between a folder and a video.
  if (!endsWith(o.out, "/") && !endsWith(o.out, ".mp4") && !endsWith(o.out, ".mkv")) {
    error = "--out is a folder ending in / (PNG frames) or a .mp4 or .mkv video";
    return false;
  }
  if (!endsWith(o.out, "/") && (o.width % 2 != 0 || o.height % 2 != 0)) {
    // H.264 in yuv420p keeps one colour sample for every 2x2 pixels.
    const int w = o.width + o.width % 2, h = o.height + o.height % 2;
    // Adding the remainder rounds a side up and subtracting it rounds down: 801x601 suggests
    // 802x602 or 800x600, and a side that is already even stays the same in both.
    error = "a video needs an even width and height, and " + std::to_string(o.width) + "x" +
            std::to_string(o.height) + " is not: try --size " + std::to_string(w) + "x" + std::to_string(h) +
            " or " + std::to_string(o.width - o.width % 2) + "x" + std::to_string(o.height - o.height % 2) +
            ", or PNG frames (--out DIR/)";
    return false;
  }
  return true;
}
