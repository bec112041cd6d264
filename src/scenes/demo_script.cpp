#include "demo_script.h"

void noOpScene() {}
