/*
 * Shows a fixed-size off-screen picture in a window, using OpenGL framebuffer objects. The
 * framebuffer entry points sit in one table shared by the whole file, which start fills through
 * the caller's loader with the context current. start leaves the framebuffer bound for drawing;
 * present switches drawing to the window and copies the picture over, and resume must follow
 * before the next frame is drawn. A nonzero framebuffer name marks a presenter as active, and
 * present and resume do nothing without it.
 */
#include "scaled_presenter.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace os {

PictureRect fitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight) {
  // The products below are taken in 64 bits, as int could overflow for large sizes.
  const int64_t pw = pictureWidth, ph = pictureHeight, ww = windowWidth, wh = windowHeight;
  PictureRect r{};
  if (ww * ph <= wh * pw) {  // the width is the tighter limit: bars above and below
    r.width = windowWidth;
    // Adding half the divisor rounds to nearest. 640x480 in a 1280x1024 window: 614400 <= 655360,
    // so the width is 1280, the height (1228800 + 640) / 1280 = 960 and y is 32, an exact scale of
    // 2.
    r.height = static_cast<int>((2 * ww * ph + pw) / (2 * pw));
  } else {  // bars left and right
    r.height = windowHeight;
    r.width = static_cast<int>((2 * wh * pw + ph) / (2 * ph));
  }
  r.x = (windowWidth - r.width) / 2;
  r.y = (windowHeight - r.height) / 2;
  r.exactScale = r.width % pictureWidth == 0 && r.height % pictureHeight == 0 &&
                 r.width / pictureWidth == r.height / pictureHeight;
  return r;
}

namespace {

// The framebuffer entry points, under their core names whichever flavour the driver has; the EXT
// functions take the same arguments and the same enumerant values.
struct FramebufferCalls {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

FramebufferCalls gl;

bool hasExtension(const char* name) {
  // glGetString gives null in a core profile, which counts as not having the extension.
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!list) return false;
  const size_t n = std::strlen(name);
  // Only a whole space-delimited word counts, since one extension's name can be the beginning of a
  // longer one.
  for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

template <typename Proc>
bool lookUp(ScaledPresenter::ProcLoader load, Proc* out, const char* name, const char* suffix) {
  // The longest name passed in, glGetRenderbufferParameteriv with EXT, takes 32 bytes with its
  // terminator; longer names must still fit.
  char full[64];
  std::strcpy(full, name);
  std::strcat(full, suffix);
  *out = reinterpret_cast<Proc>(load(full));
  return *out != nullptr;
}

bool loadCalls(ScaledPresenter::ProcLoader load) {
  // Emptied first, so that an early return leaves no pointers from an earlier context.
  gl = FramebufferCalls{};
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* suffix = nullptr;
  // atoi stops at the first dot: "2.1" gives 2 and leaves the decision to the extensions. The ARB
  // extension uses the core names, hence the empty suffix.
  if ((version && std::atoi(version) >= 3) || hasExtension("GL_ARB_framebuffer_object"))
    suffix = "";
  else if (hasExtension("GL_EXT_framebuffer_object") && hasExtension("GL_EXT_framebuffer_blit"))
    suffix = "EXT";
  if (!suffix) return false;
  const bool all = lookUp(load, &gl.genFramebuffers, "glGenFramebuffers", suffix) &&
                   lookUp(load, &gl.deleteFramebuffers, "glDeleteFramebuffers", suffix) &&
                   lookUp(load, &gl.bindFramebuffer, "glBindFramebuffer", suffix) &&
                   lookUp(load, &gl.checkFramebufferStatus, "glCheckFramebufferStatus", suffix) &&
                   lookUp(load, &gl.framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix) &&
                   lookUp(load, &gl.genRenderbuffers, "glGenRenderbuffers", suffix) &&
                   lookUp(load, &gl.deleteRenderbuffers, "glDeleteRenderbuffers", suffix) &&
                   lookUp(load, &gl.bindRenderbuffer, "glBindRenderbuffer", suffix) &&
                   lookUp(load, &gl.renderbufferStorage, "glRenderbufferStorage", suffix) &&
                   lookUp(load, &gl.getRenderbufferParameteriv, "glGetRenderbufferParameteriv", suffix) &&
                   lookUp(load, &gl.blitFramebuffer, "glBlitFramebuffer", suffix);
  if (!all) gl = FramebufferCalls{};
  return all;
}

int renderbufferParameter(GLenum name) {
  GLint value = 0;
  gl.getRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
  return value;
}

}  // namespace

bool ScaledPresenter::supported(ProcLoader load) { return loadCalls(load); }

bool ScaledPresenter::start(ProcLoader load, int width, int height, int colorBits) {
  // The active test comes first, so a second start neither overwrites the names in use nor reloads
  // the table.
  if (active() || width <= 0 || height <= 0 || !loadCalls(load)) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  // A 16-bit choice gets a 16-bit picture; GL_RGB5 is the older name drivers may know instead.
  const GLenum colorFormats16[] = {GL_RGB565, GL_RGB5};
  // The same format twice, because the loop below tries two entries whichever array is chosen.
  const GLenum colorFormats32[] = {GL_RGB8, GL_RGB8};
  const GLenum* formats = colorBits <= 16 ? colorFormats16 : colorFormats32;

  gl.genFramebuffers(1, &framebuffer_);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.genRenderbuffers(1, &depthBuffer_);
  gl.bindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
  // The query answers for the bound renderbuffer, so it has to come before the colour buffer is
  // bound.
  depthBits_ = renderbufferParameter(GL_RENDERBUFFER_DEPTH_SIZE);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);

  gl.genRenderbuffers(1, &colorBuffer_);
  gl.bindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  bool complete = false;
  for (int i = 0; i < 2 && !complete; ++i) {
    // Errors from earlier calls or a refused first format are drained, so the check after the
    // storage call judges this format alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    gl.renderbufferStorage(GL_RENDERBUFFER, formats[i], width, height);
    if (glGetError() != GL_NO_ERROR) continue;
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  redBits_ = renderbufferParameter(GL_RENDERBUFFER_RED_SIZE);
  greenBits_ = renderbufferParameter(GL_RENDERBUFFER_GREEN_SIZE);
  blueBits_ = renderbufferParameter(GL_RENDERBUFFER_BLUE_SIZE);
  gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
  // The names are deleted before the reset, which zeroes them and makes active() false again, so
  // start may be retried.
  if (!complete) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteRenderbuffers(1, &colorBuffer_);
    gl.deleteRenderbuffers(1, &depthBuffer_);
    gl.deleteFramebuffers(1, &framebuffer_);
    *this = ScaledPresenter{};
    return false;
  }
  width_ = width;
  height_ = height;
  // The picture starts cleared, as a new window's back buffer does.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  return true;
}

void ScaledPresenter::present(int windowWidth, int windowHeight) {
  if (!active() || windowWidth <= 0 || windowHeight <= 0) return;
  const PictureRect r = fitPicture(width_, height_, windowWidth, windowHeight);

  // A blit is touched only by the scissor test; the bars' clear also by the clear colour and the
  // colour mask. Those three are the program's and go back as they were.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLfloat clearColor[4];
  GLboolean colorMask[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 0);

  // Drawing and reading are bound apart: the window receives, the framebuffer supplies. Both stay
  // so until resume.
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glClear(GL_COLOR_BUFFER_BIT);
  // GL counts rows from the bottom; the rectangle counts them from the top.
  const int bottom = windowHeight - r.y - r.height;
  // For a window 1025 high with y 32 and height 960, bottom is 33, so the odd row falls in the
  // lower bar. Nearest keeps whole-number scales sharp; linear smooths the others.
  gl.blitFramebuffer(0, 0, width_, height_, r.x, bottom, r.x + r.width, bottom + r.height, GL_COLOR_BUFFER_BIT,
                     r.exactScale ? GL_NEAREST : GL_LINEAR);

  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

void ScaledPresenter::resume() {
  // GL_FRAMEBUFFER binds both the draw and the read target, undoing the split made by present.
  if (active()) gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

// Makes no GL call, so it works with the context already gone; the GL objects themselves are not
// deleted here.
void ScaledPresenter::forget() { *this = ScaledPresenter{}; }

}  // namespace os
