// A seek replays, from the show's state as loading left it, every frame that the continuous run on
// the frame grid draws from the start of the target's scene, with all three callbacks of each.
// No scene reads back what it drew, so no stepped frame's pixels can reach the target frame; what
// carries over is what the callbacks keep (set-up guard, scene values, particles, the beam, the
// camera, the random sequence) and the GL state they leave.
//
// Stepped frames run with rasterisation shut off (an empty scissor box, colour and depth writes
// masked). That still costs the software rasteriser its vertex work (about 4 ms for a frame of
// the ribbed sheet), so a quick seek runs the frames in between with no GL context current, where
// every GL call returns at once, and leaves out the draws that keep nothing but GL state; only the
// scene's first frame, whose set-up may make GL objects, and the last one before the target, whose
// GL state the target frame inherits, reach the driver.
//
// What the driver was sent before a frame is not quite without effect on it: with Mesa's software
// rasteriser, sending a few thousand more vertices (scissored away) before a flare-field frame
// changed one pixel of it by one colour step, presumably where its vertex buffer wraps and a long
// batch is split. Stepping that sends every frame's geometry (AllGeometry) right after loading
// draws byte for byte what a fresh run drawing every frame does; a quick seek, or any seek in a
// process that has drawn before, may differ from it in such pixels.
#include "show_seek.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "check.h"
#include "display.h"
#include "os.h"
#include "profile.h"
#include "random.h"
#include "resources.h"
#include "show_clock.h"
#include "timeline.h"

namespace {

// What loading leaves and the scenes change as the show runs, and which no set-up puts back: a
// fresh start of the program has exactly this before its first frame. (The scenes' own values
// are all set by their set-ups.)
struct ShowStart {
  bool taken = false;
  uint32_t random = 0;
  std::vector<Particle> particles;
  double beamVector[3] = {};
  double beamStep[3] = {};
  double beamDirection[3] = {};
  double camera[9] = {};
  // The GL state the frame callbacks rely on or leave behind.
  GLboolean texture2D = GL_FALSE, blend = GL_FALSE, depthTest = GL_FALSE;
  GLint blendSrc = 0, blendDst = 0, depthFunc = 0, shadeModel = 0, matrixMode = 0;
  GLfloat colour[4] = {}, normal[3] = {}, texCoord[4] = {};
};
ShowStart start;

void copy3(double* to, const double* from) { std::copy(from, from + 3, to); }

void putBackShowStart() {
  setRandomPosition(start.random);
  std::copy(start.particles.begin(), start.particles.end(), particles->records);
  copy3(beamVector, start.beamVector);
  copy3(lightBeam->step, start.beamStep);
  copy3(lightBeam->vector, start.beamDirection);
  const double* c = start.camera;
  camera->set(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
  camera->apply();

  auto enable = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
  enable(GL_TEXTURE_2D, start.texture2D);
  enable(GL_BLEND, start.blend);
  enable(GL_DEPTH_TEST, start.depthTest);
  glBlendFunc(static_cast<GLenum>(start.blendSrc), static_cast<GLenum>(start.blendDst));
  glDepthFunc(static_cast<GLenum>(start.depthFunc));
  glShadeModel(static_cast<GLenum>(start.shadeModel));
  glColor4fv(start.colour);
  glNormal3fv(start.normal);
  glTexCoord4fv(start.texCoord);
  glMatrixMode(static_cast<GLenum>(start.matrixMode));
  setupState = 0;
}

// Rasterisation off while it lives, and back as it was afterwards.
class QuietRaster {
 public:
  QuietRaster() {
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
  }
  ~QuietRaster() {
    glScissor(scissorBox_[0], scissorBox_[1], scissorBox_[2], scissorBox_[3]);
    if (!scissorTest_) glDisable(GL_SCISSOR_TEST);
    glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
    glDepthMask(depthMask_);
  }
  QuietRaster(const QuietRaster&) = delete;
  QuietRaster& operator=(const QuietRaster&) = delete;

 private:
  GLboolean scissorTest_ = GL_FALSE;
  GLint scissorBox_[4] = {};
  GLboolean colourMask_[4] = {};
  GLboolean depthMask_ = GL_TRUE;
};

// The display's context taken away while it lives (GL calls then do nothing), when the system
// lets go of it; given back afterwards.
class NoContext {
 public:
  NoContext() : released_(os::makeCurrent(displayState.deviceContext, 0)) {}
  ~NoContext() {
    if (released_) os::makeCurrent(displayState.deviceContext, displayState.renderContext);
  }
  NoContext(const NoContext&) = delete;
  NoContext& operator=(const NoContext&) = delete;
  bool released() const { return released_; }

 private:
  bool released_;
};

// Draw callbacks that change nothing but GL state: they read the time, the particles and the
// textures, and keep no value of their own. With no context current such a frame's draw has no
// effect at all, so it is left out; these are the scenes whose geometry makes their draws the
// whole cost of a seek (the ribbed sheet, 4,400 flare quads, 40 disks a frame). Any other draw
// runs, since some keep values for later frames (the blue cube's flash coordinates).
bool drawKeepsNothing(SceneCallback draw) {
  return draw == flareFieldDraw || draw == diskRingsDraw || draw == redPanelDraw;
}

void stepFrame(int32_t t, bool skipStatelessDraw = false) {
  elapsedMs = t;
  setupTable[t]();
  if (!(skipStatelessDraw && drawKeepsNothing(drawTable[t]))) drawTable[t]();
  postSwapTable[t]();
}

}  // namespace

void rememberShowStart() {
  start.taken = true;
  start.random = randomPosition();
  start.particles.assign(particles->records, particles->records + kParticleCapacity);
  copy3(start.beamVector, beamVector);
  copy3(start.beamStep, lightBeam->step);
  copy3(start.beamDirection, lightBeam->vector);
  const Camera& c = *camera;
  const double view[9] = {c.eyeX, c.eyeY, c.eyeZ, c.centreX, c.centreY, c.centreZ, c.upX, c.upY, c.upZ};
  std::copy(view, view + 9, start.camera);

  start.texture2D = glIsEnabled(GL_TEXTURE_2D);
  start.blend = glIsEnabled(GL_BLEND);
  start.depthTest = glIsEnabled(GL_DEPTH_TEST);
  glGetIntegerv(GL_BLEND_SRC, &start.blendSrc);
  glGetIntegerv(GL_BLEND_DST, &start.blendDst);
  glGetIntegerv(GL_DEPTH_FUNC, &start.depthFunc);
  glGetIntegerv(GL_SHADE_MODEL, &start.shadeModel);
  glGetIntegerv(GL_MATRIX_MODE, &start.matrixMode);
  glGetFloatv(GL_CURRENT_COLOR, start.colour);
  glGetFloatv(GL_CURRENT_NORMAL, start.normal);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, start.texCoord);
}

int32_t sceneStartAt(int32_t ms) {
  int32_t first = 0;
  for (const SceneEntry& scene : kSceneTable)
    if (scene.start <= ms) first = scene.start;
  return first;
}

int32_t frameGridTime(int32_t origin, int64_t k, int64_t fpsNumerator, int64_t fpsDenominator) {
  return origin + static_cast<int32_t>(k * 1000 * fpsDenominator / fpsNumerator);
}

SeekReport prepareShowAt(int32_t targetMs, int fpsNumerator, int fpsDenominator) {
  return prepareShowAt(targetMs, fpsNumerator, fpsDenominator, SeekStepping::Quick);
}

SeekReport prepareShowAt(int32_t targetMs, int fpsNumerator, int fpsDenominator, SeekStepping stepping) {
  VX_ASSERT(start.taken, "a seek before the show has loaded");
  VX_ASSERT(fpsNumerator > 0 && fpsDenominator > 0, "a frame rate must be positive");
  const double began = wallSeconds();
  targetMs = std::clamp<int32_t>(targetMs, 0, kTimelineLength - 1);
  putBackShowStart();

  // The grid's frames before the target: 0 .. count - 1.
  const int32_t origin = sceneStartAt(targetMs);
  int64_t count = 0;
  while (frameGridTime(origin, count, fpsNumerator, fpsDenominator) < targetMs) ++count;
  auto at = [&](int64_t k) { return frameGridTime(origin, k, fpsNumerator, fpsDenominator); };

  if (count > 0) {
    const QuietRaster quiet;
    if (stepping == SeekStepping::AllGeometry) {
      for (int64_t k = 0; k < count; ++k) stepFrame(at(k));
    } else {
      stepFrame(at(0));
      if (count > 2) {
        const NoContext none;
        for (int64_t k = 1; k < count - 1; ++k) stepFrame(at(k), none.released());
      }
      if (count > 1) stepFrame(at(count - 1));
    }
  }

  SeekReport report;
  report.frames = static_cast<int>(count);
  report.seconds = wallSeconds() - began;
  return report;
}
