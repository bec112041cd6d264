// Where loading spends its time; measured with the wall clock, for the benchmark only (the show's
// own clock is elapsedMs).
#pragma once

struct LoadProfile {
  double scriptSeconds = 0;   // replaying texture scripts
  double decodeSeconds = 0;   // decoding pictures
  double uploadSeconds = 0;   // texture uploads and mipmaps
  int scripts = 0;
  int pictures = 0;
};

extern LoadProfile loadProfile;

double wallSeconds();  // a monotonic clock in seconds
