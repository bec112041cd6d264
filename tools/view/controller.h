// What the viewer's keys do to the show's time, as plain arithmetic on a clock the caller passes
// in (wall-clock milliseconds), so that it runs under tests without a window, GL or sound.
//
// Each frame the main loop hands over the keys that came, then asks nextFrame what to do: which
// moment to show, whether the show's state must be rebuilt for it first (a seek, a loop's wrap),
// whether the music must move there, and whether a new picture is drawn at all (paused: no).
// While playing, the picture's time follows the wall clock from an anchor taken at every seek and
// every resume; a seek that took long calls restartClock so the time runs on from the sought
// moment, not from before the work.
//
// Decisions worth knowing:
// - Page Up goes to the start of the scene being shown, or to the previous scene's start when the
//   time is within the first second of a scene (as media players treat "previous track").
// - Ctrl+Left/Right step one frame on the 60 fps grid that starts at each scene's start (the grid
//   `vireolux-capture --frame` draws on). A step forward within a scene draws the next frame from
//   the state the last one left, as the running show would; a step back, or into the next scene,
//   is a seek. Ctrl+arrow while playing pauses first.
// - A scene loop (L, --loop SCENE) follows seeks: after a seek it loops the scene sought to. A
//   FROM-TO loop keeps seeks inside it.
// - The end of the show without a loop draws the last frame (175900 ms) and pauses there; Space
//   then plays from the start.
#pragma once

#include <cstdint>
#include <string>

#include "options.h"

enum class ViewKey {
  PlayPause,
  Back,
  Forward,
  PreviousScene,
  NextScene,
  ShowStart,
  Loop,
  Mute,
  Reload,
  Quit
};

struct KeyPress {
  ViewKey key;
  bool shift = false;
  bool ctrl = false;
};

struct FramePlan {
  int32_t showMs = 0;      // the moment this frame shows
  bool rebuild = false;    // the show's state is rebuilt for showMs before it is drawn
  bool moveMusic = false;  // the music jumps to showMs
  bool draw = false;       // a new picture at showMs; false: the last one stays on the screen
};

constexpr int32_t kPreviousSceneWindowMs = 1000;  // Page Up within this of a scene's start: previous scene
constexpr int kStepFps = 60;                      // Ctrl+Left/Right

class ViewController {
 public:
  // Plays from showMs (the first frame is a seek there).
  void start(int32_t showMs, uint32_t nowMs);
  void loopScene();                              // the scene being shown, from its start to its end
  void loopRange(int32_t fromMs, int32_t toMs);  // from fromMs up to, not including, toMs
  void press(const KeyPress& key, uint32_t nowMs);
  FramePlan nextFrame(uint32_t nowMs);
  // The time runs on from the current moment as of nowMs (after a seek or reload that took long).
  void restartClock(uint32_t nowMs);
  // The next frame rebuilds the state for the current moment and draws it (after a reload).
  void rebuildCurrent();

  int32_t showMs() const { return current_; }  // the moment of the last frame planned
  int32_t clockMs(uint32_t nowMs) const;        // the moment the picture's clock says now
  bool paused() const { return paused_; }
  bool looping() const { return loop_ != LoopKind::None; }
  bool muted() const { return muted_; }
  bool quitRequested() const { return quit_; }
  bool takeReloadRequest();  // true once per R press

 private:
  enum class Pending { None, Seek, Step, Resume };
  int32_t base() const;  // where keys count from: a pending target, else the moment shown
  void seekTo(int32_t targetMs);
  void followScene(int32_t ms);
  int32_t clampToLoop(int32_t ms) const;

  int32_t current_ = 0;
  bool paused_ = false;
  bool muted_ = false;
  bool quit_ = false;
  bool reload_ = false;
  int32_t anchorShowMs_ = 0;
  uint32_t anchorWallMs_ = 0;
  Pending pending_ = Pending::None;
  int32_t pendingMs_ = 0;
  LoopKind loop_ = LoopKind::None;
  int32_t loopFromMs_ = 0;
  int32_t loopEndMs_ = 0;  // exclusive
};

// The 60 fps frame grid that starts at every scene's start: the grid point just after / just
// before `ms`. The next point after the last one of a scene is the next scene's start; nothing
// goes past the end of the show or before 0.
int32_t nextStepMs(int32_t ms);
int32_t previousStepMs(int32_t ms);

// "m:ss.mmm — scene — NN fps — paused, looping, muted" (states that hold, in that order), with
// `note` (a reload's error) after them.
std::string viewTitle(int32_t showMs, double fps, bool paused, bool looping, bool muted,
                      const std::string& note);
