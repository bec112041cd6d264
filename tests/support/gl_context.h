// A real OpenGL context for tests (Mesa under Xvfb): a hidden window of the given size.
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class TestGlContext {
 public:
  TestGlContext(int width = 64, int height = 64) : width_(width), height_(height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) throw std::runtime_error(SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) throw std::runtime_error(SDL_GetError());
    glViewport(0, 0, width, height);
    keepGlDriverLoaded();
  }
  ~TestGlContext() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // The back buffer as RGBA bytes, rows from the top of the picture down.
  std::vector<uint8_t> readFrame() const {
    glFinish();
    std::vector<uint8_t> raw(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    std::vector<uint8_t> top(raw.size());
    for (int y = 0; y < height_; ++y)
      std::copy_n(&raw[static_cast<size_t>(height_ - 1 - y) * width_ * 4], width_ * 4,
                  &top[static_cast<size_t>(y) * width_ * 4]);
    return top;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  // Mesa unloads its driver module (*_dri.so) when the display closes. What the driver keeps
  // until then would show to LeakSanitizer as leaks from an unknown module, which no suppression
  // can name; kept loaded, they are named and suppressed like every other system library's.
  static void keepGlDriverLoaded() {
    std::vector<std::string> drivers;  // opened after the walk, which holds the loader's lock
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
          const std::string name = info->dlpi_name ? info->dlpi_name : "";
          if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0)
            static_cast<std::vector<std::string>*>(found)->push_back(name);
          return 0;
        },
        &drivers);
    for (const std::string& name : drivers) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }

  int width_, height_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// The pixels of the texture bound to GL_TEXTURE_2D at `level`, in the given format.
inline std::vector<uint8_t> readTexture(GLenum format, int level = 0) {
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
  return out;
}
