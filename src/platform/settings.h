// What the configuration dialog lets the user choose; read by the start-up sequence.
#pragma once

#include <cstdint>

struct StartupSettings {
  int32_t width = 800;
  int32_t height = 600;
  int32_t colorBits = 32;  // 16 or 32
  bool fullscreen = true;
  bool music = true;
};

extern StartupSettings startupSettings;
