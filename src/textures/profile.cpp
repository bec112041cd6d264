/*
 * Holds the shared loading totals and reads the steady clock.
 */
#include "profile.h"

#include <chrono>

LoadProfile loadProfile;

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
