/*
 * Checks how show times, scene names and command lines are read. Times may be plain milliseconds,
 * minutes and seconds, or a scene name that stands for its start, and the same forms serve --at
 * and both ends of --loop. The cases pin accepted spellings with their exact milliseconds, then
 * the refusals. A refused time leaves its output alone, and a refused command line leaves a
 * message.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_script.h"
#include "show_time.h"

namespace {

// The strings are taken by value because argv needs writable characters. Pointers are gathered
// only after the program name is inserted, since inserting moves the strings, and args must
// outlive the call.
bool parse(std::vector<std::string> args, ViewOptions& o, std::string& error) {
  args.insert(args.begin(), "vireolux-view");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return parseViewOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(ShowTime, ReadsMillisecondsClockTimesAndSceneNames) {
  struct Case {
    const char* text;
    int32_t ms;
  };
  // Digits after the point are decimal places: .5 is 500 ms and .05 is 50 ms. Names ignore case
  // and accept a space, '-' or '_' between words.
  const Case good[] = {
      {"0", 0},          {"38364", 38364}, {"175900", 175900}, {"0:38.364", 38364}, {"2:55.900", 175900},
      {"1:05", 65000},   {"0:01.5", 1500}, {"0:01.05", 1050},  {"title", 0},        {"flare field", 37364},
      {"finale", 165213}, {"Finale", 165213}, {"Flare Field", 37364}, {"flare-field", 37364},
      {"FLARE_FIELD", 37364}, {"Ring-Tunnel", 58679}};
  for (const Case& c : good) {
    int32_t ms = -1;
    EXPECT_TRUE(parseShowTime(c.text, ms)) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
  // Among these, 175901 is one past the end of the show, 0:60 exceeds 59 seconds, 0:5 lacks a
  // second digit, and 1:05.1234 has more than three decimals.
  const char* const bad[] = {"",     "-1",         "175901",       "2:55.901",  "3:00",
                             "0:60", "0:5",        "1:05.",        "1:05.1234", "0:38,364",
                             "1.5",  "flarefield", "flare  field", "12ms",      ":30",
                             "flare--field", "flare field ", "finales"};
  for (const char* text : bad) {
    // The 7 is a marker: finding it unchanged proves that a failed parse does not write its
    // output.
    int32_t ms = 7;
    EXPECT_FALSE(parseShowTime(text, ms)) << text;
    EXPECT_EQ(ms, 7) << text;
  }
  EXPECT_EQ(formatShowTime(0), "0:00.000");
  EXPECT_EQ(formatShowTime(175900), "2:55.900");
  // One minute, one second and 5 ms, so both the seconds and the milliseconds need zero padding.
  EXPECT_EQ(formatShowTime(61005), "1:01.005");
}

TEST(SceneNames, EveryNameFindsItsSceneAndEveryMillisecondItsOwner) {
  for (int s = 0; s < kSceneCount; ++s) {
    EXPECT_EQ(sceneByName(sceneName(s)), s);
    EXPECT_EQ(sceneAt(kSceneTable[s].start), s);
    if (s > 0) {
      // Scenes touch without gaps, so the millisecond before a start belongs to the scene before
      // it.
      EXPECT_EQ(sceneAt(kSceneTable[s].start - 1), s - 1);
    }
  }
  // Times outside the show map to the first or last scene instead of failing.
  EXPECT_EQ(sceneAt(-5), 0);
  EXPECT_EQ(sceneAt(176400), kSceneCount - 1);
  EXPECT_EQ(sceneName(kSceneCount), nullptr);
  EXPECT_EQ(sceneByName("nothing"), -1);
  EXPECT_EQ(sceneByName(nullptr), -1);
}

TEST(ViewOptions, ReadsTheCommandLine) {
  ViewOptions d;
  std::string error;
  ASSERT_TRUE(parse({}, d, error)) << error;
  EXPECT_EQ(d.dataDir, "data");
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.atMs, 0);
  EXPECT_EQ(d.loop, LoopKind::None);
  EXPECT_FALSE(d.mute);

  ViewOptions o;
  ASSERT_TRUE(parse(
      {"--data", "d", "--size", "320x240", "--at", "0:40.000", "--loop", "flare field", "--mute"}, o, error))
      << error;
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 240);
  EXPECT_EQ(o.atMs, 40000);
  EXPECT_EQ(o.loop, LoopKind::Scene);
  EXPECT_TRUE(o.mute);

  ViewOptions scene;  // a loop starts at its start unless --at says otherwise
  ASSERT_TRUE(parse({"--loop", "red panel"}, scene, error)) << error;
  EXPECT_EQ(scene.atMs, 90653);
  ViewOptions range;
  ASSERT_TRUE(parse({"--loop", "1:00-wave sheets"}, range, error)) << error;
  EXPECT_EQ(range.loop, LoopKind::Range);
  EXPECT_EQ(range.loopFromMs, 60000);
  // A scene name as the end means that scene's start, so this range stops where the wave sheets
  // begin.
  EXPECT_EQ(range.loopToMs, 122635);
  EXPECT_EQ(range.atMs, 60000);

  // Scene names written with '-' for the space, alone and on either side of a range.
  ViewOptions dashed;
  ASSERT_TRUE(parse({"--loop", "Flare-Field", "--at", "flare-field"}, dashed, error)) << error;
  EXPECT_EQ(dashed.loop, LoopKind::Scene);
  EXPECT_EQ(dashed.loopFromMs, 37364);
  // A dash both joins words and separates the ends, so the split must be the one that leaves a
  // valid time on each side. Of the three dashes in flare-field-ring-tunnel only the middle one
  // does.
  const struct {
    const char* text;
    int32_t from, to;
  } ranges[] = {{"flare-field-ring-tunnel", 37364, 58679},
                {"0:40-ring-tunnel", 40000, 58679},
                {"flare-field-1:00", 37364, 60000},
                {"Title-9375", 0, 9375}};
  for (const auto& r : ranges) {
    ViewOptions o;
    ASSERT_TRUE(parse({"--loop", r.text}, o, error)) << r.text << ": " << error;
    EXPECT_EQ(o.loop, LoopKind::Range) << r.text;
    EXPECT_EQ(o.loopFromMs, r.from) << r.text;
    EXPECT_EQ(o.loopToMs, r.to) << r.text;
  }
}

TEST(ViewOptions, RefusesWhatItCannotUse) {
  // Ranges must run forward and not be empty. A start time must lie inside the loop, whose end is
  // exclusive, so 41000 is refused for 40000-41000.
  const std::vector<std::vector<std::string>> cases = {
      {"--at"},
      {"--at", "3:00"},
      {"--at", "no scene"},
      {"--size", "8x8"},
      {"--loop", "nowhere"},
      {"--loop", "5000-5000"},
      {"--loop", "6000-5000"},
      {"--loop", "5000-"},
      {"--loop", "flare-field-"},
      {"--loop", "ring-tunnel-flare-field"},
      {"--loop", "flare field", "--at", "title"},
      {"--loop", "40000-41000", "--at", "41000"},
      {"--fps", "30"},
  };
  for (const auto& args : cases) {
    ViewOptions o;
    std::string error;
    EXPECT_FALSE(parse(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
  ViewOptions h;
  // Help also returns false, but it clears the old text, so a caller can tell it from an error by
  // the empty message.
  std::string error = "x";
  EXPECT_FALSE(parse({"--help"}, h, error));
  EXPECT_TRUE(error.empty());
}

}  // namespace
