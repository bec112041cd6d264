/*
 * Feeds argument lists to parseCaptureOptions and checks the resulting fields or the error text.
 * The parse helper adds the program's name and builds the argv array, so the tables hold just what
 * a user would type. One test walks accepted input, with a fresh CaptureOptions per case so that
 * untouched fields show their defaults; the other walks refused input and looks for a telling
 * piece of the message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// Takes the arguments by value because argv points into these strings, which must be writable and
// outlive the call. No null pointer closes the array, so the parser has to go by the count.
bool parse(std::vector<std::string> args, CaptureOptions& o, std::string& error) {
  args.insert(args.begin(), "vireolux-capture");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return parseCaptureOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(CaptureOptions, ReadsSizesRatesAndRanges) {
  CaptureOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--size", "1280x960", "--fps", "60000/1001", "--from", "1000", "--to", "2000", "--out",
                     "show.mp4"},
                    o, error))
      << error;
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 960);
  EXPECT_EQ(o.fpsNumerator, 60000);
  EXPECT_EQ(o.fpsDenominator, 1001);
  EXPECT_EQ(o.fromMs, 1000);
  EXPECT_EQ(o.toMs, 2000);

  // Every moment takes the viewer's TIME: milliseconds, m:ss.mmm or a scene's name in any case,
  // with '-' or '_' for its space.
  const struct {
    std::vector<std::string> args;
    // A frame of -1 means that no --frame was given; without --from and --to the range is 0 to
    // 175900. In 1:00.5 the fraction is of a second: 60000 + 500 = 60500.
    int32_t frame, from, to;
  } times[] = {
      {{"--frame", "58678", "--out", "f.png"}, 58678, 0, 175900},
      {{"--frame", "0:58.678", "--out", "f.png"}, 58678, 0, 175900},
      {{"--frame", "Ring-Tunnel", "--out", "f.png"}, 58679, 0, 175900},
      {{"--from", "flare field", "--to", "1:00.5", "--out", "d/"}, -1, 37364, 60500},
      {{"--from", "2:00", "--to", "FINALE", "--out", "d/"}, -1, 120000, 165213},
      {{"--from", "wave_sheets", "--out", "v.mp4"}, -1, 122635, 175900},
  };
  for (const auto& t : times) {
    CaptureOptions c;
    ASSERT_TRUE(parse(t.args, c, error)) << t.args[1] << ": " << error;
    EXPECT_EQ(c.frameMs, t.frame) << t.args[1];
    EXPECT_EQ(c.fromMs, t.from) << t.args[1];
    EXPECT_EQ(c.toMs, t.to) << t.args[1];
  }

  CaptureOptions w;
  ASSERT_TRUE(parse({"--benchmark", "--workers", "0"}, w, error)) << error;
  // Zero workers is a valid choice and stays distinct from -1, which the field holds when
  // --workers is absent.
  EXPECT_EQ(w.loadingWorkers, 0);

  CaptureOptions odd;  // PNG frames take any size
  ASSERT_TRUE(parse({"--size", "801x601", "--out", "frames/"}, odd, error)) << error;

  CaptureOptions d;
  ASSERT_TRUE(parse({"--out", "frames/"}, d, error)) << error;
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.loadingWorkers, -1);
  EXPECT_EQ(d.fpsNumerator, 60);
  EXPECT_EQ(d.toMs, 175900);
}

TEST(CaptureOptions, RefusesWhatCannotWorkWithAMessageThatSaysWhy) {
  // A bare --size 800 lacks --out too, but the message must name --size. The largest time is
  // 175900 ms, so 3:00, which is 180000, is refused with the limit written as 2:55.900.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "--out"},
      {{"--out", "x.avi"}, ".mp4"},
      {{"--size", "800"}, "--size"},
      {{"--size", "0x600", "--out", "d/"}, "--size"},
      {{"--fps", "0", "--out", "d/"}, "--fps"},
      {{"--fps", "30/0", "--out", "d/"}, "--fps"},
      {{"--from", "-5", "--out", "d/"}, "--from"},
      {{"--to", "999999", "--out", "d/"}, "--to"},
      {{"--from", "2000", "--to", "1000", "--out", "d/"}, "--from"},
      {{"--frame", "no scene", "--out", "f.png"}, "scene's name"},
      {{"--from", "3:00", "--out", "d/"}, "2:55.900"},
      {{"--frame", "100", "--out", "d/"}, ".png"},
      // H.264 in yuv420p takes no odd side: refused before anything is drawn, with sizes that work.
      {{"--size", "801x601", "--out", "odd.mp4"}, "even width and height, and 801x601 is not: try --size 802x602 or 800x600"},
      {{"--size", "800x601", "--out", "odd.mkv"}, "try --size 800x602 or 800x600"},
      {{"--frame", "100", "--from", "5", "--out", "f.png"}, "--frame"},
      {{"--benchmark", "--out", "d/"}, "--benchmark"},
      {{"--json", "--out", "d/"}, "--json"},
      {{"--workers", "-1", "--benchmark"}, "--workers"},
      {{"--wat"}, "unknown option"},
      {{"--out"}, "needs a value"},
  };
  for (const auto& c : cases) {
    CaptureOptions o;
    std::string error;
    EXPECT_FALSE(parse(c.args, o, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << "message: " << error;
  }
}

}  // namespace
