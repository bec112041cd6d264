#include "show_reload.h"

bool reloadShowTextures(std::string& error) {
  error = "reloading is not built yet";
  return false;
}
