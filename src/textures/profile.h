// Where loading spends its time; measured with the wall clock, for the benchmark only (the show's
// own clock is elapsedMs).
#pragma once

struct LoadProfile {
  double scriptSeconds = 0;   // replaying texture scripts, on whichever thread
  double decodeSeconds = 0;   // decoding pictures, on whichever thread
  double workerSeconds = 0;   // the part of the two above done by loading workers
  double waitSeconds = 0;     // the loading thread waiting for a worker's result
  double uploadSeconds = 0;   // texture uploads and mipmaps
  int workers = 0;            // loading workers (0: everything on the loading thread)
  int scripts = 0;
  int pictures = 0;
};

extern LoadProfile loadProfile;

double wallSeconds();  // a monotonic clock in seconds
