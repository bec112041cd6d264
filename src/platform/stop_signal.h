// Ending the run on SIGINT, SIGTERM and SIGHUP.
//
// The handler only records the signal; the main loop looks at it once per frame and the loading
// sequence between its steps, and both then take the normal way out (the same shutdown as after
// Escape). Once everything is released, endByStopSignal ends the process the way the signal itself
// would have, so that the parent sees which signal ended it (a shell reports 128 + its number).
#pragma once

// Installs the handler for the three signals. A signal that the process inherited as ignored
// (nohup, a script's background job) stays ignored. Must run before SDL starts its video or event
// subsystem: SDL then leaves handlers that are not the default alone.
void catchStopSignals();

// The first stop signal received since catchStopSignals, or 0.
int stopSignal();

// When a stop signal was received: its default action back, the signal raised again, so the
// process ends by it. Returns only when none was received.
void endByStopSignal();

// Tests: forgets a received signal and puts the three default actions back.
void resetStopSignals();
