/*
 * Key presses become at most one pending request (a seek, a step or a resume), and the next
 * nextFrame carries it out as a plan. The moment shown, current_, changes only in nextFrame, so
 * several keys in one frame add up by counting from the pending target. Between requests the time
 * is computed from the anchor pair, a show time and the wall time it belongs to. Whatever changes
 * the one must reset the other, or the picture jumps.
 */
#include "controller.h"

#include <algorithm>
#include <cmath>

#include "demo_script.h"
#include "show_time.h"
#include "timeline.h"

namespace {

// The last scene has no successor in the table, so the show's end closes it.
int32_t sceneEndMs(int scene) { return scene + 1 < kSceneCount ? kSceneTable[scene + 1].start : kShowEndMs; }

int32_t clampToShow(int64_t ms) { return static_cast<int32_t>(std::clamp<int64_t>(ms, 0, kShowEndMs)); }

}  // namespace

// Frame k of a scene's grid lies at start + floor(k * 1000 / kStepFps).
int32_t nextStepMs(int32_t ms) {
  // At the end there is no later point: the same value comes back, which press recognises by step
  // > from.
  if (ms >= kShowEndMs) return kShowEndMs;
  const int64_t x = std::max(ms + 1, 0);
  const int scene = sceneAt(static_cast<int32_t>(x));
  const int64_t d = x - kSceneTable[scene].start;
  // Adding 999 rounds the division up. From 16 ms into a scene, d = 17 gives k = 2019 / 1000 = 2,
  // the point at 33 ms.
  const int64_t k = (d * kStepFps + 999) / 1000;  // the first grid point at or after x
  // A grid point past the scene's end gives way to the next scene's start, where a new grid
  // begins.
  return clampToShow(std::min<int64_t>(kSceneTable[scene].start + k * 1000 / kStepFps, sceneEndMs(scene)));
}

int32_t previousStepMs(int32_t ms) {
  if (ms <= 0) return 0;
  const int32_t x = std::min(ms - 1, kShowEndMs);
  const int scene = sceneAt(x);
  const int64_t d = x - kSceneTable[scene].start;
  // Point k is at or before d while k * 1000 / kStepFps is below d + 1. From 33 ms into a scene, d
  // = 32 gives k = 1979 / 1000 = 1, the point at 16 ms.
  const int64_t k = ((d + 1) * kStepFps - 1) / 1000;  // the last grid point at or before x
  return clampToShow(kSceneTable[scene].start + k * 1000 / kStepFps);
}

void ViewController::start(int32_t showMs, uint32_t nowMs) {
  paused_ = false;
  anchorWallMs_ = nowMs;
  seekTo(showMs);
}

void ViewController::loopScene() {
  loop_ = LoopKind::Scene;
  // A pending step never leaves the scene of current_, so only a seek's target can name another
  // one.
  followScene(pending_ == Pending::Seek ? pendingMs_ : current_);
}

void ViewController::loopRange(int32_t fromMs, int32_t toMs) {
  loop_ = LoopKind::Range;
  loopFromMs_ = clampToShow(fromMs);
  // At least 1 ms long, so that clampToLoop never gets an upper bound below its lower one. A seek
  // already pending is not moved into the range.
  loopEndMs_ = std::max(clampToShow(toMs), loopFromMs_ + 1);
}

void ViewController::followScene(int32_t ms) {
  const int scene = sceneAt(ms);
  loopFromMs_ = kSceneTable[scene].start;
  loopEndMs_ = sceneEndMs(scene);
}

int32_t ViewController::clampToLoop(int32_t ms) const {
  if (loop_ != LoopKind::Range) return ms;
  return std::clamp(ms, loopFromMs_, loopEndMs_ - 1);
}

// A pending resume has no target of its own; pendingMs_ would be an old one.
int32_t ViewController::base() const {
  return pending_ == Pending::Seek || pending_ == Pending::Step ? pendingMs_ : current_;
}

void ViewController::seekTo(int32_t targetMs) {
  pendingMs_ = clampToLoop(clampToShow(targetMs));
  pending_ = Pending::Seek;
  // The loop moves with the target; otherwise the next frame could wrap straight back to the old
  // scene.
  if (loop_ == LoopKind::Scene) followScene(pendingMs_);
}

void ViewController::press(const KeyPress& key, uint32_t nowMs) {
  const int32_t from = base();
  switch (key.key) {
    case ViewKey::PlayPause:
      if (!paused_) {
        paused_ = true;  // the moment shown stays; a pending seek still lands
      } else {
        paused_ = false;
        // Playing on from the end would stop again at once, so without a loop the show starts
        // over. A pending seek or step keeps its target instead.
        if (loop_ == LoopKind::None && current_ >= kShowEndMs && pending_ == Pending::None) {
          seekTo(0);
        } else if (pending_ == Pending::None) {
          pending_ = Pending::Resume;
        }
        // Time spent paused must not count: paused at 5000 for 20 s, the show goes on from 5000,
        // not 25000.
        anchorShowMs_ = current_;
        anchorWallMs_ = nowMs;
      }
      break;
    case ViewKey::Back:
    case ViewKey::Forward: {
      const bool forward = key.key == ViewKey::Forward;
      if (key.ctrl) {
        paused_ = true;
        const int32_t step = forward ? nextStepMs(from) : previousStepMs(from);
        const bool sameScene = sceneAt(step) == sceneAt(from) && step > from;
        // A step draws on the state of the last frame, so it is refused while a seek has yet to
        // build that state, and when the loop's range would move the target. Those cases become
        // seeks.
        if (forward && sameScene && pending_ != Pending::Seek && clampToLoop(step) == step) {
          pending_ = Pending::Step;
          pendingMs_ = step;
        } else {
          seekTo(step);
        }
      } else {
        const int32_t delta = key.shift ? 10000 : 1000;
        seekTo(from + (forward ? delta : -delta));
      }
      break;
    }
    case ViewKey::PreviousScene: {
      const int scene = sceneAt(from);
      // 999 ms into a scene goes to the previous one, 1000 ms to this one's start. A second press
      // before the next frame counts from the pending start and so goes one scene further.
      const bool early = from - kSceneTable[scene].start < kPreviousSceneWindowMs;
      seekTo(kSceneTable[early && scene > 0 ? scene - 1 : scene].start);
      break;
    }
    case ViewKey::NextScene:
      seekTo(sceneEndMs(sceneAt(from)));
      break;
    case ViewKey::ShowStart:
      seekTo(0);
      break;
    case ViewKey::Loop:
      // This ends a range loop too; the next press loops the scene, and the range is not restored.
      if (loop_ != LoopKind::None)
        loop_ = LoopKind::None;
      else
        loopScene();
      break;
    case ViewKey::Mute:
      muted_ = !muted_;
      break;
    case ViewKey::Reload:
      reload_ = true;
      break;
    case ViewKey::Quit:
      quit_ = true;
      break;
  }
}

FramePlan ViewController::nextFrame(uint32_t nowMs) {
  FramePlan plan;
  // Handled before the pause check, so that a seek made while paused still shows its picture.
  if (pending_ == Pending::Seek) {
    pending_ = Pending::None;
    plan.showMs = current_ = pendingMs_;
    plan.rebuild = plan.moveMusic = plan.draw = true;
    anchorShowMs_ = current_;
    anchorWallMs_ = nowMs;
    if (loop_ == LoopKind::None && current_ >= kShowEndMs) paused_ = true;
    return plan;
  }
  if (pending_ == Pending::Step) {
    // rebuild stays false: the picture follows from the state the last frame left.
    pending_ = Pending::None;
    plan.showMs = current_ = pendingMs_;
    plan.draw = true;
    // Resumed before the step was drawn: the time runs on from the step, and the music with it.
    plan.moveMusic = !paused_;
    anchorShowMs_ = current_;
    anchorWallMs_ = nowMs;
    return plan;
  }
  plan.showMs = current_;
  if (paused_) return plan;
  // Reached only while playing, so a resume that is paused again before its frame stays pending.
  if (pending_ == Pending::Resume) {
    pending_ = Pending::None;
    plan.moveMusic = true;
  }
  // The wall clock wraps at 2^32 like the tick counter: the difference is taken modulo 2^32.
  int64_t t = anchorShowMs_ + static_cast<int64_t>(static_cast<uint32_t>(nowMs - anchorWallMs_));
  // Tested before the show's end, so a loop that reaches the end wraps instead of pausing. The
  // overshoot is dropped: 12 ms past the loop's end still restarts exactly at loopFromMs_.
  if (loop_ != LoopKind::None && t >= loopEndMs_) {
    t = loopFromMs_;
    anchorShowMs_ = loopFromMs_;
    anchorWallMs_ = nowMs;
    plan.rebuild = plan.moveMusic = true;
  } else if (t >= kShowEndMs) {
    t = kShowEndMs;  // the show's last frame, then it holds there
    paused_ = true;
  }
  plan.showMs = current_ = static_cast<int32_t>(t);
  plan.draw = true;
  return plan;
}

// Changes nothing and knows no loop, so it can read past the loop's end until nextFrame wraps.
int32_t ViewController::clockMs(uint32_t nowMs) const {
  if (paused_) return current_;
  return static_cast<int32_t>(
      std::min<int64_t>(anchorShowMs_ + static_cast<int64_t>(static_cast<uint32_t>(nowMs - anchorWallMs_)),
                        kShowEndMs));
}

void ViewController::restartClock(uint32_t nowMs) {
  anchorShowMs_ = current_;
  anchorWallMs_ = nowMs;
}

void ViewController::rebuildCurrent() {
  // A pending target survives the reload, but a step becomes a seek, since a step would not
  // rebuild the state.
  pendingMs_ = base();
  pending_ = Pending::Seek;
}

bool ViewController::takeReloadRequest() {
  const bool r = reload_;
  reload_ = false;
  return r;
}

std::string viewTitle(int32_t showMs, double fps, bool paused, bool looping, bool muted,
                      const std::string& note) {
  std::string title = formatShowTime(showMs) + " \u2014 " + sceneName(sceneAt(showMs)) + " \u2014 " +
                      std::to_string(static_cast<int>(std::lround(fps))) + " fps";
  std::string states;
  for (auto [holds, name] : {std::pair{paused, "paused"}, {looping, "looping"}, {muted, "muted"}})
    if (holds) states += (states.empty() ? "" : ", ") + std::string(name);
  if (!states.empty()) title += " \u2014 " + states;
  if (!note.empty()) title += " \u2014 " + note;
  return title;
}
