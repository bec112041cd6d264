#include "display.h"

#include "check.h"
#include "fatal.h"
#include "show_clock.h"

DisplayState displayState;

void tearDownDisplay() {
  closeDisplay();
  // The flag is set before anything in openDisplay can fail, so this also runs when the failure
  // came before the switch itself.
  if (displayState.fullscreen) {
    os::changeDisplaySettings(nullptr, 0);
    os::showCursor(true);
  }
}

namespace {

// A fatal stop takes the display down wherever the display exists, from the program's first
// instruction on (a failing dialog included).
[[maybe_unused]] const bool teardownSet = (setFatalTeardown(tearDownDisplay), true);

const char kClassName[] = "kestrelGL";
bool resizableWindow = false;

bool registerWindowClass() {
  os::WindowClass windowClass{};
  windowClass.style = os::CS_HREDRAW | os::CS_VREDRAW;
  windowClass.windowProc = windowProc;
  windowClass.className = kClassName;
  return os::registerClass(windowClass);
}

os::WindowHandle createFullscreenWindow(const char* title) {
  os::DisplayMode mode{};
  mode.size = 148;
  mode.fields = os::DM_BITSPERPEL | os::DM_PELSWIDTH | os::DM_PELSHEIGHT;
  mode.pelsWidth = static_cast<uint32_t>(displayState.width);
  mode.pelsHeight = static_cast<uint32_t>(displayState.height);
  mode.bitsPerPel = static_cast<uint32_t>(displayState.colorBits);
  if (os::changeDisplaySettings(&mode, os::CDS_FULLSCREEN) != os::DISP_CHANGE_SUCCESSFUL)
    FatalError("kglWinAPI", "Screen resolution is not supported by your gfx card!");

  const os::WindowHandle window = os::createWindow(
      os::WS_EX_APPWINDOW, kClassName, title,
      os::WS_POPUP | os::WS_VISIBLE | os::WS_CLIPSIBLINGS | os::WS_CLIPCHILDREN, 0, 0,
      displayState.width, displayState.height);
  os::showCursor(false);  // hidden whether or not the window came; FatalError shows it again
  return window;
}

os::WindowHandle createCaptionedWindow(const char* title) {
  // The size is the client area's: the picture's viewport is width x height, so the frame and
  // caption go around it instead of cutting off its top and right edges.
  return os::createWindow(0, kClassName, title,
                          os::WS_POPUP | os::WS_VISIBLE | os::WS_CLIPSIBLINGS | os::WS_CLIPCHILDREN |
                              os::WS_CAPTION | os::WS_SYSMENU | (resizableWindow ? os::WS_THICKFRAME : 0u),
                          os::CW_USEDEFAULT, os::CW_USEDEFAULT, displayState.width,
                          displayState.height);
}

bool createContext() {
  displayState.deviceContext = os::getDC(displayState.window);

  os::PixelFormatDescriptor descriptor{};
  descriptor.size = sizeof(descriptor);
  descriptor.version = 1;
  descriptor.flags = os::PFD_DRAW_TO_WINDOW | os::PFD_SUPPORT_OPENGL | os::PFD_DOUBLEBUFFER;
  descriptor.pixelType = os::PFD_TYPE_RGBA;
  descriptor.colorBits = static_cast<uint8_t>(displayState.colorBits);
  descriptor.depthBits = 16;
  descriptor.layerType = os::PFD_MAIN_PLANE;

  // A missing format is a failure, but the remaining steps still run, as they always have.
  const int format = os::choosePixelFormat(displayState.deviceContext, &descriptor);
  os::setPixelFormat(displayState.deviceContext, format, &descriptor);
  displayState.renderContext = os::createContext(displayState.deviceContext);
  os::makeCurrent(displayState.deviceContext, displayState.renderContext);
  return format != 0 && displayState.renderContext != 0;
}

}  // namespace

void setResizableWindow(bool resizable) { resizableWindow = resizable; }

bool openDisplay(const char* title, int32_t width, int32_t height, int32_t colorBits, bool fullscreen) {
  VX_ASSERT(colorBits == 16 || colorBits == 32, "openDisplay takes a colour depth of 16 or 32 bits");
  VX_ASSERT(width > 0 && height > 0, "openDisplay takes a size of at least one pixel");
  displayState.width = width;
  displayState.height = height;
  displayState.colorBits = colorBits;
  displayState.fullscreen = fullscreen;

  if (!registerWindowClass()) FatalError("kglWinAPI", "Could not register kglWindow!");

  const os::WindowHandle window =
      fullscreen ? createFullscreenWindow(title) : createCaptionedWindow(title);
  if (window != 0) {
    os::showWindow(window, os::startupShowState());
    os::updateWindow(window);
  }
  displayState.window = window;
  if (window == 0) FatalError("kglWinAPI", "Could not create kglWindow!");

  if (!createContext()) FatalError("kglWinAPI", "Could not initialise kglWindow!");
  return true;
}

void closeDisplay() {
  os::makeCurrent(displayState.deviceContext, 0);
  os::deleteContext(displayState.renderContext);
  os::releaseDC(displayState.window, displayState.deviceContext);
  os::destroyWindow(displayState.window);
}

os::LResult windowProc(os::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case os::WM_CREATE:
      demoRunning = true;
      return 0;
    case os::WM_DESTROY:
      demoRunning = false;
      os::postQuitMessage(0);
      return 0;
    case os::WM_PAINT:
      return 0;  // the main loop redraws continuously; the update region is left as it is
    case os::WM_KEYDOWN:
      // Escape only runs the destruction branch; closeDisplay destroys the window later.
      if (wParam == os::VK_ESCAPE) os::sendMessage(displayState.window, os::WM_DESTROY, 0, 0);
      return 0;
    case os::WM_SYSCOMMAND:
      if (wParam == os::SC_SCREENSAVE || wParam == os::SC_MONITORPOWER) return 0;
      break;
  }
  return os::defWindowProc(window, message, wParam, lParam);
}
