// The presentation's entry. It takes no command line and expects data/ in its working directory.
#include "startup.h"

int main() { return runDemo(); }
