// A real OpenGL context for tests (Mesa under Xvfb): a hidden window of the given size.
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include <cstdint>
#include <stdexcept>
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
