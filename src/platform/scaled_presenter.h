// A picture of a fixed size shown in a window of another size, keeping its shape.
//
// The program draws into an off-screen framebuffer of exactly the picture's size, with the colour
// and depth formats it asked for; every GL call it makes (viewport, clears, reads) lands there
// unchanged. Before each buffer swap the picture is scaled into the largest centred rectangle of
// the same aspect ratio that fits the window, with black bars around it. Used by the SDL system for
// full screen without a display-mode switch; nothing in it depends on SDL.
#pragma once

namespace os {

// Where the picture goes in the window, from the window's top-left corner. `exactScale`: the
// picture is enlarged by a whole number (1 included) in both directions, so every picture pixel
// becomes a square block of window pixels and no filtering is wanted.
struct PictureRect {
  int x, y, width, height;
  bool exactScale;
};

// The largest rectangle of the picture's aspect ratio inside the window, centred (an odd leftover
// pixel goes to the right or bottom bar). Sizes are rounded to the nearest pixel. All four sizes
// must be positive.
PictureRect fitPicture(int pictureWidth, int pictureHeight, int windowWidth, int windowHeight);

class ScaledPresenter {
 public:
  // Looks up a GL entry point of the current context (SDL_GL_GetProcAddress, eglGetProcAddress).
  using ProcLoader = void* (*)(const char* name);

  // Whether the current context offers framebuffer objects and framebuffer blits: GL 3.0, the ARB
  // framebuffer-object extension, or the EXT framebuffer-object and framebuffer-blit pair.
  static bool supported(ProcLoader load);

  // With the context current: makes the off-screen picture (colour of 5-6-5 bits for colorBits 16,
  // 8-8-8 otherwise; 16-bit depth) and binds it for drawing and reading. false: the driver has no
  // framebuffer objects or refuses these formats; nothing is left bound or allocated.
  bool start(ProcLoader load, int width, int height, int colorBits);

  // Before the swap: the picture scaled into the window's back buffer, black bars around it. Reads
  // and changes no state the program set: the scissor test, the clear colour and the colour mask
  // are put back as they were.
  void present(int windowWidth, int windowHeight);
  // After the swap: the picture bound for drawing and reading again.
  void resume();

  // The context is being deleted (it takes the framebuffer with it) or is gone.
  void forget();

  bool active() const { return framebuffer_ != 0; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The formats the driver gave the picture, in bits (0 before start).
  int redBits() const { return redBits_; }
  int greenBits() const { return greenBits_; }
  int blueBits() const { return blueBits_; }
  int depthBits() const { return depthBits_; }

 private:
  unsigned framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  int width_ = 0, height_ = 0;
  int redBits_ = 0, greenBits_ = 0, blueBits_ = 0, depthBits_ = 0;
};

}  // namespace os
