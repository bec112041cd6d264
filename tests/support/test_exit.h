// Lets a test watch the program end: FatalError and ioFailure call endProcess, which then throws
// ProcessEnded instead of ending the test process.
#pragma once

#include "fatal.h"

struct ProcessEnded {
  int status;
};

inline void throwProcessEnded(int status) { throw ProcessEnded{status}; }

// Runs `body`, which must end the process; returns the exit status it ended with, -1 if it returned.
template <typename Body>
int exitStatusOf(Body body) {
  setProcessExit(throwProcessEnded);
  int status = -1;
  try {
    body();
  } catch (const ProcessEnded& ended) {
    status = ended.status;
  }
  setProcessExit(nullptr);
  return status;
}
