/*
 * Feeds a ViewController keys and wall times and checks what it plans for each frame. A script
 * starts the clock, may set a loop, then for each frame presses its keys, asks for the plan and
 * restarts the clock if the plan rebuilds. Time is passed in as a number, so nothing waits and
 * results are exact. Further tests cover one-shot requests, slow rebuilds, tick counter wrap, the
 * 60 fps step grid and the window title.
 */
#include "controller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr KeyPress kSpace{ViewKey::PlayPause};
constexpr KeyPress kLeft{ViewKey::Back};
constexpr KeyPress kRight{ViewKey::Forward};
constexpr KeyPress kShiftRight{ViewKey::Forward, true};
constexpr KeyPress kShiftLeft{ViewKey::Back, true};
constexpr KeyPress kCtrlRight{ViewKey::Forward, false, true};
constexpr KeyPress kCtrlLeft{ViewKey::Back, false, true};
constexpr KeyPress kPageUp{ViewKey::PreviousScene};
constexpr KeyPress kPageDown{ViewKey::NextScene};
constexpr KeyPress kHome{ViewKey::ShowStart};
constexpr KeyPress kL{ViewKey::Loop};

// One frame of a script: at wall time `now`, these keys came, then the frame was asked for.
// `expect` lists what the frame does and the state after it: R rebuild, M music moved, D drawn,
// p paused, l looping (letters absent: not so).
struct Frame {
  uint32_t now;
  std::vector<KeyPress> keys;
  int32_t showMs;
  std::string expect;
};

struct Script {
  const char* id;    // the test's name
  const char* name;  // what it shows
  int32_t startMs;
  LoopKind loop;
  // Read only when loop is Range; other scripts leave both at 0.
  int32_t loopFrom, loopTo;
  std::vector<Frame> frames;
};
// Test names carry the script's id; without this the runner would print the raw bytes.
void PrintTo(const Script& s, std::ostream* out) { *out << s.id; }

// Letters are added in the fixed order R, M, D, p, l, so one string comparison checks all five
// states, including those that must be absent.
std::string flags(const FramePlan& p, const ViewController& c) {
  std::string s;
  if (p.rebuild) s += 'R';
  if (p.moveMusic) s += 'M';
  if (p.draw) s += 'D';
  if (c.paused()) s += 'p';
  if (c.looping()) s += 'l';
  return s;
}

// Within a script, time runs on from the last start, seek or resume: 37364 + (1500 - 1000) =
// 37864. Right and Left move 1000 ms, with Shift 10000. Loop ends are exclusive, so a seek beyond
// 41000 lands on 40999. Page Up goes to the scene's own start from 40000, 2636 ms in, but to the
// scene before from 37864, only 500 ms in. In SceneLoop the wrap happens at wall time 700 + 21402
// = 22102, which is why later rows subtract 22102.
const Script kScripts[] = {
    {"PauseAndResume",
     "the picture follows the wall clock from the start; pause keeps the time, resume moves the music",
     37364, LoopKind::None, 0, 0,
     {{1000, {}, 37364, "RMD"},
      {1500, {}, 37864, "D"},
      {1600, {kSpace}, 37864, "p"},
      {9000, {}, 37864, "p"},
      {9000, {kSpace}, 37864, "MD"},
      {9100, {}, 37964, "D"}}},
    {"ClampsAtBothEnds",
     "seeks clamp at 0 and at the end; the end pauses on the last frame, Space plays from the start",
     500, LoopKind::None, 0, 0,
     {{0, {}, 500, "RMD"},
      {10, {kLeft}, 0, "RMD"},
      {20, {kShiftLeft}, 0, "RMD"},
      {30, {kPageUp}, 0, "RMD"},
      {40, {kPageUp, kShiftLeft, kLeft}, 0, "RMD"},
      {50, {kShiftRight}, 10000, "RMD"},
      {60, {kHome, kPageUp, kPageUp}, 0, "RMD"},
      {70, {kShiftRight, kLeft, kLeft, kLeft}, 7000, "RMD"},  // keys of one frame: one seek
      {80, {kHome}, 0, "RMD"},
      {90, {}, 10, "D"}}},
    {"HoldsAtTheEnd",
     "playing into the end draws 175900 once and holds",
     175800, LoopKind::None, 0, 0,
     {{0, {}, 175800, "RMD"},
      {150, {}, 175900, "Dp"},
      {400, {}, 175900, "p"},
      {500, {kRight}, 175900, "RMDp"},
      {600, {kSpace}, 0, "RMD"},
      {700, {}, 100, "D"}}},
    {"PageUpAndDown",
     "Page Up/Down land on scene starts; Page Up early in a scene goes one further back",
     40000, LoopKind::None, 0, 0,
     {{0, {}, 40000, "RMD"},
      {0, {kPageUp}, 37364, "RMD"},
      {500, {kPageUp}, 26673, "RMD"},
      {600, {kPageDown}, 37364, "RMD"},
      {700, {kPageDown, kPageDown}, 80081, "RMD"},
      {800, {kSpace}, 80081, "p"},
      {5000, {kPageUp}, 58679, "RMDp"},  // paused at 80081: within its first second
      {5100, {kRight, kRight, kPageUp}, 58679, "RMDp"},
      {5200, {kPageDown, kPageDown, kPageDown, kPageDown, kPageDown, kPageDown, kPageDown}, 175900, "RMDp"}}},
    {"SceneLoop",
     "a scene loop wraps at the scene's end and follows seeks into other scenes",
     58000, LoopKind::Scene, 0, 0,
     {{0, {}, 58000, "RMDl"},
      {678, {}, 58678, "Dl"},
      {684, {}, 37364, "RMDl"},
      {700, {kPageDown}, 58679, "RMDl"},
      {700 + 21401, {}, 80080, "Dl"},
      {700 + 21402, {}, 58679, "RMDl"},
      {30000, {kL}, 58679 + 30000 - 22102, "D"},
      {60000, {}, 58679 + 60000 - 22102, "D"}}},
    {"FinaleLoop",
     "the finale's loop wraps at the end of the show",
     175000, LoopKind::Scene, 0, 0,
     {{0, {}, 175000, "RMDl"}, {899, {}, 175899, "Dl"}, {900, {}, 165213, "RMDl"}}},
    {"RangeLoop",
     "a FROM-TO loop keeps seeks inside it and wraps at TO",
     40500, LoopKind::Range, 40000, 41000,
     {{0, {}, 40500, "RMDl"},
      {10, {kRight}, 40999, "RMDl"},
      {11, {}, 40000, "RMDl"},
      {20, {kShiftLeft}, 40000, "RMDl"},
      {30, {kPageDown}, 40999, "RMDl"},
      {40, {kPageUp}, 40000, "RMDl"}}},
    {"CtrlSteps",
     "Ctrl steps one frame of the scene's 60 fps grid, pausing; forward within a scene draws on",
     58600, LoopKind::None, 0, 0,
     {{0, {}, 58600, "RMD"},
      {10, {kCtrlRight}, 58614, "Dp"},  // 37364 + floor(1275 * 1000 / 60)
      {20, {kCtrlRight}, 58630, "Dp"},
      {30, {kCtrlLeft}, 58614, "RMDp"},
      {40, {kShiftRight}, 68614, "RMDp"},
      {50, {kPageUp, kCtrlLeft}, 58664, "RMDp"},  // into the flare field's last grid frame
      {60, {kCtrlRight}, 58679, "RMDp"},          // its next frame is the ring tunnel's first
      {70, {kCtrlRight}, 58695, "Dp"},
      {80, {kSpace}, 58695, "MD"},
      {180, {}, 58795, "D"}}},
};

class ControllerScript : public testing::TestWithParam<Script> {};

TEST_P(ControllerScript, KeysAndClockGiveTheseFrames) {
  const Script& s = GetParam();
  SCOPED_TRACE(s.name);
  ViewController c;
  // The clock starts at the first frame's own time, so no time has passed and that frame shows
  // startMs exactly.
  c.start(s.startMs, s.frames.front().now);
  // loopScene is given no scene, so the start time has to be set first: the script starting at
  // 58000 loops the scene that holds 58000.
  if (s.loop == LoopKind::Scene) c.loopScene();
  if (s.loop == LoopKind::Range) c.loopRange(s.loopFrom, s.loopTo);
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const Frame& f = s.frames[i];
    // The keys all go in before the single nextFrame call, so several seeks give one plan with one
    // rebuild.
    for (const KeyPress& k : f.keys) c.press(k, f.now);
    const FramePlan p = c.nextFrame(f.now);
    // Restarting at the same time models a rebuild that takes no time, which keeps the expected
    // times free of gaps.
    if (p.rebuild) c.restartClock(f.now);
    EXPECT_EQ(p.showMs, f.showMs) << "frame " << i << " at " << f.now;
    EXPECT_EQ(flags(p, c), f.expect) << "frame " << i << " at " << f.now;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, ControllerScript, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<Script>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and needs them unique, so the spaced description cannot serve here.
                           return std::string(info.param.id);
                         });

TEST(ViewController, MuteReloadAndQuitAreRequestsTheLoopTakes) {
  ViewController c;
  c.start(0, 0);
  c.press({ViewKey::Mute}, 0);
  c.press({ViewKey::Reload}, 0);
  EXPECT_TRUE(c.muted());
  // Taking the request clears it, so one key press causes one reload. Quit and mute are plain
  // states that can be read repeatedly.
  EXPECT_TRUE(c.takeReloadRequest());
  EXPECT_FALSE(c.takeReloadRequest());
  EXPECT_FALSE(c.quitRequested());
  c.press({ViewKey::Mute}, 0);
  c.press({ViewKey::Quit}, 0);
  EXPECT_FALSE(c.muted());
  EXPECT_TRUE(c.quitRequested());
}

TEST(ViewController, ASlowSeekLetsTheTimeRunOnFromTheSoughtMoment) {
  ViewController c;
  c.start(90653, 1000);
  ASSERT_EQ(c.nextFrame(1000).showMs, 90653);
  // From here time counts from 1800: at 1820 the show is at 90653 + 20 = 90673. Without the
  // restart the 800 ms would be skipped and it would read 91473.
  c.restartClock(1800);  // the rebuild took 800 ms
  EXPECT_EQ(c.clockMs(1820), 90673);
  EXPECT_EQ(c.nextFrame(1850).showMs, 90703);
  // The pause holds the last frame handed out, 90703, and not the 90753 that the clock has reached
  // by 1900.
  c.press({ViewKey::PlayPause}, 1900);
  EXPECT_EQ(c.clockMs(5000), 90703);  // paused: the moment shown
}

TEST(ViewController, TheClockWrapsLikeTheTickCounter) {
  ViewController c;
  // From 0xFFFFFF00 to 0x100 the 32-bit counter passes zero. Unsigned subtraction still gives
  // 0x200, or 512 ms, so the frame shows 1512.
  c.start(1000, 0xFFFFFF00u);
  c.nextFrame(0xFFFFFF00u);
  EXPECT_EQ(c.nextFrame(0x100u).showMs, 1000 + 0x200);
}

TEST(StepGrid, StepsLandOnEachScenesGridAndStayInTheShow) {
  struct Case {
    int32_t ms, next, previous;
  };
  // Grid points are the scene's start plus floor(n * 1000 / 60), so 16 and 33 come first and a
  // time between them, such as 17, steps to either side. After 9366 the next point would be 9383,
  // past the scene's end, so the step goes to the next scene's start at 9375. Steps stop at 0 and
  // 175900.
  const Case cases[] = {
      {0, 16, 0},
      {16, 33, 0},
      {17, 33, 16},
      {9374, 9375, 9366},  // the title's last grid frame is 9366 (562 frames)
      {9375, 9391, 9366},
      {175899, 175900, 175896},  // 165213 + floor(641 * 1000 / 60)
      {175900, 175900, 175896},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextStepMs(c.ms), c.next) << c.ms;
    EXPECT_EQ(previousStepMs(c.ms), c.previous) << c.ms;
  }
}

TEST(ViewTitle, TimeSceneRateAndStates) {
  // The rate is rounded to a whole number, 59.6 to 60 and 12.4 to 12. States that are off and an
  // empty message leave out their separators too.
  EXPECT_EQ(viewTitle(38364, 59.6, false, false, false, ""), "0:38.364 \u2014 flare field \u2014 60 fps");
  EXPECT_EQ(viewTitle(0, 0, true, true, true, ""),
            "0:00.000 \u2014 title \u2014 0 fps \u2014 paused, looping, muted");
  EXPECT_EQ(
      viewTitle(175900, 12.4, false, true, false, "reload failed: data/flare.hwl: too short"),
      "2:55.900 \u2014 finale \u2014 12 fps \u2014 looping \u2014 reload failed: data/flare.hwl: too short");
}

}  // namespace
