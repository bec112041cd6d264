// The presentation's entry. It takes no command line and expects data/ in its working directory.
#include <cstdlib>

#include "startup.h"
#include "test_hooks.h"

int main() {
  if (std::getenv("VIREOLUX_TEST_CLOCK")) installTestHooks();
  return runDemo();
}
